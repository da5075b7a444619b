// Every version of a settings file that the tools replace, kept in a folder beside it, with a
// journal of the changes: when, from where, and each setting's value before and after. A
// player who liked the look of twenty minutes ago can see it there and go back to it.
//
// The folder holds each kept version once, as "<version>.ini", and "journal.jsonl", one JSON
// object a line. Everything that writes it runs under the writers' turn of the settings file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileSystem.h"
#include "src/settings/PickupSettings.h"

inline constexpr std::string_view HistoryFolderName = "Glimmerward-history";

// The history's bounds: the newest changes it keeps, and the bytes its folder stays under.
// A version larger than `largestVersion` is not kept, so that the version in use and the one
// before it always fit. The journal is pruned to `changes` lines once it holds `pruneAfter`
// more (writing it anew each time would cost every change as much as the change itself);
// listings show the newest `changes` only.
struct HistoryLimits {
    std::size_t changes = 200;
    std::uint64_t bytes = 20u << 20;
    std::uint64_t largestVersion = 8u << 20;
    std::size_t pruneAfter = 20;
};
inline constexpr HistoryLimits HistoryBounds{};

// Where a change came from.
enum class ChangeSource { Page, CommandLine, Preset, Import, Restore, Key, Outside };

// "page", "command line", "preset", "import", "restore", "key", "outside": the name the journal
// gives the source.
std::string_view ChangeSourceName(ChangeSource source);

struct ChangeOrigin {
    ChangeSource source = ChangeSource::CommandLine;
    std::string preset;  // the preset's name, for ChangeSource::Preset and a key that applied one
    bool operator==(const ChangeOrigin&) const = default;
};

// One setting's value before and after a change, each as the settings file holds it
// (SettingValueText).
struct SettingDelta {
    std::size_t setting = 0;  // its index in PickupSettings
    std::string before;
    std::string after;
    bool operator==(const SettingDelta&) const = default;
};

// The settings whose values differ between `before` and `after`, bit for bit, in their order.
std::vector<SettingDelta> SettingDeltas(const PickupValues& before, const PickupValues& after);

// The values that `bytes` give the plug-in.
PickupValues ValuesOfText(std::string_view bytes);

using HistoryClock = std::chrono::system_clock;

// One line of the journal.
struct HistoryEntry {
    std::int64_t time = 0;  // seconds since 1970-01-01, UTC
    ChangeOrigin origin;
    std::string before;  // the version replaced; empty where there was no file
    std::string after;   // the version written
    std::uint64_t beforeSize = 0;
    std::uint64_t afterSize = 0;
    std::vector<SettingDelta> changes;
    // The history folder's bytes once this line was written, as far as its writer knew: the
    // bound is checked in full only when this comes near it.
    std::uint64_t folderBytes = 0;
    bool operator==(const HistoryEntry&) const = default;
};

// The entry as its journal line, without the line end; and back. A line that is torn or no
// entry gives none.
std::string JournalLine(const HistoryEntry& entry);
std::optional<HistoryEntry> ParseJournalLine(std::string_view line);

// "2026-12-12T16:30:05Z".
std::string UtcTimeText(std::int64_t time);

// Whether, and why not, the history of a change was kept.
enum class HistoryState {
    Kept,
    FolderIsLink,   // the history folder is a link, which is never followed
    NotAFolder,     // something else has its name
    NotOwners,      // it belongs to another user than the folder it lies in
    NotWritable,    // its folder, or the history folder, may not be written to
    DiskFull,
    Failed,         // anything else
};

// The history folder of the settings file `target` (its links followed already).
std::filesystem::path HistoryFolderOf(const std::filesystem::path& target);

// The file that the settings file `path` is, once its links are followed: its history lies
// beside that one.
std::filesystem::path SettingsTarget(const std::filesystem::path& path);

// A kept version's state.
enum class KeptState {
    Kept,     // its bytes are there, whole
    Current,  // the settings file is this version now
    Damaged,  // its bytes no longer give its version: never restored
    Gone,     // not there: aged out, too large to keep, or removed by hand
};

struct HistoryListing {
    HistoryState state = HistoryState::Kept;  // of the folder; Kept also where there is none yet
    bool exists = false;                      // whether there is a history folder at all
    std::vector<HistoryEntry> entries;         // newest first
    std::vector<KeptState> afterStates;        // each entry's version written, in the same order
    std::size_t tornLines = 0;                 // lines that were no entry, skipped
};

// The history of the settings file `path`, read without writing anything; `current` is the
// file's version now (empty where there is none).
HistoryListing ListHistory(const std::filesystem::path& path, const std::string& current);

enum class VersionLookup { Found, Unknown, Damaged };
struct KeptVersion {
    VersionLookup lookup = VersionLookup::Unknown;
    std::string bytes;
};

// The bytes kept of `version` (a full version or its first digits) in the history of the
// settings file `path`, checked against it.
KeptVersion FindKeptVersion(const std::filesystem::path& path, std::string_view version);

// One change's record in the history, made in two steps around the replacement of the file:
// `keep` before it, so that no version is ever only in the file being replaced, and `journal`
// after it. Both run under the writers' turn.
class HistoryRecord {
public:
    // `like` are the settings file's traits, which the kept versions take.
    HistoryRecord(std::filesystem::path target, FileTraits like);

    // Keeps `before` (the file's bytes now; none where there is no file) and `after` (the new
    // version's). A `before` that is not the version the journal ends with was made outside the
    // tools: its line is written first, at once.
    HistoryState keep(const std::optional<std::string>& before, const std::string& after);

    // The journal line of the change, once the file is replaced; then the history is aged.
    HistoryState journal(ChangeOrigin origin, std::vector<SettingDelta> changes, HistoryClock::time_point when);

    // Notes a change made outside the tools that is the file now (`now`), where the journal ends
    // with another version; nothing where there is no journal yet. For the page, which sees the
    // file change.
    HistoryState noteOutside(const std::string& now, HistoryClock::time_point when);

    HistoryState state() const { return state_; }

private:
    bool open();
    bool keepVersion(const std::string& bytes);
    std::optional<HistoryEntry> outsideChange(const std::string& bytes, std::int64_t time) const;
    void commit(std::vector<HistoryEntry> entries);

    std::filesystem::path target_;
    std::filesystem::path folder_;
    FileTraits like_;
    HistoryState state_ = HistoryState::Kept;
    bool opened_ = false;
    std::vector<HistoryEntry> entries_;  // oldest first
    FileHandle journal_;  // open from the first look to the last line added
    std::string journalBytes_;
    std::string before_, after_;
    std::uint64_t beforeSize_ = 0, afterSize_ = 0;
    std::uint64_t written_ = 0;  // the bytes of the versions this record put in the folder
};
