// glimmerward-check: explains what the plug-in will make of a game's settings file, changes it,
// keeps presets of it and serves its settings page. Its options are the table of
// program/Options.h, which `--help` lists.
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
#include "page/PageServer.h"
#include "page/PageState.h"
#include "program/Browser.h"
#include "program/CommandLine.h"
#include "program/CommandLineWords.h"
#include "words/Languages.h"
#include "words/Words.h"
#include "program/GameFolder.h"
#include "program/GameFolderReport.h"
#include "program/HistoryCommand.h"
#include "program/KeysCommand.h"
#include "program/PresetCommands.h"
#include "words/ReportWords.h"
#include "src/settings/SettingsLocation.h"
#include "words/KeyWords.h"
#include "words/PresetWords.h"

namespace {

void Say(const std::string& text) { WriteText(stdout, text); }
void Complain(const std::string& text) { WriteText(stderr, "glimmerward-check: " + text + "\n"); }

// The usage text for the console that `stream` shows in; a file or a pipe gets 80 columns.
std::string UsageFor(const Words& words, std::FILE* stream) {
    // A line that fills the console's width would leave an empty one after it in some consoles.
    return UsageText(words, ConsoleColumns(stream).value_or(81) - 1);
}

ExitStatus Refuse(const Words& words, const CommandLineRefusal& refusal) {
    for (const std::string& line : RefusalLines(words, refusal)) Complain(line);
    if (RefusalShowsUsage(refusal)) WriteText(stderr, UsageFor(words, stderr));
    return ExitStatus::UsageError;
}

// What the checker looks at: a game folder or a settings file on its own, as an absolute path.
struct Subject {
    std::filesystem::path path;
    bool gameFolder = true;
};

// The folder or file named, else the checker's own folder (or the game folder above it, when
// it lies in the plug-in's "plugins" or "scripts" folder); none when the one named is missing.
std::optional<Subject> FindSubject(const Words& words, const std::string& target) {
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
            WriteText(stderr, words(Msg::MainSubjectMissing, {{"path", PathText(subject.path)}}) + "\n");
            return std::nullopt;
        }
        subject.gameFolder = kind == PathKind::Folder;
    }
    subject.path = AbsolutePath(subject.path);
    return subject;
}

// Makes the changes and says what was done.
// `note` follows what was done: that the plug-in will not read the file, where so.
ExitStatus Change(const Words& words, const std::filesystem::path& path, const std::filesystem::path& defaults,
                  const SettingsWrite& write, const std::string& note = {}) {
    // Parallel command lines each wait their turn, so that every one of their changes lands.
    const WriteOutcome outcome = WriteSettings(path, defaults, write, TurnWait::WaitForTurn);
    for (const std::string& problem : WriteProblemLines(words, outcome.problems, path)) Complain(problem);
    if (outcome.status != WriteStatus::Written) {
        Complain(words(Msg::RefusalNothingChanged));
        return ExitStatusOf(outcome.status);
    }
    for (const std::string& line : ChangeLines(words, outcome, path, defaults)) Say(line + "\n");
    if (!write.restore.empty() && outcome.written) Say(words(Msg::MainWentBack, {{"version", outcome.version}}) + "\n");
    if (outcome.written && outcome.history != HistoryState::Kept) {
        const std::string why = HistoryProblemText(words, outcome.history, outcome.historyFolder, HistoryConsequence::NotKept);
        Say(words(Msg::MainNote, {{"note", why}}) + "\n");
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
std::variant<Looked, ExitStatus> LookAt(const Words& words, const Subject& subject, const SettingsWrite& write, bool changing) {
    Looked looked;
    Report& report = looked.report;
    if (!subject.gameFolder) {
        report.subject = {ReportSubject::SettingsFile, subject.path};
        if (changing) {
            if (const ExitStatus status = Change(words, subject.path, {}, write); status != ExitStatus::NothingWrong) return status;
        }
        looked.settingsPath = looked.page.path = subject.path;
        looked.page.folder = report;
        return looked;
    }
    const std::filesystem::path& folder = subject.path;
    report.subject = {ReportSubject::GameFolder, folder};
    const bool hasGame = DescribeBuilds(folder, report);
    if (changing) {
        const FileToChange file = SettingsFileToChange(folder, hasGame);
        if (file.path.empty()) {
            Complain(words(hasGame ? Msg::MainNoFileToChange : Msg::MainNoFileToChangeNoGame,
                           {{"folder", PathText(folder)}, {"defaults", ReleaseSettingsFileName}}));
            return ExitStatus::NoSettingsFile;
        }
        const std::string unread = PluginPassesOver(words, folder);
        if (const ExitStatus status = Change(words, file.path, file.defaults, write, unread); status != ExitStatus::NothingWrong) {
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
ExitStatus PrintReport(const Words& words, Looked& looked, const CheckerRequest& request, bool doubleClicked) {
    // The version, which only --expect takes, would be noise in a window opened by a double click.
    if (const std::string version = ReadSettingsInto(looked.report, looked.settingsPath);
        !version.empty() && !doubleClicked) {
        looked.report.remarks.push_back({.kind = RemarkKind::Version, .version = version});
    }
    const std::string text = TextReport(words, looked.report, request.detail);
    Say(text);
    std::fflush(stdout);
    if (request.page.empty()) return ReportStatus(looked.report);
    // Replaced in one step, as the settings file is: a link at PAGE is replaced, never followed.
    const std::filesystem::path page = PathFromText(request.page);
    if (!ReplaceFileContents(page, HtmlReport(words, looked.report, request.detail)).replaced) {
        Complain(words(Msg::MainPageNotWritten, {{"page", PathText(page)}}));
        return ExitStatus::OutputNotWritten;
    }
    return ReportStatus(looked.report);
}

// Serves the page until the checker is stopped; false when it could not start. Started by a
// double click, the checker stops when its window closes.
bool ServePage(const Words& words, PageFile file, bool openBrowser, bool doubleClicked) {
    PageServer server(std::move(file), [](const std::string& line) {
        Say(line + "\n");
        std::fflush(stdout);
    });
    if (!server.problem().empty()) {
        Say("\n" + words(Msg::MainPageCannotShow, {{"problem", server.problem()}}) + "\n");
        std::fflush(stdout);
        return false;
    }
    const std::string address = server.address();
    Say("\n" + words(Msg::MainPageAddress, {{"address", address}}) + "\n");
    // The browser gets the key through a private file, gone once the page has come with it, or
    // else before the server goes (which a closing window on Windows waits for).
    std::optional<RedirectFile> redirect;
    if (openBrowser) redirect.emplace(address);
    server.whenKeyFirstUsed([&redirect] {
        if (redirect) redirect->remove();
    });
    if (!openBrowser) {
        Say(words(Msg::MainPageOpenYourself));
    } else if (!redirect->path().empty() && OpenInBrowser(redirect->path())) {
        Say(words(Msg::MainPageOpens));
    } else {
        Say(words(Msg::MainPageNoBrowser));
    }
    Say(" " + words(doubleClicked ? Msg::MainPageUntilWindowCloses : Msg::MainPageUntilCtrlC) + "\n");
    std::fflush(stdout);
    server.run();
    return true;
}

// Serves the page where it is asked for, or started by a double click, until the checker is
// stopped; whether it did. Says why not when the page was asked for but there is no file.
bool ShowPage(const Words& words, PageFile file, const CheckerRequest& request, bool doubleClicked) {
    if (!request.servePage && !doubleClicked) return false;
    if (!file.path.empty()) return ServePage(words, std::move(file), request.browser, doubleClicked);
    if (request.servePage) {
        Say("\n" + words(Msg::MainNoPageHere, {{"defaults", ReleaseSettingsFileName}}) + "\n");
        std::fflush(stdout);
    }
    return false;
}

void WaitForEnter(const Words& words) {
    Say("\n" + words(Msg::MainPressEnter));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// Lists the history or runs a preset command, else changes the file where asked and reports on
// it, then keeps the keys or serves the page where asked; the status to end with.
ExitStatus Run(const Words& words, CheckerRequest& request, const Subject& subject) {
    if (request.history) return ListHistoryCommand(words, SettingsFileOf(subject.path, subject.gameFolder));
    if (request.preset.action != PresetAction::None) {
        // Listing, saving and sharing end here; applying and importing go on as a change.
        auto preset = RunPresetCommand(words, request.preset, subject.path, subject.gameFolder);
        if (const ExitStatus* status = std::get_if<ExitStatus>(&preset)) return *status;
        request.write.values = std::get<PresetChange>(preset).values;
        request.write.origin = std::get<PresetChange>(preset).origin;
    }
    auto looked = LookAt(words, subject, request.write, request.changing());
    if (const ExitStatus* status = std::get_if<ExitStatus>(&looked)) return *status;
    PageFile page = std::get<Looked>(looked).page;
    // Started by a double click, the checker shows the page until its window closes.
    const bool doubleClicked = request.wait && OwnsConsole();
    const ExitStatus status = PrintReport(words, std::get<Looked>(looked), request, doubleClicked);
    page.keyModifiers = request.keyModifiers.value_or(DefaultKeyModifiers);
    page.language = request.language;
    if (request.keys) {
        if (page.path.empty()) {
            Say("\n" + words(Msg::MainKeysNoFile, {{"defaults", ReleaseSettingsFileName}}) + "\n");
            return ExitStatus::NoSettingsFile;
        }
        if (!request.servePage) return ListenForKeys(words, page.path, page.defaults, page.keyModifiers);
        page.keysAtStart = true;  // beside the page, which can turn them off
    }
    if (ShowPage(words, std::move(page), request, doubleClicked)) return status;
    if (doubleClicked) WaitForEnter(words);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = ProgramArguments(argc, argv);
    // The player's language, or the one asked for: the command line's own refusals are in it too.
    const Catalog* asked = LanguageAsked(args);
    const Words words(asked != nullptr ? *asked : SystemCatalog());
    CommandLine read = ReadCommandLine(args);
    if (std::holds_alternative<ShowHelp>(read)) {
        Say(UsageFor(words, stdout));
        return StatusCode(ExitStatus::NothingWrong);
    }
    if (std::holds_alternative<ShowVersion>(read)) {
        Say("glimmerward-check " GLIMMERWARD_VERSION "\n");
        return StatusCode(ExitStatus::NothingWrong);
    }
    if (const auto* refusal = std::get_if<CommandLineRefusal>(&read)) return StatusCode(Refuse(words, *refusal));
    CheckerRequest& request = std::get<CheckerRequest>(read);
    // A game folder or file that is not there is told before the options that do not go together.
    const std::optional<Subject> subject = FindSubject(words, request.target);
    if (!subject) return StatusCode(ExitStatus::NoSettingsFile);
    if (const auto refused = RefusedCombination(request.given)) return StatusCode(Refuse(words, *refused));
    return StatusCode(Run(words, request, *subject));
}
