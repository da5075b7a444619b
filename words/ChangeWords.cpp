/*
 * Turns the settings writer's results into the player's sentences: what a written change did, why
 * a change was refused, what to do next, why the history folder cannot be used, where a change
 * came from and what it changed. Each function picks a Msg for the case and fills its placeholders
 * through Words, so the wording lives in the catalogs. File and value problems are handed on to
 * FileWords, and every path goes in through PathText.
 */
#include "words/ChangeWords.h"

#include "files/FileSystem.h"
#include "src/settings/PickupSettings.h"
#include "words/FileWords.h"

// The value goes in as the writer gave it, so a colour entry's five fields come out as they stand
// in delta.after.
std::string SettingAfterText(const SettingDelta& delta) {
    return std::string(PickupSettings[delta.setting].key) + " = " + delta.after;
}

// The lines come in a fixed order: the backup, then the file made along with its defaults file,
// then one line per setting in the order of outcome.changes.
std::vector<std::string> ChangeLines(const Words& words, const WriteOutcome& outcome, const std::filesystem::path& path,
                                     const std::filesystem::path& defaults) {
    const std::string file = PathText(path);
    if (!outcome.written) return {words(Msg::ChangeNothing, {{"file", file}})};
    std::vector<std::string> lines;
    if (!outcome.backup.empty()) lines.push_back(words(Msg::ChangeBackup, {{"backup", PathText(outcome.backup)}}));
    if (outcome.made) lines.push_back(words(Msg::ChangeMade, {{"file", file}, {"defaults", PathText(defaults)}}));
    for (const SettingDelta& delta : outcome.changes) {
        lines.push_back(words(Msg::ChangeSet, {{"key", PickupSettings[delta.setting].key}, {"value", delta.after}}));
    }
    // A write that made no file and changed no setting still rewrote the file, so a written
    // outcome never yields an empty list.
    if (outcome.changes.empty() && !outcome.made) lines.push_back(words(Msg::ChangeRewritten, {{"file", file}}));
    return lines;
}

namespace {

// The message of a problem that needs no more than its kind, the file and the problem's own fields.
Msg WriteMessage(const WriteProblem& problem) {
    // The kinds that need more than the fields below are caught by WriteProblemText before it
    // calls here; the value after the switch serves them and any value outside the enum.
    switch (problem.kind) {
        case WriteProblemKind::ExistsNow: return Msg::WriteExistsNow;
        case WriteProblemKind::LinkToMissing: return Msg::WriteLinkToMissing;
        case WriteProblemKind::NoSettingsFile: return Msg::WriteNoSettingsFile;
        case WriteProblemKind::NoVersion: return Msg::WriteNoVersion;
        case WriteProblemKind::DefaultsUnreadable: return Msg::WriteDefaultsUnreadable;
        // The same kind gets a separate message when the file is UTF-16 text.
        case WriteProblemKind::NotText: return problem.utf16 ? Msg::WriteUtf16 : Msg::WriteNotText;
        case WriteProblemKind::VersionNotText: return problem.utf16 ? Msg::WriteVersionUtf16 : Msg::WriteVersionNotText;
        case WriteProblemKind::StaleVersion: return Msg::WriteStaleVersion;
        case WriteProblemKind::UnknownKey: return Msg::WriteUnknownKey;
        case WriteProblemKind::ReadOnly: return Msg::FileReadOnly;
        case WriteProblemKind::VersionNotKept: return Msg::WriteVersionNotKept;
        case WriteProblemKind::VersionDamaged: return Msg::WriteVersionDamaged;
        case WriteProblemKind::FileProblem:
        case WriteProblemKind::NoTurn:
        case WriteProblemKind::NotReplaced:
        case WriteProblemKind::BadValue:
        case WriteProblemKind::EditNotExact: break;
    }
    return Msg::WriteNoSettingsFile;
}

}  // namespace

// Five kinds get their own text: the file-level ones through FileProblemText on problem.file, a
// bad value with its key and the value's reason nested inside, and an inexact edit split by
// whether the setting exists at all.
std::string WriteProblemText(const Words& words, const WriteProblem& problem, const std::filesystem::path& path) {
    switch (problem.kind) {
        case WriteProblemKind::FileProblem:
        case WriteProblemKind::NoTurn:
        case WriteProblemKind::NotReplaced: return FileProblemText(words, problem.file);
        case WriteProblemKind::BadValue:
            return words(Msg::WriteBadValue, {{"key", problem.key}, {"reason", ValueProblemText(words, problem.value)}});
        case WriteProblemKind::EditNotExact:
            return words(problem.edit == EditProblem::NoSuchSetting ? Msg::EditNoSuchSetting : Msg::EditNotExact);
        default: break;
    }
    // Every placeholder any of the remaining messages may name is passed, and each translation
    // uses the ones it names; problem.other fills both target and defaults, and problem.expected
    // fills both expected and version.
    return words(WriteMessage(problem), {{"file", PathText(path)},
                                         {"target", PathText(problem.other)},
                                         {"defaults", PathText(problem.other)},
                                         {"expected", problem.expected},
                                         {"found", problem.found},
                                         {"version", problem.expected},
                                         {"key", problem.key}});
}

std::vector<std::string> WriteProblemLines(const Words& words, const std::vector<WriteProblem>& problems,
                                           const std::filesystem::path& path) {
    std::vector<std::string> lines;
    for (const WriteProblem& problem : problems) lines.push_back(WriteProblemText(words, problem, path));
    return lines;
}

// Only NotWritten gets advice by obstacle; NoFile has its own, and any other status gives the
// empty string, which means there is nothing more to say.
std::string WriteAdvice(const Words& words, WriteStatus status, WriteObstacle obstacle, const std::filesystem::path& path) {
    if (status == WriteStatus::NoFile) return words(Msg::WriteAdviceNoFile);
    if (status != WriteStatus::NotWritten) return {};
    switch (obstacle) {
        // The one read-only advice, wherever a file marked so is met.
        case WriteObstacle::ReadOnly: return words(Msg::FileReadOnly, {{"file", PathText(path)}});
        case WriteObstacle::InUse: return words(Msg::WriteAdviceInUse);
        case WriteObstacle::AnotherWriter: return words(Msg::WriteAdviceAnotherWriter);
        case WriteObstacle::LockNotOurs: return words(Msg::WriteAdviceLockNotOurs);
        case WriteObstacle::FolderNotWritable: return words(Msg::WriteAdviceFolderNotWritable);
        // With no known obstacle, the advice is to try again.
        case WriteObstacle::None:
        case WriteObstacle::Other: break;
    }
    return words(Msg::WriteAdviceAgain);
}

namespace {

// Kept has no message because HistoryProblemText returns before asking; Failed and any state
// outside the enum give HistoryFailed.
Msg HistoryMessage(HistoryState state) {
    switch (state) {
        case HistoryState::Kept:
        case HistoryState::Failed: break;
        case HistoryState::FolderIsLink: return Msg::HistoryFolderLink;
        case HistoryState::NotAFolder: return Msg::HistoryNotAFolder;
        case HistoryState::NotOwners: return Msg::HistoryNotOwners;
        case HistoryState::NotWritable: return Msg::HistoryNotWritable;
        case HistoryState::DiskFull: return Msg::HistoryDiskFull;
    }
    return Msg::HistoryFailed;
}

}  // namespace

std::string HistoryProblemText(const Words& words, HistoryState state, const std::filesystem::path& folder,
                               HistoryConsequence consequence) {
    if (state == HistoryState::Kept) return {};
    // The consequence is a message of its own, put into the problem's text as {consequence} so
    // that each translation places it.
    const Msg follows = consequence == HistoryConsequence::CannotShow ? Msg::HistoryCannotShow : Msg::HistoryNotKept;
    return words(HistoryMessage(state), {{"folder", PathText(folder)}, {"consequence", words(follows)}});
}

std::string SourceText(const Words& words, const ChangeOrigin& origin) {
    switch (origin.source) {
        case ChangeSource::Page: return words(Msg::SourcePage);
        case ChangeSource::CommandLine: return words(Msg::SourceCommandLine);
        case ChangeSource::Preset: return words(Msg::SourcePreset, {{"preset", origin.preset}});
        case ChangeSource::Import: return words(Msg::SourceImport);
        case ChangeSource::Restore: return words(Msg::SourceRestore);
        case ChangeSource::Key:
            // A change by key names its preset only when it came with one.
            return origin.preset.empty() ? words(Msg::SourceKey) : words(Msg::SourceKeyPreset, {{"preset", origin.preset}});
        case ChangeSource::Outside: break;
    }
    return words(Msg::SourceOutside);
}

// Joins one HistoryDelta per change with ", ": two changes give "A, B", where each part is a key,
// its before and its after, ordered as the catalog puts them.
std::string DeltasText(const Words& words, const std::vector<SettingDelta>& changes) {
    if (changes.empty()) return words(Msg::HistoryNoChange);
    std::string text;
    for (const SettingDelta& delta : changes) {
        if (!text.empty()) text += ", ";
        text += words(Msg::HistoryDelta,
                      {{"key", PickupSettings[delta.setting].key}, {"before", delta.before}, {"after", delta.after}});
    }
    return text;
}
