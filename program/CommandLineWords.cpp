#include "program/CommandLineWords.h"

#include <algorithm>
#include <string_view>

#include "basis/Columns.h"
#include "basis/ExitStatus.h"
#include "basis/Text.h"
#include "page/KeyWords.h"
#include "program/OptionWords.h"

namespace {

constexpr std::string_view ProgramName = "glimmerward-check";
// Where the help texts start; an option with a longer argument puts its text on the next line.
constexpr std::size_t TextColumn = 24;
// A console too narrow for the layout still gets this many columns of help text a line.
constexpr std::size_t NarrowestText = 24;

// "--a, --b or --c" for the options of `set` in the table's order, joined by `joinKey`'s words.
std::string OptionList(OptionSet set, std::string_view joinKey) {
    std::vector<std::string_view> names;
    for (const OptionRow& row : OptionTable) {
        if (set.has(row.option)) names.push_back(row.name);
    }
    if (names.empty()) return {};
    std::string list(names.front());
    for (std::size_t i = 1; i + 1 < names.size(); ++i) list += ", " + std::string(names[i]);
    if (names.size() == 1) return list;
    return WithPlaceholders(OptionWords(joinKey), {{"list", list}, {"last", names.back()}});
}

// The commands of `row`'s group that exclude each other.
OptionSet GroupCommands(const OptionRow& row) {
    OptionSet commands;
    for (const OptionRow& other : OptionTable) {
        if (other.repeat == Repeat::OneOfGroup && other.group == row.group) commands.add(other.option);
    }
    return commands;
}

// "  --html PAGE", "  -h, --help", "  --export [NAME]".
std::string Synopsis(const OptionRow& row) {
    std::string text = "  ";
    if (!row.shortName.empty()) text += std::string(row.shortName) + ", ";
    text += row.name;
    if (row.argument == Argument::OptionalName) return text + " [" + std::string(row.placeholder) + "]";
    if (row.argument != Argument::None) text += " " + std::string(row.placeholder);
    return text;
}

// One entry of two columns: `left`, then `help` wrapped in the second column.
std::string TwoColumns(const std::string& left, std::string_view help, std::size_t width) {
    const std::size_t textWidth = std::max(width, TextColumn + NarrowestText) - TextColumn;
    const std::vector<std::string> lines = WrapToColumns(help, textWidth);
    const std::size_t leftColumns = TextColumns(left);
    std::string text = left;
    std::size_t at = leftColumns;
    if (leftColumns + 2 > TextColumn && !lines.empty()) {
        text += "\n";
        at = 0;
    }
    for (const std::string& line : lines) {
        text += std::string(TextColumn - at, ' ') + line + "\n";
        at = 0;
    }
    return lines.empty() ? text + "\n" : text;
}

std::string Wrapped(std::string_view text, std::size_t width) {
    std::string wrapped;
    for (const std::string& line : WrapToColumns(text, width)) wrapped += line + "\n";
    return wrapped;
}

}  // namespace

std::string UsageText(std::size_t width) {
    std::string text = Wrapped(WithPlaceholders(OptionWords("usage"), {{"program", ProgramName}}), width);
    text += TwoColumns("  GAME_FOLDER", OptionWords("help.game-folder"), width);
    text += TwoColumns("  SETTINGS_FILE", OptionWords("help.settings-file"), width);
    std::string_view group;
    for (const OptionRow& row : OptionTable) {
        if (row.group != group) text += Wrapped(OptionWords(row.group), width);
        group = row.group;
        text += TwoColumns(Synopsis(row), OptionWords(row.help), width);
    }
    return text + ExitStatusText(width);
}

std::vector<std::string> RefusalLines(const CommandLineRefusal& refusal) {
    const OptionRow& row = RowOf(refusal.option);
    const std::string_view option = row.name;
    const std::string_view other = RowOf(refusal.other).name;
    const auto say = [&](std::string_view key, std::initializer_list<Placeholder> values) {
        return std::vector<std::string>{WithPlaceholders(OptionWords(key), values)};
    };
    switch (refusal.kind) {
        case RefusalKind::UnknownOption: return say("refusal.unknown", {{"option", refusal.text}});
        case RefusalKind::TwoTargets: return say("refusal.two-targets", {{"first", refusal.first}, {"second", refusal.text}});
        case RefusalKind::MissingArgument: {
            const std::string ownKey = std::string(row.help) + ".missing";
            const std::string_view key = OptionWords(ownKey).empty() ? std::string_view("missing") : std::string_view(ownKey);
            return say(key, {{"option", option}, {"argument", row.placeholder}});
        }
        case RefusalKind::Once: return say("refusal.once", {{"option", option}});
        case RefusalKind::OneOfGroup:
            return say("refusal.one-of-group", {{"options", OptionList(GroupCommands(row), "list.or")}, {"option", option}});
        case RefusalKind::Needs: return say("refusal.needs", {{"option", option}, {"options", OptionList(row.needs, "list.or")}});
        case RefusalKind::Without: return say("refusal.without", {{"option", option}, {"other", other}});
        case RefusalKind::Only:
            return say("refusal.only", {{"option", option}, {"options", OptionList(row.only, "list.and")}, {"other", other}});
        case RefusalKind::NoKeyValue:
            return {WithPlaceholders(OptionWords("refusal.no-key-value"), {{"value", refusal.text}}),
                    std::string(OptionWords("nothing-changed"))};
        case RefusalKind::PresetName: {
            const std::string_view ending = refusal.option == Option::SavePreset ? "nothing-saved"
                                            : refusal.option == Option::Export   ? "nothing-exported"
                                                                                 : "nothing-changed";
            return {refusal.text, std::string(OptionWords(ending))};
        }
        case RefusalKind::Modifiers: return {ModifiersProblemText(refusal.modifiers)};
    }
    return {};
}

bool RefusalShowsUsage(const CommandLineRefusal& refusal) {
    return refusal.kind != RefusalKind::NoKeyValue && refusal.kind != RefusalKind::PresetName;
}
