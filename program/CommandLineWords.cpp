/*
 * Turns the option table and the Words catalog into text for the player. UsageText lays each row
 * out in two columns under its group's heading and wraps the text to the console's width.
 * RefusalLines turns each RefusalKind into one or two lines, naming options by their table names.
 * OptionList and GroupCommands build lists of options from the table, so the words follow the
 * table's order.
 */
#include "program/CommandLineWords.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "basis/Columns.h"
#include "words/KeyWords.h"
#include "words/Languages.h"
#include "words/PresetWords.h"

namespace {

constexpr std::string_view ProgramName = "glimmerward-check";
// Where the help texts start; an option with a longer argument puts its text on the next line.
constexpr std::size_t TextColumn = 24;
// A console too narrow for the layout still gets this many columns of help text a line.
constexpr std::size_t NarrowestText = 24;

// "--a, --b or --c" for the options of `set` in the table's order, joined by `join`'s words.
std::string OptionList(const Words& words, OptionSet set, Msg join) {
    // Example: for options a, b and c, `list` is "--a, --b" and `last` is "--c", both handed to
    // the join message. For two options, `list` is just "--a". A single name is returned without
    // the join message, and an empty set gives "".
    std::vector<std::string_view> names;
    for (const OptionRow& row : OptionTable) {
        if (set.has(row.option)) names.push_back(row.name);
    }
    if (names.empty()) return {};
    std::string list(names.front());
    // The loop stops before the last name, which goes separately into the join message as `last`.
    for (std::size_t i = 1; i + 1 < names.size(); ++i) list += ", " + std::string(names[i]);
    if (names.size() == 1) return list;
    return words(join, {{"list", list}, {"last", names.back()}});
}

// The commands of `row`'s group that exclude each other.
OptionSet GroupCommands(const OptionRow& row) {
    // The row itself is included when it is a OneOfGroup command, so the refusal's list names it
    // too.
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
    // An optional argument is shown in brackets and returned early, so its placeholder is not
    // added a second time.
    if (row.argument == Argument::OptionalName) return text + " [" + std::string(row.placeholder) + "]";
    if (row.argument != Argument::None) text += " " + std::string(row.placeholder);
    return text;
}

// One entry of two columns: `left`, then `help` wrapped in the second column.
std::string TwoColumns(const std::string& left, std::string_view help, std::size_t width) {
    // The second column never gets fewer than NarrowestText columns. With width 80 it gets 56, and
    // with width 30 it still gets 24. This also keeps the subtraction from going below zero on a
    // narrow console.
    const std::size_t textWidth = std::max(width, TextColumn + NarrowestText) - TextColumn;
    const std::vector<std::string> lines = WrapToColumns(help, textWidth);
    const std::size_t leftColumns = TextColumns(left);
    std::string text = left;
    std::size_t at = leftColumns;
    // The synopsis needs at least two blanks before column 24. A 22-column synopsis keeps its help
    // text on the same line, while a 23-column one moves it to the next line.
    if (leftColumns + 2 > TextColumn && !lines.empty()) {
        text += "\n";
        at = 0;
    }
    for (const std::string& line : lines) {
        // The first help line is padded from the end of the synopsis and later lines from column
        // 0. `at` is at most 22 here, so the padding never underflows.
        text += std::string(TextColumn - at, ' ') + line + "\n";
        at = 0;
    }
    // An option with no help text still ends its entry with a line break.
    return lines.empty() ? text + "\n" : text;
}

std::string Wrapped(std::string_view text, std::size_t width) {
    std::string wrapped;
    for (const std::string& line : WrapToColumns(text, width)) wrapped += line + "\n";
    return wrapped;
}

// The exit statuses, wrapped with later lines indented by two.
std::string ExitStatusText(const Words& words, std::size_t width) {
    // Two columns are kept back for the indent that every line after the first gets.
    const std::vector<std::string> lines = WrapToColumns(words(Msg::HelpExitStatuses), width - 2);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "  ") + line + "\n";
    return text;
}

}  // namespace

std::string UsageText(const Words& words, std::size_t width) {
    std::string text = Wrapped(words(Msg::HelpUsage, {{"program", ProgramName}}), width);
    text += TwoColumns("  GAME_FOLDER", words(Msg::HelpGameFolder), width);
    text += TwoColumns("  SETTINGS_FILE", words(Msg::HelpSettingsFile), width);
    // The heading is printed whenever the group differs from the previous row's. The empty
    // optional makes the first row always print one, and a group split in the table gets its
    // heading twice.
    std::optional<Msg> group;
    for (const OptionRow& row : OptionTable) {
        if (row.group != group) text += Wrapped(words(row.group), width);
        group = row.group;
        // Every help text is given the catalog codes, whether or not it uses them.
        text += TwoColumns(Synopsis(row), words(row.help, {{"codes", CatalogCodes()}}), width);
    }
    return text + ExitStatusText(words, width);
}

std::vector<std::string> RefusalLines(const Words& words, const CommandLineRefusal& refusal) {
    // `option` and `other` default to Option::Help, so these lookups find a row even for refusals
    // that set neither.
    const OptionRow& row = RowOf(refusal.option);
    const std::string_view option = row.name;
    const std::string_view other = RowOf(refusal.other).name;
    const auto say = [&](Msg message, std::initializer_list<Placeholder> values) {
        return std::vector<std::string>{words(message, values)};
    };
    switch (refusal.kind) {
        case RefusalKind::UnknownOption: return say(Msg::RefusalUnknown, {{"option", refusal.text}});
        case RefusalKind::TwoTargets: return say(Msg::RefusalTwoTargets, {{"first", refusal.first}, {"second", refusal.text}});
        case RefusalKind::MissingArgument: return say(row.missing, {{"option", option}, {"argument", row.placeholder}});
        case RefusalKind::Once: return say(Msg::RefusalOnce, {{"option", option}});
        case RefusalKind::OneOfGroup:
            return say(Msg::RefusalOneOfGroup, {{"options", OptionList(words, GroupCommands(row), Msg::ListOr)}, {"option", option}});
        case RefusalKind::Needs:
            return say(Msg::RefusalNeeds, {{"option", option}, {"options", OptionList(words, row.needs, Msg::ListOr)}});
        case RefusalKind::Without: return say(Msg::RefusalWithout, {{"option", option}, {"other", other}});
        case RefusalKind::Only:
            return say(Msg::RefusalOnly,
                       {{"option", option}, {"options", OptionList(words, row.only, Msg::ListAnd)}, {"other", other}});
        case RefusalKind::NoKeyValue:
            // Refusals of a value add a second line saying nothing was done.
            return {words(Msg::RefusalNoKeyValue, {{"value", refusal.text}}), words(Msg::RefusalNothingChanged)};
        case RefusalKind::PresetName: {
            // --save-preset says nothing was saved and --export that nothing was exported. Any
            // other option with a refused name, such as --apply-preset, says nothing changed.
            const Msg ending = refusal.option == Option::SavePreset ? Msg::RefusalNothingSaved
                               : refusal.option == Option::Export   ? Msg::RefusalNothingExported
                                                                    : Msg::RefusalNothingChanged;
            return {PresetProblemText(words, *refusal.presetProblem), words(ending)};
        }
        case RefusalKind::UnknownLanguage:
            return say(Msg::LanguageUnknown, {{"code", refusal.text}, {"codes", CatalogCodes()}});
        case RefusalKind::Modifiers: return {ModifiersProblemText(words, refusal.modifiers)};
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

bool RefusalShowsUsage(const CommandLineRefusal& refusal) {
    // Modifiers refusals are not excluded here, so the usage follows them.
    return refusal.kind != RefusalKind::NoKeyValue && refusal.kind != RefusalKind::PresetName &&
           refusal.kind != RefusalKind::UnknownLanguage;
}
