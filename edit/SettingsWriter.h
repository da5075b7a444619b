// Changing settings in the settings file that the running game reads, safely: all the
// changes of one call form one new version, written once; the file is never seen half
// written, the version before is kept as a backup, and the program's own writers take turns.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "basis/ExitStatus.h"
#include "basis/FileProblem.h"
#include "basis/ValueText.h"
#include "edit/FileReplace.h"
#include "edit/SettingsEdit.h"
#include "edit/SettingsHistory.h"
#include "src/settings/PickupSettings.h"

// One setting's new value as the player gave it: a float as a decimal number, a colour entry
// as its five fields or "#RRGGBB".
struct SettingSet {
    std::string key;
    std::string value;
    bool operator==(const SettingSet&) const = default;
};

// What one call asks for.
struct SettingsWrite {
    std::vector<SettingSet> sets;
    std::vector<std::string> resets;  // "KEY": its default, written into its winning line
    std::string expect;               // the version the file must still be; empty for any
    bool expectNoFile = false;        // the file must not exist: the caller saw none
    // Every one of the 59 settings takes its value here, bit for bit, before `sets` and
    // `resets`: a setting that has it already keeps its text, any other gets the value's text
    // (SettingValueText) in its winning line, or a line at the end.
    std::optional<PickupValues> values = std::nullopt;
    // A whole version's bytes, written as they are in place of the file (a kept version going
    // back); nothing else of the write is taken with it.
    std::optional<std::string> text = std::nullopt;
    // A version kept in the history (all its digits, or enough of the first to tell it), whose
    // bytes are written as `text` is; looked up under the turn.
    std::string restore = {};
    ChangeOrigin origin = {};  // what the history records as the change's source
};

// Each outcome is the exit status the command line ends with for it.
enum class WriteStatus {
    Written = StatusCode(ExitStatus::NothingWrong),
    NoFile = StatusCode(ExitStatus::NoSettingsFile),                  // no settings file and none can be made, or one unreadable
    BadInput = StatusCode(ExitStatus::UsageError),                    // an unknown key, a bad value, a file that is no text
    NotWritten = StatusCode(ExitStatus::OutputNotWritten),            // read-only, another change being written, a protected folder
    NotExpectedVersion = StatusCode(ExitStatus::NotExpectedVersion),  // the file changed since the version given
};

constexpr ExitStatus ExitStatusOf(WriteStatus status) { return static_cast<ExitStatus>(status); }

// Why a write was refused, as data: the tools' edges make the words.
enum class WriteProblemKind {
    FileProblem,         // the file is no settings file to read, or cannot be read: `file` says which
    ExistsNow,           // the caller saw no file, and there is one now
    LinkToMissing,       // the settings file is a link to `other`, which does not exist
    NoSettingsFile,      // there is none, and no defaults to make one from
    NoVersion,           // a version was expected, and there is no file
    DefaultsUnreadable,  // there is none, and the defaults `other` cannot be read
    NotText,             // the file is saved as UTF-16 (`utf16`) or is no text at all
    VersionNotText,      // the version to write back is no text the plug-in reads
    StaleVersion,        // the file is no longer `expected` but `found`
    UnknownKey,          // `key` is no setting
    BadValue,            // `key`'s value is not taken: `value` says why
    EditNotExact,        // the edit could not be made exactly: `edit` says why
    ReadOnly,            // the file is marked read-only
    NoTurn,              // another writer, or a lock file not ours, stood in the way: `file`
    NotReplaced,         // the backup or the file could not be replaced: `file`
    VersionNotKept,      // `expected` is kept nowhere in the history
    VersionDamaged,      // the kept `expected` no longer gives that version
};

struct WriteProblem {
    WriteProblemKind kind = WriteProblemKind::FileProblem;
    std::string key = {};              // UnknownKey, BadValue
    std::string expected = {};         // versions
    std::string found = {};
    std::filesystem::path other = {};  // the link's target, the defaults
    bool utf16 = false;                // NotText, VersionNotText
    ValueProblem value = {};           // BadValue
    FileProblem file = {};             // FileProblem, NoTurn, NotReplaced: what the step that met it knew
    EditProblem edit = EditProblem::None;  // EditNotExact
    bool operator==(const WriteProblem&) const = default;
};

// How far the writer saw the settings file.
enum class FileSeen {
    NotRead,  // it refused before reading the file whole
    Missing,  // there was none, and it made none
    Read,     // its bytes are the file as the call left it
};

struct WriteOutcome {
    WriteStatus status = WriteStatus::Written;
    bool written = false;  // a new version was written; false also where there was nothing to change
    bool made = false;     // the file was made from the defaults given
    std::filesystem::path backup;  // where the version before was kept as the backup; empty for none
    // Each setting whose value the new version changed, before and after.
    std::vector<SettingDelta> changes;
    // Whether the version replaced (and the new one) went into the history, or why not. Kept
    // where nothing was written.
    HistoryState history = HistoryState::Kept;
    std::filesystem::path historyFolder;  // where the history is (or would be) kept
    std::vector<WriteProblem> problems;  // why nothing was written
    WriteObstacle obstacle = WriteObstacle::None;  // what kept a NotWritten file from being written
    std::string version;                // the file's version afterwards (as it was, when not written); empty for none
    int retries = 0;                    // how often a replacement step was tried again
    // The file as the call left it, so that a caller can show it without reading it again: the
    // bytes written, or those read when nothing was.
    FileSeen seen = FileSeen::NotRead;
    std::string bytes;
};

// Makes the changes in the file at `path`. When it does not exist yet it is made from
// `defaults` (the release's file with every default); an empty `defaults` refuses instead.
// A settings file that is a link is changed where the link leads, with its backup and the
// writers' lock beside it there; the new version keeps the old one's mode and owner (on
// Windows its attributes). Anything but a regular file is refused. `wait` says whether a
// writer of the same file that is busy is waited for (up to 10 seconds) or answered at once.
WriteOutcome WriteSettings(const std::filesystem::path& path, const std::filesystem::path& defaults, const SettingsWrite& write,
                           TurnWait wait = TurnWait::WaitForTurn);

// Keeps a change that another program made to the settings file at `path` where its history
// ends with another version: for the page, which sees the file change while it runs. Waits for
// no other writer (the next look tries again), and starts no history where there is none.
HistoryState KeepOutsideChange(const std::filesystem::path& path);
