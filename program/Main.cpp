// glimmerward-check: explains what the plug-in will make of a game's settings file.
//
//   glimmerward-check [GAME_FOLDER | SETTINGS_FILE] [--all] [--html PAGE] [--no-wait] [--page [--no-browser]]
//                     [--keys [--key-modifiers MODIFIERS]]
//   glimmerward-check --set KEY=VALUE [--set ...] [--reset KEY ...] [--expect VERSION] [GAME_FOLDER | SETTINGS_FILE]
//   glimmerward-check --presets | --save-preset NAME [--replace] | --apply-preset NAME | --export [NAME] |
//                     --import FILE|- [--expect VERSION] [GAME_FOLDER | SETTINGS_FILE]
//
// Without a folder or file it checks the folder it lies in (or the game folder above it,
// when it lies in the plug-in's "plugins" or "scripts" folder).
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "basis/ExitStatus.h"
#include "basis/Text.h"
#include "checker/Report.h"
#include "checker/SettingsRead.h"
#include "edit/FileReplace.h"
#include "edit/SettingsWriter.h"
#include "files/FileSystem.h"
#include "words/ChangeWords.h"
#include "page/KeyWords.h"
#include "page/PageServer.h"
#include "page/PageState.h"
#include "presets/PresetName.h"
#include "program/Browser.h"
#include "program/GameFolder.h"
#include "program/GameFolderReport.h"
#include "program/HistoryCommand.h"
#include "program/KeysCommand.h"
#include "program/PresetCommands.h"
#include "src/settings/SettingsLocation.h"

namespace {

constexpr std::string_view Usage =
    "usage: glimmerward-check [GAME_FOLDER | SETTINGS_FILE] [--all] [--html PAGE] [--no-wait] [--page [--no-browser]]\n"
    "  GAME_FOLDER    the folder of the game's executable (default: the folder this checker lies in)\n"
    "  SETTINGS_FILE  a settings file to check on its own\n"
    "  --all          also show every line's verdict and the values of all 59 settings\n"
    "  --html PAGE    also write the report as a web page to PAGE\n"
    "  --no-wait      do not wait for Enter at the end\n"
    "  --page         then show the settings page in your web browser, to see and change the settings\n"
    "                 file there; only this computer can open it. Ctrl+C stops it. Started by a\n"
    "                 double click, the checker shows this page by itself until its window closes\n"
    "  --no-browser   with --page: only show the page's address, to open it in a browser yourself\n"
    "  --keys         then keep system-wide keys that change the look while the game has the focus\n"
    "                 (Windows, or the Windows checker under Wine in the game's own Wine prefix):\n"
    "                 Ctrl+Shift+F1 to F9 apply the presets numbered 1 to 9, F10 puts every setting\n"
    "                 at its default, F11 applies the next numbered preset; a number key pressed\n"
    "                 again while its look is on goes back to the look before it. Until this\n"
    "                 window closes or Ctrl+C\n"
    "  --key-modifiers MODIFIERS  with --keys or --page: hold these instead of Ctrl+Shift, such as\n"
    "                 ctrl+alt+shift\n"
    "  --version      show the checker's version\n"
    "changing the settings file the plug-in uses (all changes of one command make one new version):\n"
    "  --set KEY=VALUE   a float as a decimal number (PickupSize=1.5), a colour entry as its five\n"
    "                    fields (\"PickupColor_5=255 0 0 0 1\") or #RRGGBB for channel0 to channel2\n"
    "  --reset KEY       write the key's default into the line that sets it\n"
    "  --expect VERSION  change nothing unless the file is still this version (the report shows it)\n"
    "presets, kept in the folder Glimmerward-presets beside the settings file:\n"
    "  --presets            list them, with their key numbers (1 to 9)\n"
    "  --save-preset NAME   save the current settings as preset NAME (--replace: over one of\n"
    "                       that name); NAME has letters, digits, spaces and - _ ( ) ., at most 64\n"
    "  --apply-preset NAME  make every setting the preset's value, the ones it leaves out their\n"
    "                       defaults\n"
    "  --export [NAME]      print preset NAME (without NAME: the current settings) as a text to\n"
    "                       share; an existing folder or file, or a path, after it is no NAME\n"
    "  --import FILE        apply a shared text from FILE, or, for -, from standard input\n"
    "history, kept in the folder Glimmerward-history beside the settings file (each change made\n"
    "with the checker or its page keeps the version it replaces):\n"
    "  --history            list the changes, newest first, with the version each one made\n"
    "  --restore VERSION    put the settings file back to that version, as one more change\n";

std::string UsageText() { return std::string(Usage) + ExitStatusText(); }

void Say(const std::string& text) { WriteText(stdout, text); }
void Complain(const std::string& text) { WriteText(stderr, "glimmerward-check: " + text + "\n"); }

ExitStatus Refuse(const std::string& problem) {
    WriteText(stderr, "glimmerward-check: " + problem + "\n" + UsageText());
    return ExitStatus::UsageError;
}

// A --set without "=", in the words of the writer's other refusals of a value.
ExitStatus RefuseSet(const std::string& set) {
    Complain("\"" + set + "\" is no KEY=VALUE");
    Complain("nothing was changed");
    return ExitStatus::UsageError;
}

// What the command line asks for.
struct Options {
    std::string target;  // a game folder or a settings file; empty for the checker's own folder
    std::string page;    // --html PAGE
    bool wait = true;
    bool servePage = false;
    bool browser = true;
    ReportDetail detail = ReportDetail::Summary;
    SettingsWrite write;
    PresetCommand preset;

    bool history = false;  // --history
    bool keys = false;     // --keys
    std::optional<KeyModifiers> keyModifiers;  // --key-modifiers

    bool changing() const {
        return !write.sets.empty() || !write.resets.empty() || write.values.has_value() || !write.restore.empty();
    }
};

PresetAction PresetActionOf(std::string_view arg) {
    if (arg == "--presets") return PresetAction::List;
    if (arg == "--save-preset") return PresetAction::Save;
    if (arg == "--apply-preset") return PresetAction::Apply;
    if (arg == "--export") return PresetAction::Export;
    if (arg == "--import") return PresetAction::Import;
    return PresetAction::None;
}

// Takes the preset option at args[i] and its value, moving `i` past them; a status when it is
// mistaken.
std::optional<ExitStatus> ReadPresetOption(Options& options, PresetAction action, const std::vector<std::string>& args,
                                           std::size_t& i) {
    const std::string& arg = args[i];
    if (options.preset.action != PresetAction::None) return Refuse("give one of the preset options at a time, not also " + arg);
    options.preset.action = action;
    const std::string_view next = i + 1 < args.size() ? std::string_view(args[i + 1]) : "";
    const bool valueFollows = !next.empty() && !next.starts_with("--");
    // A name is a value, refused as the writer refuses a value: the usage would bury it.
    const auto takeName = [&]() -> std::optional<ExitStatus> {
        options.preset.name = args[++i];
        const std::string problem = PresetNameProblem(options.preset.name);
        if (problem.empty()) return std::nullopt;
        Complain(problem);
        Complain(action == PresetAction::Save     ? "no preset was saved"
                 : action == PresetAction::Export ? "nothing was exported"
                                                  : "nothing was changed");
        return ExitStatus::UsageError;
    };
    if (action == PresetAction::Save || action == PresetAction::Apply) {
        if (!valueFollows) return Refuse(arg + " needs the preset's name, as in " + arg + " \"Night look\"");
        return takeName();
    } else if (action == PresetAction::Import) {
        // "-" is standard input, not an option.
        if (next.empty() || (next.starts_with("-") && next != "-")) {
            return Refuse("--import needs the file that holds the shared text, or - to read it from standard input");
        }
        options.preset.source = args[++i];
    } else if (action == PresetAction::Export && valueFollows && KindOf(PathFromText(next)) == PathKind::Missing &&
               next.find_first_of("/\\") == std::string_view::npos) {
        // Neither an existing folder or file nor a path: a NAME.
        return takeName();
    }
    return std::nullopt;
}

// The options, or the status to end with at once: after --help, --version or a mistake.
std::variant<Options, ExitStatus> ReadOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valueFollows = i + 1 < args.size() && !args[i + 1].starts_with("--");
        if (arg == "--help" || arg == "-h") {
            Say(UsageText());
            return ExitStatus::NothingWrong;
        } else if (arg == "--version") {
            Say("glimmerward-check " GLIMMERWARD_VERSION "\n");
            return ExitStatus::NothingWrong;
        } else if (arg == "--html") {
            if (!valueFollows) return Refuse("--html needs the name of the page to write, as in --html report.html");
            options.page = args[++i];
        } else if (arg == "--history") {
            options.history = true;
        } else if (arg == "--keys") {
            options.keys = true;
        } else if (arg == "--key-modifiers") {
            if (!valueFollows) return Refuse("--key-modifiers needs the modifiers, as in --key-modifiers ctrl+alt+shift");
            const ModifiersRead read = ReadKeyModifiers(args[++i]);
            if (read.problem != ModifiersProblem::None) return Refuse(ModifiersProblemText(read));
            options.keyModifiers = read.modifiers;
        } else if (arg == "--set" || arg == "--reset" || arg == "--expect" || arg == "--restore") {
            if (!valueFollows) {
                return Refuse(arg + " needs a value, as in " +
                              (arg == "--set"     ? "--set PickupSize=1.5"
                               : arg == "--reset" ? "--reset PickupSize"
                                                  : arg + " 0123456789abcdef"));
            }
            const std::string& value = args[++i];
            if (arg == "--set") {
                const std::size_t equals = value.find('=');
                if (equals == std::string::npos) return RefuseSet(value);
                options.write.sets.push_back({value.substr(0, equals), value.substr(equals + 1)});
            }
            if (arg == "--reset") options.write.resets.push_back(value);
            if (arg == "--expect") options.write.expect = value;
            if (arg == "--restore") {
                if (!options.write.restore.empty()) return Refuse("give one --restore at a time");
                options.write.restore = value;
                options.write.origin.source = ChangeSource::Restore;
            }
        } else if (const PresetAction action = PresetActionOf(arg); action != PresetAction::None) {
            if (const auto refused = ReadPresetOption(options, action, args, i)) return *refused;
        } else if (arg == "--replace") {
            options.preset.replace = true;
        } else if (arg == "--all") {
            options.detail = ReportDetail::All;
        } else if (arg == "--no-wait") {
            options.wait = false;
        } else if (arg == "--page") {
            options.servePage = true;
        } else if (arg == "--no-browser") {
            options.browser = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Refuse("unknown option " + arg);
        } else if (!options.target.empty()) {
            return Refuse("give one game folder or settings file, not both " + options.target + " and " + arg);
        } else {
            options.target = arg;
        }
    }
    return options;
}

// What the checker looks at: a game folder or a settings file on its own, as an absolute path.
struct Subject {
    std::filesystem::path path;
    bool gameFolder = true;
};

// The folder or file named, else the checker's own folder (or the game folder above it, when
// it lies in the plug-in's "plugins" or "scripts" folder); none when the one named is missing.
std::optional<Subject> FindSubject(const std::string& target) {
    Subject subject{PathFromText(target)};
    if (target.empty()) {
        subject.path = CheckerFolder();
        const std::string name = AsciiLowered(PathText(FolderName(subject.path)));
        for (const std::string_view subfolder : SettingsFolders) {
            if (!subfolder.empty() && name == subfolder) subject.path = ParentFolder(subject.path);
        }
    } else {
        const PathKind kind = KindOf(subject.path);
        if (kind == PathKind::Missing) {
            WriteText(stderr, PathText(subject.path) + " does not exist. Give the game's folder or a settings file.\n");
            return std::nullopt;
        }
        subject.gameFolder = kind == PathKind::Folder;
    }
    subject.path = AbsolutePath(subject.path);
    return subject;
}

// Combinations of options that mean nothing.
std::optional<ExitStatus> RefuseCombination(const Options& options) {
    const PresetAction preset = options.preset.action;
    const bool presetChanges = preset == PresetAction::Apply || preset == PresetAction::Import;
    if (preset != PresetAction::None && options.changing()) return Refuse("a preset option goes with no --set, --reset or --restore");
    if (!options.write.restore.empty() && (!options.write.sets.empty() || !options.write.resets.empty())) {
        return Refuse("--restore goes with no --set or --reset: it puts back a whole version");
    }
    if (options.history && (options.changing() || preset != PresetAction::None || options.servePage || !options.page.empty())) {
        return Refuse("--history goes with no other option but --no-wait");
    }
    if (options.preset.replace && preset != PresetAction::Save) return Refuse("--replace goes with --save-preset");
    if (preset != PresetAction::None && !presetChanges && (options.servePage || !options.page.empty())) {
        return Refuse("--presets, --save-preset and --export go with no --page or --html");
    }
    if (!options.changing() && !presetChanges && !options.write.expect.empty()) {
        return Refuse("--expect goes with --set, --reset, --restore, --apply-preset or --import");
    }
    if (!options.servePage && !options.browser) return Refuse("--no-browser goes with --page");
    if (options.keys && (options.changing() || preset != PresetAction::None || options.history || !options.page.empty())) {
        return Refuse("--keys goes with no option but --page, --no-browser, --key-modifiers, --all and --no-wait");
    }
    if (options.keyModifiers && !options.keys && !options.servePage) return Refuse("--key-modifiers goes with --keys or --page");
    return std::nullopt;
}

// Makes the changes and says what was done.
// `note` follows what was done: that the plug-in will not read the file, where so.
ExitStatus Change(const std::filesystem::path& path, const std::filesystem::path& defaults, const SettingsWrite& write,
                  const std::string& note = {}) {
    // Parallel command lines each wait their turn, so that every one of their changes lands.
    const WriteOutcome outcome = WriteSettings(path, defaults, write, TurnWait::WaitForTurn);
    for (const std::string& problem : WriteProblemLines(EnglishWords(), outcome.problems, path)) Complain(problem);
    if (outcome.status != WriteStatus::Written) {
        Complain("nothing was changed");
        return ExitStatusOf(outcome.status);
    }
    for (const std::string& line : ChangeLines(EnglishWords(), outcome, path, defaults)) Say(line + "\n");
    if (!write.restore.empty() && outcome.written) Say("went back to version " + outcome.version + "\n");
    if (outcome.written && outcome.history != HistoryState::Kept) {
        Say("note: " + HistoryProblemText(EnglishWords(), outcome.history, outcome.historyFolder, HistoryConsequence::NotKept) +
            "\n");
    }
    if (!note.empty()) Say(note + "\n");
    Say("\n");
    return ExitStatus::NothingWrong;
}

// What the checker found before it reads the settings file, and the file it reads and shows.
struct Looked {
    Report report;
    std::filesystem::path settingsPath;  // the file the plug-in reads; empty for none
    PageFile page;             // the file the page changes; no path when there is none
};

// Changes the settings where asked, then looks at the subject as the plug-in will; a status
// when the change failed.
std::variant<Looked, ExitStatus> LookAt(const Subject& subject, const SettingsWrite& write, bool changing) {
    Looked looked;
    Report& report = looked.report;
    if (!subject.gameFolder) {
        report.subject = "Settings file: " + PathText(subject.path);
        if (changing) {
            if (const ExitStatus status = Change(subject.path, {}, write); status != ExitStatus::NothingWrong) return status;
        }
        looked.settingsPath = looked.page.path = subject.path;
        looked.page.folder = report;
        return looked;
    }
    const std::filesystem::path& folder = subject.path;
    report.subject = "Game folder: " + PathText(folder);
    const bool hasGame = DescribeBuilds(folder, report);
    if (changing) {
        const FileToChange file = SettingsFileToChange(folder, hasGame);
        if (file.path.empty()) {
            Complain("no settings file in " + PathText(folder) + ", and none can be made there: " +
                     (hasGame ? "put Glimmerward-defaults.ini from the release beside the game's executable"
                              : "give the folder of the game's executable"));
            return ExitStatus::NoSettingsFile;
        }
        if (const ExitStatus status = Change(file.path, file.defaults, write, PluginPassesOver(folder)); status != ExitStatus::NothingWrong) {
            return status;
        }
    }
    MakeFirstRunCopy(folder, hasGame, report);
    looked.settingsPath = DescribeSearch(folder, report);
    const FileToChange file = SettingsFileToChange(folder, hasGame);
    looked.page = {file.path, file.defaults, report};
    return looked;
}

// Reads the settings file into the report and prints it, and writes the page of --html; the
// report's status, or that the page could not be written.
ExitStatus PrintReport(Looked& looked, const Options& options, bool doubleClicked) {
    // The version, which only --expect takes, would be noise in a window opened by a double click.
    if (const std::string version = ReadSettingsInto(looked.report, looked.settingsPath);
        !version.empty() && !doubleClicked) {
        looked.report.remarks.push_back({false, "version of the settings file: " + version +
                                                    " (give it to --expect to change only this version)"});
    }
    const std::string text = TextReport(looked.report, options.detail);
    Say(text);
    std::fflush(stdout);
    if (options.page.empty()) return ReportStatus(looked.report);
    // Replaced in one step, as the settings file is: a link at PAGE is replaced, never followed.
    const std::filesystem::path page = PathFromText(options.page);
    if (!ReplaceFileContents(page, HtmlReport(looked.report, options.detail)).replaced) {
        Complain("cannot write the page " + PathText(page) + ": give a path in a folder you may write to.");
        return ExitStatus::OutputNotWritten;
    }
    return ReportStatus(looked.report);
}

// Serves the page until the checker is stopped; false when it could not start. Started by a
// double click, the checker stops when its window closes.
bool ServePage(PageFile file, bool openBrowser, bool doubleClicked) {
    PageServer server(std::move(file), [](const std::string& line) {
        Say(line + "\n");
        std::fflush(stdout);
    });
    if (!server.problem().empty()) {
        Say("\nThe settings page cannot be shown: " + server.problem() + ".\n");
        std::fflush(stdout);
        return false;
    }
    const std::string address = server.address();
    Say("\nSettings page: " + address + "\n");
    // The browser gets the key through a private file, gone once the page has come with it, or
    // else before the server goes (which a closing window on Windows waits for).
    std::optional<RedirectFile> redirect;
    if (openBrowser) redirect.emplace(address);
    server.whenKeyFirstUsed([&redirect] {
        if (redirect) redirect->remove();
    });
    if (!openBrowser) {
        Say("Open this address in your web browser.");
    } else if (!redirect->path().empty() && OpenInBrowser(redirect->path())) {
        Say("It opens in your web browser.");
    } else {
        Say("No web browser could be opened from here: open this address in your web browser.");
    }
    Say(doubleClicked ? " The page works while this window is open: close this window to stop.\n"
                      : " The page works until you stop the checker with Ctrl+C.\n");
    std::fflush(stdout);
    server.run();
    return true;
}

// Serves the page where it is asked for, or started by a double click, until the checker is
// stopped; whether it did. Says why not when the page was asked for but there is no file.
bool ShowPage(PageFile file, const Options& options, bool doubleClicked) {
    if (!options.servePage && !doubleClicked) return false;
    if (!file.path.empty()) return ServePage(std::move(file), options.browser, doubleClicked);
    if (options.servePage) {
        Say("\nThere is no settings page here: the folder holds no settings file, and the checker can make "
            "none. Start it in the folder of the game's executable, with Glimmerward-defaults.ini from the "
            "release beside it.\n");
        std::fflush(stdout);
    }
    return false;
}

void WaitForEnter() {
    Say("\nPress Enter to close this window.");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

}  // namespace

int main(int argc, char** argv) {
    auto read = ReadOptions(ProgramArguments(argc, argv));
    if (const ExitStatus* status = std::get_if<ExitStatus>(&read)) return StatusCode(*status);
    Options& options = std::get<Options>(read);
    const std::optional<Subject> subject = FindSubject(options.target);
    if (!subject) return StatusCode(ExitStatus::NoSettingsFile);
    if (const auto refused = RefuseCombination(options)) return StatusCode(*refused);
    if (options.history) return StatusCode(ListHistoryCommand(SettingsFileOf(subject->path, subject->gameFolder)));
    if (options.preset.action != PresetAction::None) {
        // Listing, saving and sharing end here; applying and importing go on as a change.
        auto preset = RunPresetCommand(options.preset, subject->path, subject->gameFolder);
        if (const ExitStatus* status = std::get_if<ExitStatus>(&preset)) return StatusCode(*status);
        options.write.values = std::get<PresetChange>(preset).values;
        options.write.origin = std::get<PresetChange>(preset).origin;
    }

    auto looked = LookAt(*subject, options.write, options.changing());
    if (const ExitStatus* status = std::get_if<ExitStatus>(&looked)) return StatusCode(*status);
    PageFile page = std::get<Looked>(looked).page;
    // Started by a double click, the checker shows the page until its window closes.
    const bool doubleClicked = options.wait && OwnsConsole();
    const ExitStatus status = PrintReport(std::get<Looked>(looked), options, doubleClicked);
    if (options.keys) {
        if (page.path.empty()) {
            Say("\nThe keys have no settings file to change here: start the checker in the folder of the game's "
                "executable, with Glimmerward-defaults.ini from the release beside it.\n");
            return StatusCode(ExitStatus::NoSettingsFile);
        }
        if (!options.servePage) {
            return StatusCode(ListenForKeys(page.path, page.defaults, options.keyModifiers.value_or(DefaultKeyModifiers)));
        }
        page.keysAtStart = true;  // beside the page, which can turn them off
    }
    page.keyModifiers = options.keyModifiers.value_or(DefaultKeyModifiers);
    if (ShowPage(std::move(page), options, doubleClicked)) return StatusCode(status);
    if (doubleClicked) WaitForEnter();
    return StatusCode(status);
}
