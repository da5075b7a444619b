/*
 * Reads the checker's arguments from left to right into a CheckerRequest, or stops at the first
 * refusal. A word that FindOption recognizes goes through TakeOption. TakeOption applies its row's
 * rules for repeats and groups, takes any argument through ArgumentAfter, and records the option's
 * effect with Take. Any other word is the one target. --help and --version end the reading where
 * they stand and replace the request. Each option counted in request.given is later checked by
 * RefusedCombination against the table's needs, only and without rules. LanguageAsked walks the
 * same arguments separately and looks only at --language.
 */
#include "program/CommandLine.h"

#include <string_view>
#include <utility>

#include "files/FileSystem.h"
#include "presets/PresetName.h"
#include "program/GameFolder.h"
#include "words/Languages.h"

namespace {

// The argument that follows an option at args[i] as its row reads it; none when it is not there
// (for an optional one, when what follows is no name).
std::optional<std::string> ArgumentAfter(const OptionRow& row, const std::vector<std::string>& args, std::size_t i) {
    // Options without an argument, and any option that is the last word, get nothing here, so the
    // switch never reaches Argument::None.
    if (row.argument == Argument::None || i + 1 >= args.size()) return std::nullopt;
    const std::string& next = args[i + 1];
    // A word starting with "--" is read as the next option, so "--html --all" leaves --html
    // without its page. A single dash is not caught here: Value and Name take "-x" as their
    // argument.
    const bool option = next.starts_with("--");
    bool taken = false;
    switch (row.argument) {
        case Argument::None: break;
        // An empty word is a value here, as in --html "", which TakeOption then leaves out of
        // request.given.
        case Argument::Value: taken = !option; break;
        case Argument::Name: taken = !next.empty() && !option; break;
        // "-" is standard input, not an option.
        case Argument::FileOrStdin: taken = !next.empty() && (!next.starts_with("-") || next == "-"); break;
        // An existing folder or file after it, or a path, is the game folder.
        case Argument::OptionalName:
            // The next word becomes the optional name only when nothing exists at that path and it
            // holds no slash or backslash. So if a folder "Saves" exists, "--export Saves" stays
            // without a name, and "Saves" becomes the target.
            taken = !next.empty() && !option && KindOf(PathFromText(next)) == PathKind::Missing &&
                    next.find_first_of("/\\") == std::string::npos;
            break;
    }
    if (!taken) return std::nullopt;
    return next;
}

std::optional<CommandLineRefusal> TakePresetName(CheckerRequest& request, Option option, const std::string& name) {
    // The name is stored even when PresetNameProblem objects to it, so the request holds the name
    // the refusal is about.
    request.preset.name = name;
    std::optional<PresetProblem> problem = PresetNameProblem(name);
    if (!problem) return std::nullopt;
    return CommandLineRefusal{.kind = RefusalKind::PresetName, .option = option, .presetProblem = std::move(problem)};
}

// What each option means for the request; a refusal when its value is mistaken.
std::optional<CommandLineRefusal> Take(CheckerRequest& request, Option option, const std::optional<std::string>& argument) {
    // Options read without an argument see an empty value here. The Export case still tells "no
    // name" from "a name" through `argument` itself.
    const std::string value = argument.value_or("");
    switch (option) {
        case Option::All: request.detail = ReportDetail::All; break;
        case Option::Html: request.page = value; break;
        case Option::NoWait: request.wait = false; break;
        case Option::Page: request.servePage = true; break;
        case Option::NoBrowser: request.browser = false; break;
        case Option::Keys: request.keys = true; break;
        case Option::KeyModifiers: {
            const ModifiersRead read = ReadKeyModifiers(value);
            if (read.problem != ModifiersProblem::None) {
                return CommandLineRefusal{.kind = RefusalKind::Modifiers, .option = option, .modifiers = read};
            }
            request.keyModifiers = read.modifiers;
            break;
        }
        case Option::Language:
            request.language = CatalogForCode(value);
            if (request.language == nullptr) {
                return CommandLineRefusal{.kind = RefusalKind::UnknownLanguage, .option = option, .text = value};
            }
            break;
        case Option::Help:
        case Option::Version: break;  // they end the reading before they are taken
        case Option::Set: {
            // Only the first "=" splits: "--set a=b=c" sets key "a" to "b=c". "a=" (an empty
            // value) and "=x" (an empty key) are not refused here.
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) {
                return CommandLineRefusal{.kind = RefusalKind::NoKeyValue, .option = option, .text = value};
            }
            request.write.sets.push_back({value.substr(0, equals), value.substr(equals + 1)});
            break;
        }
        case Option::Reset: request.write.resets.push_back(value); break;
        case Option::Expect: request.write.expect = value; break;
        case Option::Presets: request.preset.action = PresetAction::List; break;
        case Option::SavePreset:
            request.preset.action = PresetAction::Save;
            return TakePresetName(request, option, value);
        case Option::Replace: request.preset.replace = true; break;
        case Option::ApplyPreset:
            request.preset.action = PresetAction::Apply;
            return TakePresetName(request, option, value);
        case Option::Export:
            request.preset.action = PresetAction::Export;
            // Without a name, the preset's name is left as it was and no name check runs.
            if (argument) return TakePresetName(request, option, value);
            break;
        case Option::Import:
            request.preset.action = PresetAction::Import;
            request.preset.source = value;
            break;
        case Option::History: request.history = true; break;
        case Option::Restore:
            request.write.restore = value;
            request.write.origin.source = ChangeSource::Restore;
            break;
    }
    return std::nullopt;
}

// The option of `row`'s group with the same rule that was given before it, if any.
std::optional<Option> GroupCommandGiven(const OptionRow& row, OptionSet given) {
    // The row's own option is in its group too, so giving the same command twice is refused as
    // OneOfGroup, not as Once. When several are given, the first in table order is named.
    for (const OptionRow& other : OptionTable) {
        if (other.repeat == Repeat::OneOfGroup && other.group == row.group && given.has(other.option)) return other.option;
    }
    return std::nullopt;
}

// Takes the option of `row` at args[i], moving `i` past its argument; a refusal when mistaken.
std::optional<CommandLineRefusal> TakeOption(CheckerRequest& request, const OptionRow& row,
                                             const std::vector<std::string>& args, std::size_t& i) {
    // A second command of a group is refused before its argument is looked at.
    if (row.repeat == Repeat::OneOfGroup) {
        if (const auto earlier = GroupCommandGiven(row, request.given)) {
            return CommandLineRefusal{.kind = RefusalKind::OneOfGroup, .option = row.option, .other = *earlier};
        }
    }
    // The argument is looked for before the Once check, so a repeated option that lacks its
    // argument is refused as MissingArgument.
    const std::optional<std::string> argument = ArgumentAfter(row, args, i);
    if (argument) {
        // Stepping over the argument keeps ReadCommandLine from reading it as a target or another
        // option.
        ++i;
    } else if (row.argument != Argument::None && row.argument != Argument::OptionalName) {
        return CommandLineRefusal{.kind = RefusalKind::MissingArgument, .option = row.option};
    }
    if (row.repeat == Repeat::Once && request.given.has(row.option)) {
        return CommandLineRefusal{.kind = RefusalKind::Once, .option = row.option};
    }
    if (auto refused = Take(request, row.option, argument)) return refused;
    // `argument` is present whenever the row takes a Value, because a missing one was refused
    // above. An empty value of an option that does not add, such as --html "", still sets its
    // field but is not counted. So a later --html PAGE does not trip Once, and the empty one takes
    // no part in combination rules.
    const bool asksForNothing = row.argument == Argument::Value && row.repeat != Repeat::Adds && argument->empty();
    if (!asksForNothing) request.given.add(row.option);
    return std::nullopt;
}

}  // namespace

// Unlike Take, a code that names no catalog is skipped rather than refused: with "--language A
// --language B", where B names nothing, A's catalog is returned.
const Catalog* LanguageAsked(const std::vector<std::string>& args) {
    const Catalog* asked = nullptr;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const OptionRow* row = FindOption(args[i]);
        if (row == nullptr || row->option != Option::Language) continue;
        if (const std::optional<std::string> code = ArgumentAfter(*row, args, i)) {
            if (const Catalog* catalog = CatalogForCode(*code)) asked = catalog;
            ++i;
        }
    }
    return asked;
}

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
    CheckerRequest request;
    // Arguments are judged in order, so a refusal met before a --help wins over it.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const OptionRow* row = FindOption(arg);
        if (row && row->option == Option::Help) return ShowHelp{};
        if (row && row->option == Option::Version) return ShowVersion{};
        if (row) {
            if (auto refused = TakeOption(request, *row, args, i)) return *refused;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return CommandLineRefusal{.kind = RefusalKind::UnknownOption, .text = arg};
        } else if (!request.target.empty()) {
            return CommandLineRefusal{.kind = RefusalKind::TwoTargets, .text = arg, .first = request.target};
        } else {
            request.target = arg;
        }
    }
    return request;
}

std::optional<CommandLineRefusal> RefusedCombination(OptionSet given) {
    // Rules are checked in table order. For each given option, its needs come first, then every
    // other given option is checked against its only list and then its without list. An empty only
    // list allows any company.
    for (const OptionRow& row : OptionTable) {
        if (!given.has(row.option)) continue;
        if (!row.needs.empty() && !row.needs.meets(given)) return CommandLineRefusal{.kind = RefusalKind::Needs, .option = row.option};
        for (const OptionRow& other : OptionTable) {
            if (other.option == row.option || !given.has(other.option)) continue;
            if (!row.only.empty() && !row.only.has(other.option)) {
                return CommandLineRefusal{.kind = RefusalKind::Only, .option = row.option, .other = other.option};
            }
            if (row.without.has(other.option)) {
                return CommandLineRefusal{.kind = RefusalKind::Without, .option = row.option, .other = other.option};
            }
        }
    }
    return std::nullopt;
}
