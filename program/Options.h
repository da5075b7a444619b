// The checker's command-line options as one table: each option's name, its argument, whether
// it may come again, the keys of its help text and of the group it is listed under, and which
// options it needs or may not go with. The usage text, the reading of the command line and the
// refusal of options that do not go together are all made from it. It holds no words: its
// messages name them in the catalogs, the placeholder of an argument is the one name not worded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "words/Messages.h"

// One per row of the table, in its order.
enum class Option : std::uint8_t {
    All, Html, NoWait, Page, NoBrowser, Keys, KeyModifiers, Language, Help, Version,
    Set, Reset, Expect,
    Presets, SavePreset, Replace, ApplyPreset, Export, Import,
    History, Restore,
};

// A set of options, made at compile time.
class OptionSet {
public:
    constexpr OptionSet() = default;
    constexpr OptionSet(std::initializer_list<Option> options) {
        for (const Option option : options) add(option);
    }
    constexpr void add(Option option) { bits_ |= Bit(option); }
    constexpr void remove(Option option) { bits_ &= ~Bit(option); }
    constexpr bool has(Option option) const { return (bits_ & Bit(option)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool meets(OptionSet other) const { return (bits_ & other.bits_) != 0; }
    friend constexpr bool operator==(OptionSet, OptionSet) = default;

private:
    static constexpr std::uint32_t Bit(Option option) { return std::uint32_t{1} << static_cast<unsigned>(option); }
    std::uint32_t bits_ = 0;
};

// What follows an option on the command line.
enum class Argument : std::uint8_t {
    None,
    Value,        // the next argument, unless it starts with "--"; it may be empty
    Name,         // the same, but not empty (a preset's name)
    FileOrStdin,  // the next argument, unless it is empty or starts with "-"; "-" is standard input
    OptionalName, // the next argument when it can be a name and no path: it does not start with
                  // "--", names no existing folder or file, and holds no "/" or "\"
};

enum class Repeat : std::uint8_t {
    LastCounts,  // given again, the last one counts
    Adds,        // each one given counts (--set, --reset)
    Once,        // given again, refused
    OneOfGroup,  // one option of those of its group with this rule, refused at the second (commands)
};

struct OptionRow {
    Option option;
    std::string_view name;              // "--set"
    std::string_view shortName = {};    // "-h", or empty
    Argument argument = Argument::None;
    std::string_view placeholder = {};  // the argument's name in the usage text: "KEY=VALUE"
    Repeat repeat = Repeat::LastCounts;
    Msg help = Msg::HelpHelp;           // its help text
    Msg group = Msg::HelpGroupReport;   // the heading it is listed under
    Msg missing = Msg::RefusalMissing;  // the refusal when its argument is missing
    OptionSet needs = {};               // it is refused unless one of these is given too
    OptionSet only = {};                // when not empty: the only other options it goes with
    OptionSet without = {};             // options it does not go with
};

inline constexpr Msg ReportGroup = Msg::HelpGroupReport;
inline constexpr Msg ChangeGroup = Msg::HelpGroupChange;
inline constexpr Msg PresetsGroup = Msg::HelpGroupPresets;
inline constexpr Msg HistoryGroup = Msg::HelpGroupHistory;

// The options that change the settings file, and the preset options' common bounds.
inline constexpr OptionSet Changes{Option::Set, Option::Reset, Option::Restore};
inline constexpr OptionSet ChangesAndOutputs{Option::Set, Option::Reset, Option::Restore, Option::Page, Option::Html};

// Listed by --help in this order.
inline constexpr std::array<OptionRow, 21> OptionTable{{
    {.option = Option::All, .name = "--all", .help = Msg::HelpAll, .group = ReportGroup},
    {.option = Option::Html, .name = "--html", .argument = Argument::Value, .placeholder = "PAGE", .help = Msg::HelpHtml,
     .group = ReportGroup, .missing = Msg::RefusalMissingHtml},
    {.option = Option::NoWait, .name = "--no-wait", .help = Msg::HelpNoWait, .group = ReportGroup},
    {.option = Option::Page, .name = "--page", .help = Msg::HelpPage, .group = ReportGroup},
    {.option = Option::NoBrowser, .name = "--no-browser", .help = Msg::HelpNoBrowser, .group = ReportGroup,
     .needs = {Option::Page}},
    {.option = Option::Keys, .name = "--keys", .help = Msg::HelpKeys, .group = ReportGroup,
     .only = {Option::Page, Option::NoBrowser, Option::KeyModifiers, Option::All, Option::NoWait, Option::Language}},
    {.option = Option::KeyModifiers, .name = "--key-modifiers", .argument = Argument::Value, .placeholder = "MODIFIERS",
     .help = Msg::HelpKeyModifiers, .group = ReportGroup, .missing = Msg::RefusalMissingKeyModifiers, .needs = {Option::Keys, Option::Page}},
    {.option = Option::Language, .name = "--language", .argument = Argument::Value, .placeholder = "CODE",
     .help = Msg::HelpLanguage, .group = ReportGroup, .missing = Msg::RefusalMissingLanguage},
    {.option = Option::Help, .name = "--help", .shortName = "-h", .help = Msg::HelpHelp, .group = ReportGroup},
    {.option = Option::Version, .name = "--version", .help = Msg::HelpVersion, .group = ReportGroup},

    {.option = Option::Set, .name = "--set", .argument = Argument::Value, .placeholder = "KEY=VALUE", .repeat = Repeat::Adds,
     .help = Msg::HelpSet, .group = ChangeGroup, .missing = Msg::RefusalMissingSet},
    {.option = Option::Reset, .name = "--reset", .argument = Argument::Value, .placeholder = "KEY", .repeat = Repeat::Adds,
     .help = Msg::HelpReset, .group = ChangeGroup, .missing = Msg::RefusalMissingReset},
    {.option = Option::Expect, .name = "--expect", .argument = Argument::Value, .placeholder = "VERSION",
     .help = Msg::HelpExpect, .group = ChangeGroup, .missing = Msg::RefusalMissingExpect,
     .needs = {Option::Set, Option::Reset, Option::Restore, Option::ApplyPreset, Option::Import}},

    {.option = Option::Presets, .name = "--presets", .repeat = Repeat::OneOfGroup, .help = Msg::HelpPresets,
     .group = PresetsGroup, .without = ChangesAndOutputs},
    {.option = Option::SavePreset, .name = "--save-preset", .argument = Argument::Name, .placeholder = "NAME",
     .repeat = Repeat::OneOfGroup, .help = Msg::HelpSavePreset, .group = PresetsGroup, .missing = Msg::RefusalMissingSavePreset, .without = ChangesAndOutputs},
    {.option = Option::Replace, .name = "--replace", .help = Msg::HelpReplace, .group = PresetsGroup,
     .needs = {Option::SavePreset}},
    {.option = Option::ApplyPreset, .name = "--apply-preset", .argument = Argument::Name, .placeholder = "NAME",
     .repeat = Repeat::OneOfGroup, .help = Msg::HelpApplyPreset, .group = PresetsGroup, .missing = Msg::RefusalMissingApplyPreset, .without = Changes},
    {.option = Option::Export, .name = "--export", .argument = Argument::OptionalName, .placeholder = "NAME",
     .repeat = Repeat::OneOfGroup, .help = Msg::HelpExport, .group = PresetsGroup, .without = ChangesAndOutputs},
    {.option = Option::Import, .name = "--import", .argument = Argument::FileOrStdin, .placeholder = "FILE",
     .repeat = Repeat::OneOfGroup, .help = Msg::HelpImport, .group = PresetsGroup, .missing = Msg::RefusalMissingImport, .without = Changes},

    {.option = Option::History, .name = "--history", .help = Msg::HelpHistory, .group = HistoryGroup,
     .only = {Option::NoWait, Option::All, Option::Language}},
    {.option = Option::Restore, .name = "--restore", .argument = Argument::Value, .placeholder = "VERSION",
     .repeat = Repeat::Once, .help = Msg::HelpRestore, .group = HistoryGroup, .missing = Msg::RefusalMissingRestore, .without = {Option::Set, Option::Reset}},
}};

constexpr const OptionRow& RowOf(Option option) { return OptionTable[static_cast<std::size_t>(option)]; }

// The row whose name (or short name) is `text`; none for a text that names no option.
constexpr const OptionRow* FindOption(std::string_view text) {
    for (const OptionRow& row : OptionTable) {
        if (text == row.name || (!row.shortName.empty() && text == row.shortName)) return &row;
    }
    return nullptr;
}

namespace option_table_checks {
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < OptionTable.size(); ++i) {
        if (static_cast<std::size_t>(OptionTable[i].option) != i) return false;
    }
    return true;
}
constexpr bool ArgumentsNamed() {
    for (const OptionRow& row : OptionTable) {
        if ((row.argument == Argument::None) != row.placeholder.empty()) return false;
    }
    return true;
}
static_assert(RowsInOrder(), "each row stands at its option's place");
static_assert(ArgumentsNamed(), "an option with an argument names it, and only such an option");
static_assert(OptionTable.size() <= 32, "OptionSet holds 32 options");
}  // namespace option_table_checks
