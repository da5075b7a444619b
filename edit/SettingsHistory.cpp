#include "edit/SettingsHistory.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <nlohmann/json.hpp>

#include "basis/FileRead.h"
#include "basis/ValueText.h"
#include "edit/FileReplace.h"
#include "src/settings/SettingsFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view JournalName = "journal.jsonl";
constexpr std::string_view VersionEnd = ".ini";
// A kept version's other names, where another version's bytes (or damaged ones) have its name.
constexpr int VersionNames = 10;

struct SourceName {
    ChangeSource source;
    std::string_view name;
};
constexpr SourceName SourceNames[] = {
    {ChangeSource::Page, "page"},       {ChangeSource::CommandLine, "command line"},
    {ChangeSource::Preset, "preset"},   {ChangeSource::Import, "import"},
    {ChangeSource::Restore, "restore"}, {ChangeSource::Key, "key"},
    {ChangeSource::Outside, "outside"},
};

std::optional<ChangeSource> SourceNamed(std::string_view name) {
    for (const SourceName& known : SourceNames) {
        if (known.name == name) return known.source;
    }
    return std::nullopt;
}

// "<version>.ini", then "<version>~1.ini" and on.
fs::path VersionPath(const fs::path& folder, std::string_view version, int name) {
    std::string file(version);
    if (name > 0) file += "~" + std::to_string(name);
    file += VersionEnd;
    return folder / PathFromText(file);
}

// Whether `text` is a version as SettingsVersion writes it, or its first digits.
bool IsVersionText(std::string_view text, std::size_t least) {
    return text.size() >= least && text.size() <= 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

HistoryState StateOf(const SystemFailure& failure) {
    switch (failure.error) {
        case SystemError::None: return HistoryState::Kept;
        case SystemError::NotAllowed:
        case SystemError::WriteProtected: return HistoryState::NotWritable;
        case SystemError::DiskFull: return HistoryState::DiskFull;
        default: return HistoryState::Failed;
    }
}

// The folder's state before anything is made in it: never followed when it is a link, and
// used only when it is the same user's as the folder it lies in.
HistoryState JudgeFolder(const fs::path& folder, bool& exists) {
    const PathLook look = LookAtPathAsItIs(folder);
    exists = look.kind != FileKind::Missing;
    switch (look.kind) {
        case FileKind::Missing: return HistoryState::Kept;
        case FileKind::Link: return HistoryState::FolderIsLink;
        case FileKind::File:
        case FileKind::NotAFile: return HistoryState::NotAFolder;
        case FileKind::Unreadable: return HistoryState::NotWritable;
        case FileKind::Folder: break;
    }
#ifndef _WIN32
    // Windows keeps no owner that the tools compare.
    const PathLook parent = LookAtPath(folder.parent_path());
    if (parent.traits.known && look.traits.owner != parent.traits.owner) return HistoryState::NotOwners;
#endif
    return HistoryState::Kept;
}

// The newest entry in the journal's bytes that reads whole.
std::optional<HistoryEntry> NewestEntry(std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 0) {
        const std::size_t start = bytes.rfind('\n', end - 1);
        const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
        if (auto entry = ParseJournalLine(bytes.substr(from, end - from))) return entry;
        if (start == std::string_view::npos) break;
        end = start;
    }
    return std::nullopt;
}

// The bytes kept under `path`, when it is a regular file of ours that is not too large.
std::optional<std::string> ReadKept(const fs::path& path) {
    FileRead read = ReadWholeFile(path, LargestSettingsFile, LinkRule::NotFollowed);
    if (!read.exists || read.problem) return std::nullopt;
    return std::move(read.bytes);
}

}  // namespace

std::string_view ChangeSourceName(ChangeSource source) {
    for (const SourceName& known : SourceNames) {
        if (known.source == source) return known.name;
    }
    return "outside";
}

std::vector<SettingDelta> SettingDeltas(const PickupValues& before, const PickupValues& after) {
    std::vector<SettingDelta> deltas;
    for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
        if (!SameSettingValue(i, before, after)) deltas.push_back({i, SettingValueText(i, before), SettingValueText(i, after)});
    }
    return deltas;
}

PickupValues ValuesOfText(std::string_view bytes) { return ReadPickupSettings(TextSource(bytes)).values; }

std::string UtcTimeText(std::int64_t time) {
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &seconds);
#else
    gmtime_r(&seconds, &parts);
#endif
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

namespace {

std::optional<std::int64_t> TimeOfText(const std::string& text) {
    std::tm parts{};
    int year = 0, month = 0;
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &parts.tm_mday, &parts.tm_hour, &parts.tm_min,
                    &parts.tm_sec, &zone) != 7 ||
        zone != 'Z') {
        return std::nullopt;
    }
    // Days from 1970-01-01 in the proleptic Gregorian calendar, without the local time zone.
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + parts.tm_mday - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

}  // namespace

std::string JournalLine(const HistoryEntry& entry) {
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const SettingDelta& delta : entry.changes) {
        changes.push_back({{"key", PickupSettings[delta.setting].key}, {"before", delta.before}, {"after", delta.after}});
    }
    nlohmann::ordered_json line = {{"time", UtcTimeText(entry.time)},
                 {"source", ChangeSourceName(entry.origin.source)},
                 {"before", entry.before},
                 {"after", entry.after},
                 {"beforeSize", entry.beforeSize},
                 {"afterSize", entry.afterSize},
                 {"folderBytes", entry.folderBytes},
                 {"changes", std::move(changes)}};
    if (!entry.origin.preset.empty()) line["preset"] = entry.origin.preset;
    // Plain ASCII: a journal opened in any editor on any code page reads the same.
    return line.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<HistoryEntry> ParseJournalLine(std::string_view text) {
    const json line = json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object()) return std::nullopt;
    const auto text_of = [&line](const char* name) -> const std::string* {
        const auto it = line.find(name);
        return it != line.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const auto size_of = [&line](const char* name) -> std::uint64_t {
        const auto it = line.find(name);
        return it != line.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
    };
    const std::string* time = text_of("time");
    const std::string* source = text_of("source");
    const std::string* before = text_of("before");
    const std::string* after = text_of("after");
    const auto changes = line.find("changes");
    if (!time || !source || !before || !after || changes == line.end() || !changes->is_array()) return std::nullopt;
    const std::optional<std::int64_t> when = TimeOfText(*time);
    const std::optional<ChangeSource> from = SourceNamed(*source);
    if (!when || !from || (!before->empty() && !IsVersionText(*before, 16)) || !IsVersionText(*after, 16)) return std::nullopt;
    HistoryEntry entry;
    entry.time = *when;
    entry.origin.source = *from;
    if (const std::string* preset = text_of("preset")) entry.origin.preset = *preset;
    entry.before = *before;
    entry.after = *after;
    entry.beforeSize = size_of("beforeSize");
    entry.afterSize = size_of("afterSize");
    entry.folderBytes = size_of("folderBytes");
    for (const json& change : *changes) {
        if (!change.is_object() || !change.contains("key") || !change["key"].is_string() || !change.contains("before") ||
            !change["before"].is_string() || !change.contains("after") || !change["after"].is_string()) {
            return std::nullopt;
        }
        const auto setting = FindPickupSetting(change["key"].get<std::string>());
        if (!setting) return std::nullopt;
        entry.changes.push_back({*setting, change["before"].get<std::string>(), change["after"].get<std::string>()});
    }
    return entry;
}

fs::path HistoryFolderOf(const fs::path& target) {
    std::error_code error;
    return fs::absolute(target, error).parent_path() / PathFromText(HistoryFolderName);
}

fs::path SettingsTarget(const fs::path& path) {
    FileProblem circle;
    const fs::path target = LinkTarget(path, circle);
    return target.empty() ? path : target;
}

KeptVersion FindKeptVersion(const fs::path& path, std::string_view version) {
    KeptVersion found;
    if (!IsVersionText(version, 1)) return found;
    const fs::path target = SettingsTarget(path);
    const fs::path folder = HistoryFolderOf(target);
    bool exists = false;
    if (JudgeFolder(folder, exists) != HistoryState::Kept || !exists) return found;
    // A version named by its first digits: the one kept version that begins so.
    std::string full(version);
    if (version.size() < 16) {
        std::error_code error;
        std::vector<std::string> matches;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = PathText(it->path().filename());
            if (name.size() < 16 + VersionEnd.size() || name.compare(0, version.size(), version) != 0) continue;
            const std::string id = name.substr(0, 16);
            if (IsVersionText(id, 16) && std::find(matches.begin(), matches.end(), id) == matches.end()) matches.push_back(id);
        }
        if (matches.size() != 1) return found;
        full = matches.front();
    }
    for (int name = 0; name < VersionNames; ++name) {
        const std::optional<std::string> bytes = ReadKept(VersionPath(folder, full, name));
        if (!bytes) continue;
        if (SettingsVersion(*bytes) == full) {
            found.lookup = VersionLookup::Found;
            found.bytes = *bytes;
            return found;
        }
        found.lookup = VersionLookup::Damaged;
    }
    return found;
}

HistoryListing ListHistory(const fs::path& path, const std::string& current) {
    HistoryListing listing;
    const fs::path target = SettingsTarget(path);
    const fs::path folder = HistoryFolderOf(target);
    listing.state = JudgeFolder(folder, listing.exists);
    if (!listing.exists || listing.state != HistoryState::Kept) return listing;
    const FileRead journal = ReadWholeFile(folder / PathFromText(JournalName), LargestSettingsFile, LinkRule::NotFollowed);
    std::string_view bytes = journal.bytes;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        if (!line.empty()) {
            if (auto entry = ParseJournalLine(line)) {
                listing.entries.push_back(std::move(*entry));
            } else {
                ++listing.tornLines;
            }
        }
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    std::reverse(listing.entries.begin(), listing.entries.end());
    if (listing.entries.size() > HistoryBounds.changes) listing.entries.resize(HistoryBounds.changes);
    for (const HistoryEntry& entry : listing.entries) {
        if (entry.after == current) {
            listing.afterStates.push_back(KeptState::Current);
            continue;
        }
        const KeptVersion kept = FindKeptVersion(target, entry.after);
        listing.afterStates.push_back(kept.lookup == VersionLookup::Found     ? KeptState::Kept
                                      : kept.lookup == VersionLookup::Damaged ? KeptState::Damaged
                                                                              : KeptState::Gone);
    }
    return listing;
}

HistoryRecord::HistoryRecord(fs::path target, FileTraits like)
    : target_(std::move(target)), folder_(HistoryFolderOf(target_)), like_(like) {}

bool HistoryRecord::open() {
    if (opened_) return state_ == HistoryState::Kept;
    opened_ = true;
    bool exists = false;
    state_ = JudgeFolder(folder_, exists);
    if (state_ != HistoryState::Kept) return false;
    if (!exists && !MakeFolder(folder_)) {
        // Another run may have made it meanwhile; judged again, never followed.
        state_ = JudgeFolder(folder_, exists);
        if (state_ == HistoryState::Kept && !exists) state_ = HistoryState::NotWritable;
        if (state_ != HistoryState::Kept) return false;
    }
    // Opened once, to be read now and added to when the change is made.
    AppendableFile journal = OpenForAppending(folder_ / PathFromText(JournalName), like_);
    if (journal.failure) {
        state_ = journal.failure.error == SystemError::Exists ? HistoryState::NotAFolder : StateOf(journal.failure);
        return false;
    }
    if (journal.size > LargestSettingsFile) {
        state_ = HistoryState::Failed;
        return false;
    }
    journalBytes_.resize(static_cast<std::size_t>(journal.size));
    std::size_t got = 0;
    while (got < journalBytes_.size()) {
        const std::size_t read = ReadAt(journal.handle, got, journalBytes_.data() + got, journalBytes_.size() - got);
        if (read == 0) break;
        got += read;
    }
    journalBytes_.resize(got);
    journal_ = std::move(journal.handle);
    return true;
}

bool HistoryRecord::keepVersion(const std::string& bytes) {
    if (bytes.size() > HistoryBounds.largestVersion) return true;  // told as gone when listed
    const std::string version = SettingsVersion(bytes);
    for (int name = 0; name < VersionNames; ++name) {
        const fs::path path = VersionPath(folder_, version, name);
        // The file it replaces stays where it is until the new version is on disk, so a copy
        // here need not be: its version tells whether it came through whole.
        const NewFileWrite written = WriteNewFile(path, bytes, like_, Durability::Cached);
        if (!written.failure) {
            written_ += bytes.size();
            return true;
        }
        if (written.failure.error != SystemError::Exists) {
            state_ = StateOf(written.failure);
            return false;
        }
        // Kept already; or another version's bytes, or damaged ones, have the name: this one
        // goes beside them.
        if (ReadKept(path) == bytes) return true;
    }
    state_ = HistoryState::Failed;
    return false;
}

std::optional<HistoryEntry> HistoryRecord::outsideChange(const std::string& bytes, std::int64_t time) const {
    const std::optional<HistoryEntry> newest = NewestEntry(journalBytes_);
    const std::string version = SettingsVersion(bytes);
    if (!newest || newest->after == version) return std::nullopt;
    HistoryEntry outside;
    outside.time = time;
    outside.origin.source = ChangeSource::Outside;
    outside.before = newest->after;
    outside.beforeSize = newest->afterSize;
    outside.after = version;
    outside.afterSize = bytes.size();
    // Measured against the newest kept version; a damaged or missing one gives no settings.
    const KeptVersion then = FindKeptVersion(target_, newest->after);
    if (then.lookup == VersionLookup::Found) outside.changes = SettingDeltas(ValuesOfText(then.bytes), ValuesOfText(bytes));
    return outside;
}

HistoryState HistoryRecord::keep(const std::optional<std::string>& before, const std::string& after) {
    if (!open()) return state_;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(HistoryClock::now().time_since_epoch()).count();
    if (before) {
        before_ = SettingsVersion(*before);
        beforeSize_ = before->size();
        std::optional<HistoryEntry> outside = outsideChange(*before, now);
        // The version the journal ends with was kept when it was written.
        const std::optional<HistoryEntry> newest = NewestEntry(journalBytes_);
        if ((!newest || newest->after != before_) && !keepVersion(*before)) return state_;
        // Journalled at once: a writer stopped before its own line still leaves this one.
        if (outside) {
            std::vector<HistoryEntry> entries;
            entries.push_back(std::move(*outside));
            commit(std::move(entries));
            if (state_ != HistoryState::Kept) return state_;
        }
    }
    after_ = SettingsVersion(after);
    afterSize_ = after.size();
    keepVersion(after);
    return state_;
}

HistoryState HistoryRecord::journal(ChangeOrigin origin, std::vector<SettingDelta> changes, HistoryClock::time_point when) {
    if (state_ != HistoryState::Kept || !opened_) return state_;
    const std::int64_t time = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    std::vector<HistoryEntry> entries;
    HistoryEntry entry;
    entry.time = time;
    entry.origin = std::move(origin);
    entry.before = before_;
    entry.beforeSize = beforeSize_;
    entry.after = after_;
    entry.afterSize = afterSize_;
    entry.changes = std::move(changes);
    entries.push_back(std::move(entry));
    commit(std::move(entries));
    return state_;
}

HistoryState HistoryRecord::noteOutside(const std::string& now, HistoryClock::time_point when) {
    if (!open()) return state_;
    const std::int64_t time = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    std::optional<HistoryEntry> outside = outsideChange(now, time);
    if (!outside || !keepVersion(now)) return state_;
    std::vector<HistoryEntry> entries;
    entries.push_back(std::move(*outside));
    commit(std::move(entries));
    return state_;
}

namespace {

// The journal's whole lines, oldest first.
std::vector<std::string_view> LinesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) break;  // a torn end: dropped when the journal is written anew
        if (end > 0) lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// The bytes that the lines from `from` on hold, with the versions they name, each once.
std::uint64_t FolderBytes(const std::vector<std::string_view>& lines, std::size_t from) {
    std::vector<std::string> versions;
    std::uint64_t total = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        total += lines[i].size() + 1;
        const std::optional<HistoryEntry> entry = ParseJournalLine(lines[i]);
        if (!entry) continue;
        for (const auto& [version, size] : {std::pair{entry->before, entry->beforeSize}, std::pair{entry->after, entry->afterSize}}) {
            if (version.empty() || size > HistoryBounds.largestVersion) continue;
            if (std::find(versions.begin(), versions.end(), version) != versions.end()) continue;
            versions.push_back(version);
            total += size;
        }
    }
    return total;
}

}  // namespace

void HistoryRecord::commit(std::vector<HistoryEntry> entries) {
    // Each line carries the folder's bytes as far as this writer can tell without reading all
    // of it; only near the bound is every line read and the sum made anew.
    const std::optional<HistoryEntry> newest = NewestEntry(journalBytes_);
    std::uint64_t folderBytes = (newest ? newest->folderBytes : journalBytes_.size()) + written_;
    written_ = 0;
    std::string added;
    for (HistoryEntry& entry : entries) {
        const std::string line = JournalLine(entry);
        folderBytes += line.size() + 1;
        entry.folderBytes = folderBytes;
    }
    for (const HistoryEntry& entry : entries) (added += JournalLine(entry)) += '\n';

    std::string whole = journalBytes_;
    if (!whole.empty() && whole.back() != '\n') whole += '\n';  // a line torn by a crash stays a line of its own
    whole += added;
    const std::vector<std::string_view> lines = LinesOf(whole);
    // The journal is written anew only once it holds a few lines more than it keeps.
    std::size_t dropped = lines.size() > HistoryBounds.changes + HistoryBounds.pruneAfter ? lines.size() - HistoryBounds.changes : 0;
    if (folderBytes >= HistoryBounds.bytes / 2) {
        while (dropped + 1 < lines.size() && FolderBytes(lines, dropped) >= HistoryBounds.bytes) ++dropped;
    }
    const fs::path journal = folder_ / PathFromText(JournalName);
    if (dropped == 0) {
        std::string appended = whole.substr(journalBytes_.size());
        if (!journal_.isOpen()) {  // written anew by an earlier line of this change
            AppendableFile reopened = OpenForAppending(journal, like_);
            if (reopened.failure || reopened.size != journalBytes_.size()) {
                state_ = reopened.failure ? StateOf(reopened.failure) : HistoryState::Failed;
                return;
            }
            journal_ = std::move(reopened.handle);
        }
        if (const SystemFailure failure = AppendTo(journal_, appended)) {
            state_ = StateOf(failure);
            return;
        }
        journalBytes_ = std::move(whole);
        return;
    }

    std::vector<std::string> names;
    for (std::size_t i = 0; i < dropped; ++i) {
        if (const std::optional<HistoryEntry> entry = ParseJournalLine(lines[i])) {
            names.push_back(entry->before);
            names.push_back(entry->after);
        }
    }
    const std::vector<std::string_view> keptLines(lines.begin() + static_cast<std::ptrdiff_t>(dropped), lines.end());
    std::string kept;
    for (const std::string_view line : keptLines) (kept += line) += '\n';
    if (folderBytes >= HistoryBounds.bytes / 2) {
        // The sum made in full starts the count again, in the newest line.
        if (std::optional<HistoryEntry> last = ParseJournalLine(keptLines.back())) {
            last->folderBytes = FolderBytes(keptLines, 0);
            kept.resize(kept.size() - keptLines.back().size() - 1);
            (kept += JournalLine(*last)) += '\n';
        }
    }
    journal_.close();                       // a file held open is not replaced on Windows
    RemoveDeadTemporaries(journal, like_);  // a run stopped while it wrote the journal anew
    const ReplaceResult replaced = ReplaceFileContents(journal, kept, like_, Durability::Cached);
    if (!replaced.replaced) {
        state_ = replaced.obstacle == WriteObstacle::FolderNotWritable ? HistoryState::NotWritable : HistoryState::Failed;
        return;
    }
    journalBytes_ = std::move(kept);
    // A version that no remaining line names goes; the version in use is named by the newest.
    // Its other names are taken in turn as a version is kept, so the first one missing ends them.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& version : names) {
        if (version.empty() || journalBytes_.find('"' + version + '"') != std::string::npos) continue;
        for (int name = 0; name < VersionNames; ++name) {
            if (RemoveFileAsItIs(VersionPath(folder_, version, name), like_).outcome == Removal::Gone) break;
        }
    }
}
