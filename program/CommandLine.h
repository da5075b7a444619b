// The checker's command line read by the option table into what was asked, or the typed
// reason it is refused: the words for either are made at the program's edge.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "checker/Report.h"
#include "edit/SettingsWriter.h"
#include "keys/KeyModifiers.h"
#include "program/Options.h"
#include "presets/PresetProblem.h"
#include "program/PresetCommands.h"
#include "words/Catalog.h"

// What the command line asks for.
struct CheckerRequest {
    std::string target;  // a game folder or a settings file; empty for the checker's own folder
    std::string page;    // --html PAGE
    bool wait = true;
    bool servePage = false;
    bool browser = true;
    ReportDetail detail = ReportDetail::Summary;
    SettingsWrite write;
    PresetCommand preset;
    bool history = false;
    bool keys = false;
    std::optional<KeyModifiers> keyModifiers;
    const Catalog* language = nullptr;  // --language; none: the system's
    // The options given, judged by the table's rules. An empty value of an option taken once
    // (--html "", --expect "") asks for nothing, so it is not counted.
    OptionSet given;

    bool changing() const {
        return !write.sets.empty() || !write.resets.empty() || write.values.has_value() || !write.restore.empty();
    }
};

enum class RefusalKind : std::uint8_t {
    UnknownOption,    // `text`, which starts with "-" and names no option
    TwoTargets,       // `first` and then `text`, each a game folder or a settings file
    MissingArgument,  // `option` without the argument it needs
    Once,             // `option` given again
    OneOfGroup,       // `option` after another of its group's commands
    Needs,            // `option` without any of the options it needs
    Without,          // `option` beside `other`, which it does not go with
    Only,             // `option` beside `other`, which is none of those it goes with
    NoKeyValue,       // a --set whose `text` holds no "="
    PresetName,       // `option`'s name broke the names' rules: `presetProblem` says how
    UnknownLanguage,  // --language with a `text` that names no catalog
    Modifiers,        // --key-modifiers whose text `modifiers` tells what is wrong with
};

struct CommandLineRefusal {
    RefusalKind kind = RefusalKind::UnknownOption;
    Option option = Option::Help;
    Option other = Option::Help;
    std::string text = {};
    std::string first = {};
    ModifiersRead modifiers = {};
    std::optional<PresetProblem> presetProblem = {};
};

// --help or --version, which end the reading where they stand.
struct ShowHelp {};
struct ShowVersion {};

using CommandLine = std::variant<CheckerRequest, ShowHelp, ShowVersion, CommandLineRefusal>;

// The language --language names, for the words of the command line's own refusals too; none
// when it is not given, or names no catalog. The last one given counts, as when it is taken.
const Catalog* LanguageAsked(const std::vector<std::string>& args);

// Reads the arguments in order, each option as its row says; the first mistake ends it. The
// table's rules of which options go together are left to RefusedCombination, after the game
// folder or file named is known to be there.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// The first rule of the option table that `given` breaks, in the table's order; none when the
// options go together.
std::optional<CommandLineRefusal> RefusedCombination(OptionSet given);
