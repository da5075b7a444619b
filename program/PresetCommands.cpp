/*
 * Carries out the command line's preset commands against one settings file, which SettingsFileOf
 * resolves from a game folder or takes as given. RunPresetCommand switches on the action. Listing,
 * saving and exporting print their output and end with an exit status. Applying and importing only
 * read and check the values, announce them and return a PresetChange; the caller writes that
 * change. Every refusal goes to the error output, one problem per line prefixed with the program's
 * name, then a closing line such as "nothing was changed".
 */
#include "program/PresetCommands.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basis/FileRead.h"
#include "basis/Text.h"
#include "files/FileSystem.h"
#include "checker/Report.h"
#include "presets/Presets.h"
#include "presets/SharedText.h"
#include "program/GameFolder.h"
#include "program/GameFolderReport.h"
#include "words/ReportWords.h"
#include "words/PresetWords.h"
#include "words/FileWords.h"
#include "words/ShareRepairWords.h"

// For a game folder, DescribeBuilds fills a report that is thrown away; only its result is used to
// pick the file to change. When that gives an empty path, the candidate chosen by
// SearchSettingsFile is used instead.
std::filesystem::path SettingsFileOf(const std::filesystem::path& subject, bool gameFolder) {
    if (!gameFolder) return subject;
    Report unused;
    const FileToChange file = SettingsFileToChange(subject, DescribeBuilds(subject, unused));
    return file.path.empty() ? SearchSettingsFile(subject).chosen : file.path;
}

namespace {

// Each line of a refusal on the error output, the program's name first.
void Complain(const std::string& line) { WriteText(stderr, "glimmerward-check: " + line + "\n"); }

// Always returns UsageError. Callers that need another status, such as Refused and the save
// branch, ignore this result and return their own.
ExitStatus Refuse(const std::vector<std::string>& problems, const std::string& ending) {
    for (const std::string& problem : problems) Complain(problem);
    Complain(ending);
    return ExitStatus::UsageError;
}

// Adds the hint to see the list when the named preset is missing. The exit status comes from the
// read's own status rather than UsageError.
ExitStatus Refused(const Words& words, const PresetValues& read, Msg ending) {
    std::vector<std::string> problems = PresetProblemLines(words, read.problems);
    if (read.missing) problems.push_back(words(Msg::PresetsSeeList));
    Refuse(problems, words(ending));
    return ExitStatusOf(read.status);
}

// The shared text of FILE, or of standard input for "-": read no further than a text can be
// taken, and as bytes, so that a UTF-16 text or a Ctrl-Z in it is seen for what it is.
std::optional<std::string> ReadShared(const Words& words, const std::string& source, std::string& problem) {
    // The file is read whole up to LargestSettingsFile. The three checks run in order and a later
    // one overwrites the problem, so the not-a-file wording wins over the file's own problem text.
    if (source != "-") {
        const std::filesystem::path path = PathFromText(source);
        const FileRead file = ReadWholeFile(path, LargestSettingsFile);
        if (!file.exists) problem = words(Msg::PresetsNoSharedFile, {{"file", PathText(path)}});
        if (file.exists && file.problem) problem = FileProblemText(words, file.problem);
        if (file.notAFile) problem = words(Msg::PresetsSharedNotAFile, {{"file", source}});
        if (!problem.empty()) return std::nullopt;
        return file.bytes;
    }
    // Standard input has no error case here: both end of input and a read error make fread return
    // 0 and end the loop. An empty input gives an empty text, not nullopt.
    ReadInputAsBytes();
    std::string text;
    char buffer[4096];
    // The loop checks the limit before each read, so it stops only once the text is longer than
    // LargestShareText. It can overshoot by up to one buffer, 4096 bytes, which leaves the reader
    // a text that is visibly too long.
    while (text.size() <= LargestShareText) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        if (got == 0) break;
        text.append(buffer, got);
    }
    return text;
}

// One line a preset: its name, and in a column after the longest name its key number, if any.
void PrintPresetLines(const Words& words, const PresetKeys& keys) {
    // Widths are counted in bytes, not console columns. Each key is padded to two spaces past the
    // longest name. For example, with "Day" and "Night look" (10 bytes), "Day" gets 10 - 3 + 2 = 9
    // spaces. Names without a number get nothing after them. numbers is indexed like names.
    std::size_t width = 0;
    for (const std::string& name : keys.listing.names) width = std::max(width, name.size());
    for (std::size_t i = 0; i < keys.listing.names.size(); ++i) {
        const std::string& name = keys.listing.names[i];
        const std::optional<int> number = keys.numbers[i];
        const std::string key = number ? std::string(width - name.size() + 2, ' ') + words(Msg::PresetsListedKey, {{"key", *number}}) : "";
        WriteText(stdout, name + key + "\n");
    }
}

// Two presets "both" carry a key and it applies "neither"; more "all", and "none of them".
std::string ClaimedTwiceText(const Words& words, int number, const std::vector<std::string>& carriers) {
    // Exactly two carriers choose the "two" wording; any other count chooses the "several" one.
    return words(carriers.size() == 2 ? Msg::PresetsKeyClaimedByTwo : Msg::PresetsKeyClaimedBySeveral,
                 {{"presets", QuotedListText(words, carriers)}, {"key", number}, {"line", KeyNumberLine(number)}});
}

// Prints the presets in `folder`, one a line with its key number; problems first, on the error output.
ExitStatus ListPresetNames(const Words& words, const std::filesystem::path& folder) {
    // An unreadable folder stops here with NoSettingsFile and lists nothing. Name clashes and key
    // numbers claimed twice go to the error output before the list. The list itself goes to
    // standard output.
    const PresetKeys keys = ListPresetKeys(folder);
    const PresetListing& listing = keys.listing;
    const std::string folderText = PathText(folder);
    if (listing.state == PresetFolderState::Unreadable) {
        Complain(words(Msg::PresetsFolderUnreadable, {{"folder", folderText}}));
        return ExitStatus::NoSettingsFile;
    }
    for (const std::vector<std::string>& clash : listing.clashes) {
        Complain(words(Msg::PresetsClash, {{"presets", QuotedListText(words, clash)}, {"folder", folderText}}));
    }
    const std::vector<int> claimedTwice = KeyNumbersClaimedTwice(keys);
    for (const int number : claimedTwice) Complain(ClaimedTwiceText(words, number, keys.carrying(number)));
    PrintPresetLines(words, keys);
    // An empty folder is reported on the error output but still ends with NothingWrong, since it
    // has no clashes.
    if (listing.names.empty()) WriteText(stderr, words(Msg::PresetsNoneYet, {{"folder", folderText}}) + "\n");
    return listing.clashes.empty() && claimedTwice.empty() ? ExitStatus::NothingWrong : ExitStatus::Warnings;
}

}  // namespace

std::variant<PresetChange, ExitStatus> RunPresetCommand(const Words& words, const PresetCommand& command,
                                                        const std::filesystem::path& subject, bool gameFolder) {
    // Resolved once before the switch, so every action works on the same file. Listing uses the
    // preset folder beside it.
    const std::filesystem::path settings = SettingsFileOf(subject, gameFolder);
    switch (command.action) {
        case PresetAction::List: return ListPresetNames(words, PresetFolder(settings));
        case PresetAction::Save: {
            const PresetOutcome outcome = SavePreset(settings, command.name, command.replace);
            // The done line and the key number are printed before the status is checked, whatever
            // the outcome.
            if (outcome.done) WriteText(stdout, PresetDoneText(words, *outcome.done) + "\n");
            if (outcome.keyNumber) WriteText(stdout, words(Msg::PresetsKeyNumber, {{"key", *outcome.keyNumber}}) + "\n");
            if (outcome.status != WriteStatus::Written) {
                std::vector<std::string> problems = PresetProblemLines(words, outcome.problems);
                // When a preset of that name exists, the refusal adds the hint to give --replace.
                // The status comes from the write status, not UsageError.
                if (outcome.exists) problems.push_back(words(Msg::PresetsGiveReplace));
                Refuse(problems, words(Msg::PresetsNoneSaved));
                return ExitStatusOf(outcome.status);
            }
            // Only for a game folder. When a settings file is given directly, there is no plug-in
            // check to report.
            if (const std::string unread = gameFolder ? PluginPassesOver(words, subject) : std::string(); !unread.empty()) {
                WriteText(stdout, unread + "\n");
            }
            return ExitStatus::NothingWrong;
        }
        case PresetAction::Export: {
            // An empty name exports the current settings file rather than a preset. PresetText is
            // written as is, with no newline added.
            const PresetValues read = command.name.empty() ? ReadSettingsValues(settings) : ReadPreset(settings, command.name);
            if (!read.values) return Refused(words, read, Msg::PresetsNoneExported);
            const std::string text = PresetText(*read.values, read.name);
            WriteText(stdout, text);
            return ExitStatus::NothingWrong;
        }
        case PresetAction::Apply: {
            // A settings file that cannot be read is told as such, not as one that cannot be
            // written. Only opened here: the writer reads and parses it, once.
            if (const ReadableFile seen(settings); seen.kind() == FileKind::Unreadable) {
                Refuse({FileProblemText(words, seen.problem())}, words(Msg::PresetsNothingChanged));
                return ExitStatus::NoSettingsFile;
            }
            // Nothing is written here: the values go back to the caller with the preset's name as
            // their origin.
            const PresetValues read = ReadPreset(settings, command.name);
            if (!read.values) return Refused(words, read, Msg::PresetsNothingChanged);
            WriteText(stdout, words(Msg::PresetsApplying, {{"name", read.name}}) + "\n");
            return PresetChange{*read.values, {ChangeSource::Preset, read.name}};
        }
        case PresetAction::Import: {
            std::string problem;
            const std::optional<std::string> text = ReadShared(words, command.source, problem);
            // A file that cannot be read ends with Refuse's UsageError, converted into the
            // variant.
            if (!text) return Refuse({problem}, words(Msg::PresetsNothingChanged));
            PresetValues read = ReadDeliveredText(*text, SharedProblems::Refuse);
            const std::string repaired = ShareRepairLine(words, read.repairs);
            if (!read.values) {
                // What was repaired is told before why the text is refused.
                if (!repaired.empty()) WriteText(stderr, "glimmerward-check: " + repaired + "\n");
                return Refused(words, read, Msg::PresetsNothingChanged);
            }
            // On success the repair line goes to standard output without the program prefix. On
            // refusal it goes to the error output with the prefix.
            if (!repaired.empty()) WriteText(stdout, repaired + "\n");
            WriteText(stdout, words(Msg::PresetsApplyingShared) + "\n");
            // An import carries no name in its origin.
            return PresetChange{*read.values, {ChangeSource::Import, {}}};
        }
        case PresetAction::None: break;
    }
    // Reached only for PresetAction::None, which breaks out of the switch.
    return ExitStatus::UsageError;
}
