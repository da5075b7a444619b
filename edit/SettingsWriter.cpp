#include "edit/SettingsWriter.h"

#include <algorithm>

#include "edit/FileReplace.h"
#include "edit/SettingsEdit.h"
#include "basis/TextRule.h"
#include "basis/ValueText.h"
#include "src/settings/PickupSettings.h"

namespace {

// Whether the plug-in would read `bytes` as text at all; the problem when not.
// The checker warns about exactly the files refused here: both judge by the one rule.
std::optional<WriteProblem> NotText(const std::string& bytes, WriteProblemKind kind) {
    switch (JudgeText(bytes)) {
        case TextVerdict::Utf16: return WriteProblem{.kind = kind, .utf16 = true};
        case TextVerdict::Binary: return WriteProblem{.kind = kind};
        case TextVerdict::Text: break;
    }
    return std::nullopt;
}

// The text that `value` stands as in the file for setting `index`, or why it cannot.
ValueProblem ValueTextFor(std::size_t index, std::string_view value, const PickupValues& current, std::string& text) {
    if (index < FloatSettingCount) {
        const ValueParse<float> parsed = ParseFloatValue(value, SettingKind::Float);
        if (!parsed.value) return parsed.problem;
        text = ShortestDecimal(*parsed.value, SettingKind::Float);
    } else {
        const ValueParse<PickupColorEntry> parsed = ParseColorValue(value, current.colors[index - FloatSettingCount]);
        if (!parsed.value) return parsed.problem;
        text = ColorValueText(*parsed.value);
    }
    return {};
}

std::string DefaultText(std::size_t index) {
    const PickupSetting& setting = PickupSettings[index];
    if (setting.kind == SettingKind::Float) return ShortestDecimal(setting.defaultValue, SettingKind::Float);
    return ColorValueText({setting.defaultChannels, setting.defaultValue});
}

WriteOutcome Refused(WriteOutcome outcome, WriteStatus status, WriteProblem problem,
                     WriteObstacle obstacle = WriteObstacle::None) {
    outcome.status = status;
    outcome.problems.push_back(std::move(problem));
    outcome.obstacle = obstacle;
    return outcome;
}

// The backup beside the settings file: the version before the last change.
std::filesystem::path Backup(const std::filesystem::path& target) {
    std::filesystem::path backup = target;
    return backup += ".bak";
}

}  // namespace

namespace {

// The file as it is under the writers' turn, read once: its bytes, or the defaults' where it is
// yet to be made.
struct Current {
    FileRead file;       // the settings file itself
    std::string start;   // the text the new version is made from
};

// Reads the file under the turn and checks that the write may go on; none, with the outcome
// saying why, where it may not.
std::optional<Current> ReadUnderTurn(const std::filesystem::path& path, const std::filesystem::path& target,
                                     const std::filesystem::path& defaults, const SettingsWrite& write, WriteOutcome& outcome) {
    Current current{ReadWholeFile(target, LargestSettingsFile), {}};
    FileRead& file = current.file;
    if (file.exists && !file.problem) {
        outcome.seen = FileSeen::Read;
        outcome.bytes = file.bytes;
        outcome.version = SettingsVersion(file.bytes);
    } else if (!file.exists && !file.folder && !file.notAFile) {
        outcome.seen = FileSeen::Missing;
    }
    // A caller that saw no file hears first that there is something now.
    if (write.expectNoFile && (file.exists || file.folder || file.notAFile)) {
        outcome = Refused(std::move(outcome), WriteStatus::NotExpectedVersion,
                          file.exists && !file.problem ? WriteProblem{.kind = WriteProblemKind::ExistsNow}
                                                       : WriteProblem{.file = file.problem});
        return std::nullopt;
    }
    const auto refuse = [&outcome](WriteStatus status, WriteProblem problem, WriteObstacle obstacle = WriteObstacle::None) {
        outcome = Refused(std::move(outcome), status, std::move(problem), obstacle);
        return std::nullopt;
    };
    if (file.folder || file.notAFile || file.tooLarge) return refuse(WriteStatus::BadInput, {.file = file.problem});
    if (file.problem) return refuse(WriteStatus::NotWritten, {.file = file.problem}, WriteObstacle::InUse);
    if (!file.exists) {
        if (target != path) {
            return refuse(WriteStatus::NoFile, {.kind = WriteProblemKind::LinkToMissing, .other = target});
        }
        if (defaults.empty()) return refuse(WriteStatus::NoFile, {.kind = WriteProblemKind::NoSettingsFile});
        if (!write.expect.empty()) {
            return refuse(WriteStatus::NotExpectedVersion, {.kind = WriteProblemKind::NoVersion, .expected = write.expect});
        }
        if (!write.text) {
            FileRead start = ReadWholeFile(defaults, LargestSettingsFile);
            if (!start.exists || start.problem) {
                return refuse(WriteStatus::NoFile, {.kind = WriteProblemKind::DefaultsUnreadable, .other = defaults});
            }
            current.start = std::move(start.bytes);
        }
    } else {
        current.start = file.bytes;
    }
    if (std::optional<WriteProblem> notText = NotText(current.start, WriteProblemKind::NotText)) {
        return refuse(WriteStatus::BadInput, std::move(*notText));
    }
    if (!write.expect.empty() && write.expect != outcome.version) {
        return refuse(WriteStatus::NotExpectedVersion,
                      {.kind = WriteProblemKind::StaleVersion, .expected = write.expect, .found = outcome.version});
    }
    return current;
}

// The new version's text: the changes the write asks for, made in `start`. Pure.
struct Plan {
    std::string text;
    std::vector<WriteProblem> problems;  // the write's own faults: nothing is written
    EditProblem editProblem = EditProblem::None;  // the edit could not be made exactly
};

Plan PlanChange(const std::string& start, const PickupReading& current, const SettingsWrite& write) {
    Plan plan;
    if (write.text) {
        if (std::optional<WriteProblem> notText = NotText(*write.text, WriteProblemKind::VersionNotText)) {
            plan.problems.push_back(std::move(*notText));
        }
        plan.text = *write.text;
        return plan;
    }
    std::vector<SettingChange> changes;
    if (write.values) {
        for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
            if (!SameSettingValue(i, current.values, *write.values)) changes.push_back({i, SettingValueText(i, *write.values)});
        }
    }
    for (const SettingSet& set : write.sets) {
        const auto index = FindPickupSetting(set.key);
        if (!index) {
            plan.problems.push_back({.kind = WriteProblemKind::UnknownKey, .key = set.key});
            continue;
        }
        std::string text;
        if (ValueProblem problem = ValueTextFor(*index, set.value, current.values, text)) {
            plan.problems.push_back({.kind = WriteProblemKind::BadValue, .key = set.key, .value = std::move(problem)});
            continue;
        }
        changes.push_back({*index, text});
    }
    for (const std::string& key : write.resets) {
        const auto index = FindPickupSetting(key);
        if (!index) {
            plan.problems.push_back({.kind = WriteProblemKind::UnknownKey, .key = key});
        } else if (current.origins[*index].line != 0) {
            changes.push_back({*index, DefaultText(*index)});  // a setting without a line has its default already
        }
    }
    if (!plan.problems.empty()) return plan;
    EditResult edited = EditSettingsText(start, current, changes);
    plan.editProblem = edited.problem;
    plan.text = std::move(edited.text);
    return plan;
}

// Keeps the version that is replaced: as the backup beside the file, and with the new one in
// the history. A history that cannot be kept stops nothing; a backup that cannot be made does.
bool KeepOldVersion(const std::filesystem::path& target, const FileRead& file, const std::string& text, HistoryRecord& history,
                    WriteOutcome& outcome) {
    if (file.exists) {
        // The version before keeps its own file, which the new one replaces: the backup is that
        // file under a second name (a copy where the file system has none), readable by whoever
        // may read the settings file, and by no one else.
        const ReplaceResult backup = KeepInPlaceOf(target, Backup(target));
        outcome.retries += backup.retries;
        if (!backup.replaced) {
            outcome = Refused(std::move(outcome), WriteStatus::NotWritten,
                              {.kind = WriteProblemKind::NotReplaced, .file = backup.problem}, backup.obstacle);
            return false;
        }
    }
    outcome.history = history.keep(file.exists ? std::optional<std::string>(file.bytes) : std::nullopt, text);
    return true;
}

}  // namespace

WriteOutcome WriteSettings(const std::filesystem::path& path, const std::filesystem::path& defaults, const SettingsWrite& write,
                           TurnWait wait) {
    WriteOutcome outcome;
    FileProblem circle;
    const std::filesystem::path target = LinkTarget(path, circle);  // a link is written where it leads, and stays a link
    if (target.empty()) return Refused(outcome, WriteStatus::BadInput, {.file = circle});
    std::error_code error;
    // A folder, a device or a pipe is refused before anything is made beside it; the file is
    // only looked at here, and opened once, under the turn.
    const PathLook seen = LookAtPath(target);
    if (seen.kind == FileKind::Folder || seen.kind == FileKind::NotAFile) {
        const FileProblemKind kind = seen.kind == FileKind::Folder ? FileProblemKind::Folder : FileProblemKind::NotAFile;
        return Refused(outcome, write.expectNoFile ? WriteStatus::NotExpectedVersion : WriteStatus::BadInput,
                       {.file = {.kind = kind, .path = target}});
    }
    // A file yet to be made is the folder owner's, where a run as root makes it in a player's
    // folder; the lock is the settings file's owner's.
    const FileTraits newFile = NewFileTraits(std::filesystem::absolute(target, error).parent_path());
    const WriterTurn turn(target, wait, seen.kind == FileKind::File ? seen.traits : newFile);
    if (!turn.locked()) {
        return Refused(outcome, WriteStatus::NotWritten, {.kind = WriteProblemKind::NoTurn, .file = turn.problem()},
                       turn.obstacle());
    }
    RemoveDeadTemporaries(target, ".bak");  // and a run stopped while it replaced the backup

    std::optional<Current> current = ReadUnderTurn(path, target, defaults, write, outcome);
    if (!current) return outcome;
    const FileRead& file = current->file;
    SettingsWrite restore;
    if (!write.restore.empty()) {
        KeptVersion kept = FindKeptVersion(target, write.restore);
        if (kept.lookup != VersionLookup::Found) {
            return Refused(outcome, WriteStatus::BadInput,
                           {.kind = kept.lookup == VersionLookup::Damaged ? WriteProblemKind::VersionDamaged
                                                                          : WriteProblemKind::VersionNotKept,
                            .expected = write.restore});
        }
        restore.text = std::move(kept.bytes);
    }
    const PickupReading before = ReadPickupSettings(TextSource(current->start));
    Plan plan = PlanChange(current->start, before, write.restore.empty() ? write : restore);
    if (!plan.problems.empty()) {
        outcome.status = WriteStatus::BadInput;
        outcome.problems = std::move(plan.problems);
        return outcome;
    }
    if (plan.editProblem != EditProblem::None) {
        return Refused(outcome, WriteStatus::NotWritten, {.kind = WriteProblemKind::EditNotExact, .edit = plan.editProblem},
                       WriteObstacle::Other);
    }
    if (file.exists && plan.text == file.bytes) return outcome;  // nothing to change
    if (IsReadOnly(target)) {
        return Refused(outcome, WriteStatus::NotWritten, {.kind = WriteProblemKind::ReadOnly}, WriteObstacle::ReadOnly);
    }

    const FileTraits& traits = file.exists ? file.traits : newFile;
    HistoryRecord history(std::filesystem::absolute(target, error), traits);
    outcome.historyFolder = HistoryFolderOf(std::filesystem::absolute(target, error));
    if (!KeepOldVersion(target, file, plan.text, history, outcome)) return outcome;
    const ReplaceResult replaced = ReplaceFileContents(target, plan.text, traits);
    outcome.retries += replaced.retries;
    if (!replaced.replaced) {
        return Refused(outcome, WriteStatus::NotWritten, {.kind = WriteProblemKind::NotReplaced, .file = replaced.problem},
                       replaced.obstacle);
    }
    // Said only once it is so: a refused write made nothing.
    outcome.written = true;
    outcome.made = !file.exists;
    if (file.exists) outcome.backup = Backup(target);
    outcome.changes = SettingDeltas(before.values, ValuesOfText(plan.text));
    if (outcome.history == HistoryState::Kept) {
        outcome.history = history.journal(write.origin, outcome.changes, HistoryClock::now());
    }
    outcome.version = SettingsVersion(plan.text);
    outcome.seen = FileSeen::Read;
    outcome.bytes = std::move(plan.text);
    return outcome;
}

HistoryState KeepOutsideChange(const std::filesystem::path& path) {
    const std::filesystem::path target = SettingsTarget(path);
    if (!PathExists(HistoryFolderOf(target))) return HistoryState::Kept;
    const PathLook seen = LookAtPath(target);
    if (seen.kind != FileKind::File) return HistoryState::Kept;
    const WriterTurn turn(target, TurnWait::AnswerAtOnce, seen.traits);
    if (!turn.locked()) return HistoryState::Kept;
    const FileRead file = ReadWholeFile(target, LargestSettingsFile);
    if (!file.exists || file.problem) return HistoryState::Kept;
    std::error_code error;
    HistoryRecord history(std::filesystem::absolute(target, error), file.traits);
    return history.noteOutside(file.bytes, HistoryClock::now());
}
