#include "program/PresetCommands.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basis/FileRead.h"
#include "basis/Text.h"
#include "files/FileSystem.h"
#include "checker/Report.h"
#include "page/ShareRepairWords.h"
#include "words/FileWords.h"
#include "presets/Presets.h"
#include "presets/SharedText.h"
#include "program/GameFolder.h"
#include "program/GameFolderReport.h"

std::filesystem::path SettingsFileOf(const std::filesystem::path& subject, bool gameFolder) {
    if (!gameFolder) return subject;
    Report unused;
    const FileToChange file = SettingsFileToChange(subject, DescribeBuilds(subject, unused));
    return file.path.empty() ? SearchSettingsFile(subject).chosen : file.path;
}

namespace {

ExitStatus Refuse(const std::vector<std::string>& problems, const char* ending) {
    for (const std::string& problem : problems) WriteText(stderr, "glimmerward-check: " + problem + "\n");
    WriteText(stderr, "glimmerward-check: " + std::string(ending) + "\n");
    return ExitStatus::UsageError;
}

ExitStatus Refused(const PresetValues& read, const char* ending) {
    std::vector<std::string> problems = ProblemLines(EnglishWords(), read.file, read.problems);
    if (read.missing) problems.push_back("--presets lists the presets there");
    Refuse(problems, ending);
    return ExitStatusOf(read.status);
}

// The shared text of FILE, or of standard input for "-": read no further than a text can be
// taken, and as bytes, so that a UTF-16 text or a Ctrl-Z in it is seen for what it is.
std::optional<std::string> ReadShared(const std::string& source, std::string& problem) {
    if (source != "-") {
        const std::filesystem::path path = PathFromText(source);
        const FileRead file = ReadWholeFile(path, LargestSettingsFile);
        if (!file.exists) problem = PathText(path) + " does not exist: give the file that holds the shared preset, or - to paste it";
        if (file.exists && file.problem) problem = FileProblemText(EnglishWords(), file.problem);
        if (file.notAFile) {
            problem = source + " is no file but a device or a pipe, from which no shared text is read: give the file "
                               "that holds the shared text, or - to read it from standard input";
        }
        if (!problem.empty()) return std::nullopt;
        return file.bytes;
    }
    ReadInputAsBytes();
    std::string text;
    char buffer[4096];
    while (text.size() <= LargestShareText) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        if (got == 0) break;
        text.append(buffer, got);
    }
    return text;
}

// One line a preset: its name, and in a column after the longest name its key number, if any.
void PrintPresetLines(const PresetKeys& keys) {
    std::size_t width = 0;
    for (const std::string& name : keys.listing.names) width = std::max(width, name.size());
    for (std::size_t i = 0; i < keys.listing.names.size(); ++i) {
        const std::string& name = keys.listing.names[i];
        const std::optional<int> number = keys.numbers[i];
        WriteText(stdout, name + (number ? std::string(width - name.size() + 2, ' ') + "key " + std::to_string(*number) : "") + "\n");
    }
}

// Prints the presets in `folder`, one a line with its key number; problems first, on the error output.
ExitStatus ListPresetNames(const std::filesystem::path& folder) {
    const PresetKeys keys = ListPresetKeys(folder);
    const PresetListing& listing = keys.listing;
    if (listing.state == PresetFolderState::Unreadable) {
        WriteText(stderr, "glimmerward-check: the presets folder " + PathText(folder) +
                              " cannot be read, so no preset can be listed: check that you may open that folder\n");
        return ExitStatus::NoSettingsFile;
    }
    for (const std::vector<std::string>& clash : listing.clashes) {
        WriteText(stderr, "glimmerward-check: the presets " + QuotedList(clash) +
                              " differ only in case, which Windows does not tell apart: rename one of their files in " +
                              PathText(folder) + " (until then, give their names exactly as listed)\n");
    }
    const std::vector<int> claimedTwice = KeyNumbersClaimedTwice(keys);
    for (const int number : claimedTwice) {
        const std::vector<std::string>& carriers = keys.carrying(number);
        const bool two = carriers.size() == 2;
        WriteText(stderr, "glimmerward-check: the presets " + QuotedList(carriers) + (two ? " both" : " all") + " carry key " +
                              std::to_string(number) + ", so that key applies " + (two ? "neither" : "none of them") +
                              ": give " + (two ? "one of them" : "all but one") + " another number on the settings page, or "
                              "remove the line \"" + KeyNumberLine(number) + "\" from " + (two ? "its file" : "their files") + "\n");
    }
    PrintPresetLines(keys);
    if (listing.names.empty()) {
        WriteText(stderr, "no presets in " + PathText(folder) + " yet: --save-preset NAME saves the current settings as one\n");
    }
    return listing.clashes.empty() && claimedTwice.empty() ? ExitStatus::NothingWrong : ExitStatus::Warnings;
}

}  // namespace

std::variant<PresetChange, ExitStatus> RunPresetCommand(const PresetCommand& command, const std::filesystem::path& subject,
                                                        bool gameFolder) {
    const std::filesystem::path settings = SettingsFileOf(subject, gameFolder);
    switch (command.action) {
        case PresetAction::List: return ListPresetNames(PresetFolder(settings));
        case PresetAction::Save: {
            const PresetOutcome outcome = SavePreset(settings, command.name, command.replace);
            for (const std::string& done : outcome.done) WriteText(stdout, done + "\n");
            if (outcome.keyNumber) WriteText(stdout, "its key number is " + std::to_string(*outcome.keyNumber) + "\n");
            if (outcome.status != WriteStatus::Written) {
                std::vector<std::string> problems = ProblemLines(EnglishWords(), outcome.file, outcome.problems);
                if (outcome.exists) problems.push_back("give --replace to save over it, or choose another name");
                Refuse(problems, "no preset was saved");
                return ExitStatusOf(outcome.status);
            }
            if (const std::string unread = gameFolder ? PluginPassesOver(subject) : std::string(); !unread.empty()) {
                WriteText(stdout, unread + "\n");
            }
            return ExitStatus::NothingWrong;
        }
        case PresetAction::Export: {
            const PresetValues read = command.name.empty() ? ReadSettingsValues(settings) : ReadPreset(settings, command.name);
            if (!read.values) return Refused(read, "nothing was exported");
            const std::string text = PresetText(*read.values, read.name);
            WriteText(stdout, text);
            return ExitStatus::NothingWrong;
        }
        case PresetAction::Apply: {
            // A settings file that cannot be read is told as such, not as one that cannot be
            // written. Only opened here: the writer reads and parses it, once.
            if (const ReadableFile seen(settings); seen.kind() == FileKind::Unreadable) {
                Refuse({FileProblemText(EnglishWords(), seen.problem())}, "nothing was changed");
                return ExitStatus::NoSettingsFile;
            }
            const PresetValues read = ReadPreset(settings, command.name);
            if (!read.values) return Refused(read, "nothing was changed");
            WriteText(stdout, "applying preset \"" + read.name + "\"\n");
            return PresetChange{*read.values, {ChangeSource::Preset, read.name}};
        }
        case PresetAction::Import: {
            std::string problem;
            const std::optional<std::string> text = ReadShared(command.source, problem);
            if (!text) return Refuse({problem}, "nothing was changed");
            PresetValues read = ReadDeliveredText(*text, SharedProblems::Refuse);
            const std::string repaired = ShareRepairLine(read.repairs);
            if (!read.values) {
                if (!repaired.empty()) read.problems.push_back(repaired);
                return Refused(read, "nothing was changed");
            }
            if (!repaired.empty()) WriteText(stdout, repaired + "\n");
            WriteText(stdout, "applying the shared settings\n");
            return PresetChange{*read.values, {ChangeSource::Import, {}}};
        }
        case PresetAction::None: break;
    }
    return ExitStatus::UsageError;
}
