// The checker's command-line options as one table: each option's name, its argument, whether
// it may come again, the keys of its help text and of the group it is listed under, and which
// options it needs or may not go with. The usage text, the reading of the command line and the
// refusal of options that do not go together are all made from it. It holds no words: the keys
// name them (program/OptionWords.h), the placeholder of an argument is the one name not worded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

// One per row of the table, in its order.
enum class Option : std::uint8_t {
    All, Html, NoWait, Page, NoBrowser, Keys, KeyModifiers, Help, Version,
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
    std::string_view help;              // the key of its help text
    std::string_view group;             // the key of the heading it is listed under
    OptionSet needs = {};               // it is refused unless one of these is given too
    OptionSet only = {};                // when not empty: the only other options it goes with
    OptionSet without = {};             // options it does not go with
};

inline constexpr std::string_view ReportGroup = "group.report";
inline constexpr std::string_view ChangeGroup = "group.change";
inline constexpr std::string_view PresetsGroup = "group.presets";
inline constexpr std::string_view HistoryGroup = "group.history";

// The options that change the settings file, and the preset options' common bounds.
inline constexpr OptionSet Changes{Option::Set, Option::Reset, Option::Restore};
inline constexpr OptionSet ChangesAndOutputs{Option::Set, Option::Reset, Option::Restore, Option::Page, Option::Html};

// Listed by --help in this order.
inline constexpr std::array<OptionRow, 20> OptionTable{{
    {.option = Option::All, .name = "--all", .help = "help.all", .group = ReportGroup},
    {.option = Option::Html, .name = "--html", .argument = Argument::Value, .placeholder = "PAGE", .help = "help.html",
     .group = ReportGroup},
    {.option = Option::NoWait, .name = "--no-wait", .help = "help.no-wait", .group = ReportGroup},
    {.option = Option::Page, .name = "--page", .help = "help.page", .group = ReportGroup},
    {.option = Option::NoBrowser, .name = "--no-browser", .help = "help.no-browser", .group = ReportGroup,
     .needs = {Option::Page}},
    {.option = Option::Keys, .name = "--keys", .help = "help.keys", .group = ReportGroup,
     .only = {Option::Page, Option::NoBrowser, Option::KeyModifiers, Option::All, Option::NoWait}},
    {.option = Option::KeyModifiers, .name = "--key-modifiers", .argument = Argument::Value, .placeholder = "MODIFIERS",
     .help = "help.key-modifiers", .group = ReportGroup, .needs = {Option::Keys, Option::Page}},
    {.option = Option::Help, .name = "--help", .shortName = "-h", .help = "help.help", .group = ReportGroup},
    {.option = Option::Version, .name = "--version", .help = "help.version", .group = ReportGroup},

    {.option = Option::Set, .name = "--set", .argument = Argument::Value, .placeholder = "KEY=VALUE", .repeat = Repeat::Adds,
     .help = "help.set", .group = ChangeGroup},
    {.option = Option::Reset, .name = "--reset", .argument = Argument::Value, .placeholder = "KEY", .repeat = Repeat::Adds,
     .help = "help.reset", .group = ChangeGroup},
    {.option = Option::Expect, .name = "--expect", .argument = Argument::Value, .placeholder = "VERSION",
     .help = "help.expect", .group = ChangeGroup,
     .needs = {Option::Set, Option::Reset, Option::Restore, Option::ApplyPreset, Option::Import}},

    {.option = Option::Presets, .name = "--presets", .repeat = Repeat::OneOfGroup, .help = "help.presets",
     .group = PresetsGroup, .without = ChangesAndOutputs},
    {.option = Option::SavePreset, .name = "--save-preset", .argument = Argument::Name, .placeholder = "NAME",
     .repeat = Repeat::OneOfGroup, .help = "help.save-preset", .group = PresetsGroup, .without = ChangesAndOutputs},
    {.option = Option::Replace, .name = "--replace", .help = "help.replace", .group = PresetsGroup,
     .needs = {Option::SavePreset}},
    {.option = Option::ApplyPreset, .name = "--apply-preset", .argument = Argument::Name, .placeholder = "NAME",
     .repeat = Repeat::OneOfGroup, .help = "help.apply-preset", .group = PresetsGroup, .without = Changes},
    {.option = Option::Export, .name = "--export", .argument = Argument::OptionalName, .placeholder = "NAME",
     .repeat = Repeat::OneOfGroup, .help = "help.export", .group = PresetsGroup, .without = ChangesAndOutputs},
    {.option = Option::Import, .name = "--import", .argument = Argument::FileOrStdin, .placeholder = "FILE",
     .repeat = Repeat::OneOfGroup, .help = "help.import", .group = PresetsGroup, .without = Changes},

    {.option = Option::History, .name = "--history", .help = "help.history", .group = HistoryGroup,
     .only = {Option::NoWait, Option::All}},
    {.option = Option::Restore, .name = "--restore", .argument = Argument::Value, .placeholder = "VERSION",
     .repeat = Repeat::Once, .help = "help.restore", .group = HistoryGroup, .without = {Option::Set, Option::Reset}},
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
