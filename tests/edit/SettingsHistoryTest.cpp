// The history of the settings file, on real files: each change through the writer keeps the
// version it replaces and adds one journal line of typed changes; a change made outside the
// tools is kept by the next write or by the page's look; going back is byte for byte; the
// bounds hold; and what a crash or another program leaves is skipped, named, never followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "basis/FileRead.h"
#include "basis/ValueText.h"
#include "edit/SettingsHistory.h"
#include "edit/SettingsWriter.h"
#include "src/settings/PickupSettings.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary, so CR LF pairs survive the comparisons; a file that cannot be
// opened reads as an empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rewrites the file without the writer, as a text editor would, so no journal line comes of it.
void Overwrite(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::size_t Setting(const char* key) { return *FindPickupSetting(key); }

// A comment and CR LF ends, which going back to this version must return unchanged.
constexpr std::string_view Start = "; mine\r\nPickupSize = 1.2\r\nTurnSpeed = 0.5\r\n";

// Lists the history against the version of the bytes now on disk, which is what marks an entry's
// state as Current.
HistoryListing Listed(const fs::path& path) { return ListHistory(path, SettingsVersion(Bytes(path))); }

// A write with only value sets and the default origin, which the tests expect the journal to
// record as ChangeSource::CommandLine.
SettingsWrite Sets(std::vector<SettingSet> sets) {
    SettingsWrite write;
    write.sets = std::move(sets);
    return write;
}

// The history folder lies beside the settings file, under the name HistoryFolderName.
fs::path History(const fs::path& path) { return path.parent_path() / std::string(HistoryFolderName); }

// The five writes run in order on one file, each starting from what the one before left:
// PickupSize 1.2 to 2, TurnSpeed reset, a preset, TextAlpha from 255 to 128, then back to the
// first version, which undoes all four.
TEST(SettingsHistory, EachKindOfChangeAddsOneLineOfItsChangesAndKeepsTheVersionItReplaced) {
    TempFolder folder;
    const fs::path path = folder.write("Glimmerward.ini", Start);
    const std::string first = SettingsVersion(Start);
    struct Case {
        const char* name;
        SettingsWrite write;  // its origin is what the journal records
        std::vector<SettingDelta> changes;
    };
    SettingsWrite set = Sets({{"PickupSize", "2"}});
    SettingsWrite reset;
    reset.resets = {"TurnSpeed"};
    reset.origin.source = ChangeSource::Page;
    SettingsWrite preset;
    // A preset replaces every value, starting from the defaults; only PickupSize, from 2 to 3, and
    // colour 5 differ from the current reading, because TurnSpeed was just reset and TextAlpha
    // still reads as 255, so only these two are journalled.
    preset.values = DefaultPickupReading().values;
    preset.values->floats[Setting("PickupSize")] = 3.0f;
    preset.values->colors[5] = {{1, 2, 3, 4}, 1.0f};
    preset.origin = {ChangeSource::Preset, "Night look"};
    SettingsWrite import = Sets({{"TextAlpha", "128"}});
    import.origin.source = ChangeSource::Import;
    SettingsWrite restore;
    // Eight leading characters of the version name stand for the whole name.
    restore.restore = first.substr(0, 8);  // the first digits are enough to tell it
    restore.origin.source = ChangeSource::Restore;
    // The default texts are formatted the way the writer formats them, so the expected deltas
    // match it whatever the defaults are.
    const std::string turnSpeedDefault = SettingValueText(Setting("TurnSpeed"), DefaultPickupReading().values);
    const std::string color5Default = SettingValueText(FloatSettingCount + 5, DefaultPickupReading().values);
    const Case cases[] = {
        {"--set", set, {{Setting("PickupSize"), "1.2", "2"}}},
        {"a reset on the page", reset, {{Setting("TurnSpeed"), "0.5", turnSpeedDefault}}},
        {"a preset applied", preset, {{Setting("PickupSize"), "2", "3"}, {FloatSettingCount + 5, color5Default, "1 2 3 4 1"}}},
        {"an import", import, {{Setting("TextAlpha"), "255", "128"}}},
        {"going back to the first version", restore,
         {{Setting("PickupSize"), "3", "1.2"},
          {Setting("TurnSpeed"), turnSpeedDefault, "0.5"},
          {Setting("TextAlpha"), "128", "255"},
          {FloatSettingCount + 5, "1 2 3 4 1", color5Default}}},
    };
    // Each write adds exactly one journal line, so the count grows by one per case.
    std::size_t lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Bytes(path);
        const WriteOutcome outcome = WriteSettings(path, {}, c.write);
        // On failure, the message shows the first problem's kind, or -1 when there is none.
        ASSERT_EQ(WriteStatus::Written, outcome.status) << (outcome.problems.empty() ? -1 : static_cast<int>(outcome.problems.front().kind));
        EXPECT_EQ(HistoryState::Kept, outcome.history);
        EXPECT_EQ(c.changes, outcome.changes);
        const HistoryListing listing = Listed(path);
        ASSERT_EQ(++lines, listing.entries.size());
        // Entries are listed newest first.
        const HistoryEntry& newest = listing.entries.front();
        EXPECT_EQ(c.write.origin, newest.origin);
        EXPECT_EQ(c.changes, newest.changes);
        EXPECT_EQ(SettingsVersion(before), newest.before);
        EXPECT_EQ(outcome.version, newest.after);
        EXPECT_EQ(KeptState::Current, listing.afterStates.front());
        // The version being replaced is kept under its name with exactly the bytes the file had
        // before the write.
        const KeptVersion kept = FindKeptVersion(path, newest.before);
        EXPECT_EQ(VersionLookup::Found, kept.lookup);
        EXPECT_EQ(before, kept.bytes);
    }
    // After the restore, the file holds Start again, comment and CR LF ends included.
    EXPECT_EQ(Start, Bytes(path));  // going back is byte for byte, comments and line ends too
}

TEST(SettingsHistory, AChangeMadeOutsideTheToolsIsKeptByThePagesLookAndByTheNextWrite) {
    TempFolder folder;
    const fs::path path = folder.write("Glimmerward.ini", Start);
    // Looking keeps nothing, and starts no history.
    EXPECT_EQ(HistoryState::Kept, KeepOutsideChange(path));
    EXPECT_TRUE(Listed(path).entries.empty());
    EXPECT_FALSE(fs::exists(History(path)));

    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "2"}})).status);
    const std::string written = Bytes(path);
    // A text editor changes it; the page sees it and keeps it.
    Overwrite(path, "; mine\r\nPickupSize = 5\r\nTurnSpeed = 0.5\r\n");
    // The page's look records the edit as an Outside entry from 2 to 5; looking again at the same
    // bytes adds nothing.
    EXPECT_EQ(HistoryState::Kept, KeepOutsideChange(path));
    EXPECT_EQ(HistoryState::Kept, KeepOutsideChange(path));  // seen again: already kept
    // Another edit, which only the next write sees.
    const std::string edited = "; mine\r\nPickupSize = 6\r\nTurnSpeed = 0.25\r\n";
    Overwrite(path, edited);
    // This write first journals the outside edit it finds, 5 to 6 and 0.5 to 0.25, and then its
    // own change, 6 to 7.
    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "7"}})).status);

    const HistoryListing listing = Listed(path);
    ASSERT_EQ(4u, listing.entries.size());
    const ChangeOrigin outside{ChangeSource::Outside, ""};
    EXPECT_EQ(ChangeOrigin{}, listing.entries[0].origin);
    EXPECT_EQ((std::vector<SettingDelta>{{Setting("PickupSize"), "6", "7"}}), listing.entries[0].changes);
    EXPECT_EQ(outside, listing.entries[1].origin);
    EXPECT_EQ((std::vector<SettingDelta>{{Setting("PickupSize"), "5", "6"}, {Setting("TurnSpeed"), "0.5", "0.25"}}),
              listing.entries[1].changes);
    EXPECT_EQ(outside, listing.entries[2].origin);
    EXPECT_EQ((std::vector<SettingDelta>{{Setting("PickupSize"), "2", "5"}}), listing.entries[2].changes);
    EXPECT_EQ(SettingsVersion(written), listing.entries[2].before);
    // The bytes of the outside edit are kept under their version, so it can be gone back to.
    EXPECT_EQ(edited, FindKeptVersion(path, SettingsVersion(edited)).bytes);
}

TEST(SettingsHistory, TheBoundsHoldAndNoVersionANamedLineNeedsGoes) {
    // Two runs: one with no padding, and one with a comment of 300 << 10 = 307200 bytes that makes
    // each kept version large.
    for (const std::size_t padding : {std::size_t{0}, std::size_t{300} << 10}) {
        SCOPED_TRACE(padding ? "large files" : "small files");
        TempFolder folder;
        // A large file: a long comment at its start.
        const std::string comment = "; " + std::string(padding, 'x') + "\r\n";
        const fs::path path = folder.write("Glimmerward.ini", comment + std::string(Start));
        // With small files, 300 writes that cycle through the values 2 to 8 must fill the list to
        // exactly HistoryBounds.changes. With large files, 90 writes of new values are limited by
        // the byte bound, so the list may hold fewer.
        const int changes = padding ? 90 : 300;
        for (int i = 0; i < changes; ++i) {
            // Small files flip between a few values again and again, which ages the journal all the
            // same; large ones are each new, which the byte bound ages.
            const int value = padding ? 2 + i : 2 + i % 7;
            const WriteOutcome outcome = WriteSettings(path, {}, Sets({{"PickupSize", std::to_string(value)}}));
            ASSERT_EQ(WriteStatus::Written, outcome.status) << i;
        }
        const HistoryListing listing = Listed(path);
        // The listed entries never exceed the change bound, in either run.
        EXPECT_LE(listing.entries.size(), HistoryBounds.changes);
        if (!padding) {
            EXPECT_EQ(HistoryBounds.changes, listing.entries.size());
        }
        std::uint64_t bytes = 0;
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(History(path))) {
            bytes += entry.file_size();
            files.insert(entry.path().filename().string());
        }
        // Every file in the history folder, the journal included, counts toward the byte bound.
        EXPECT_LT(bytes, HistoryBounds.bytes);
        // Pruning never removes a version that a listed entry's after names.
        for (std::size_t i = 0; i < listing.entries.size(); ++i) EXPECT_NE(KeptState::Gone, listing.afterStates[i]) << i;
        // The journal holds a few lines more than it lists, until it is pruned; the versions it
        // names, and no others, are kept.
        std::set<std::string> named{"journal.jsonl"};
        std::istringstream journal(Bytes(History(path) / "journal.jsonl"));
        std::size_t lines = 0;
        for (std::string line; std::getline(journal, line); ++lines) {
            const std::optional<HistoryEntry> entry = ParseJournalLine(line);
            ASSERT_TRUE(entry) << line;
            named.insert({entry->before + ".ini", entry->after + ".ini"});
        }
        // The journal may run past the listed entries by up to pruneAfter lines before it is cut
        // back.
        EXPECT_LE(lines, HistoryBounds.changes + HistoryBounds.pruneAfter);
        EXPECT_EQ(named, files);
        // The newest entry's after version is the file as it is now, kept byte for byte.
        EXPECT_EQ(Bytes(path), FindKeptVersion(path, listing.entries.front().after).bytes);  // the version in use
    }
}

// The fragment is counted as one torn line and skipped, while the second write's line still reads
// as an entry, so the list holds both writes.
TEST(SettingsHistory, ATornLineAndADamagedVersionAreSkippedAndNamed) {
    TempFolder folder;
    const fs::path path = folder.write("Glimmerward.ini", Start);
    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "2"}})).status);
    const fs::path journal = History(path) / "journal.jsonl";
    // A crash cut the journal's last line short.
    std::ofstream(journal, std::ios::binary | std::ios::app) << R"({"time":"2026-12-12T16:30:05Z","source":"pa)";
    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "3"}})).status);
    // A kept version changed on disk.
    const std::string first = SettingsVersion(Start);
    // The kept bytes no longer match the version they are kept under, so the lookup reports
    // Damaged.
    Overwrite(History(path) / (first + ".ini"), "; changed\r\nPickupSize = 9\r\n");

    const HistoryListing listing = Listed(path);
    EXPECT_EQ(1u, listing.tornLines);
    ASSERT_EQ(2u, listing.entries.size());
    EXPECT_EQ((std::vector<SettingDelta>{{Setting("PickupSize"), "2", "3"}}), listing.entries[0].changes);
    EXPECT_EQ(VersionLookup::Damaged, FindKeptVersion(path, first).lookup);
    const std::string now = Bytes(path);
    SettingsWrite back;
    back.restore = first;
    // The damaged version, a name nothing kept and a malformed name are each refused as BadInput,
    // and the file stays as it was.
    for (const std::string& version : {first, std::string("0123456789abcdef"), std::string("zz")}) {
        SCOPED_TRACE(version);
        back.restore = version;
        const WriteOutcome refused = WriteSettings(path, {}, back);
        EXPECT_EQ(WriteStatus::BadInput, refused.status);
        EXPECT_EQ(now, Bytes(path));
    }
    // Written again, the version is kept whole beside the damaged copy, and goes back again.
    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "1.2"}})).status);
    // The file now holds Start's bytes, so the next write keeps them under `first` again, whole,
    // and the lookup finds that copy.
    Overwrite(path, std::string(Start));
    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "4"}})).status);
    EXPECT_EQ(VersionLookup::Found, FindKeptVersion(path, first).lookup);
}

#ifndef _WIN32
// Whatever is planted at the history folder's name, the settings change is still written; the
// history state names what was met, and nothing is put in the folder a link points to.
TEST(SettingsHistory, AHistoryFolderThatIsNotOursIsNeverFollowedAndTheChangeIsStillMade) {
    struct Case {
        const char* name;
        void (*plant)(const TempFolder& folder);
        HistoryState state;
    };
    const Case cases[] = {
        {"a link to another folder",
         [](const TempFolder& folder) {
             fs::create_directory(folder.path() / "elsewhere");
             fs::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "Glimmerward-history");
         },
         HistoryState::FolderIsLink},
        {"a file", [](const TempFolder& folder) { folder.write("Glimmerward-history", "mine"); }, HistoryState::NotAFolder},
        {"another user's folder",
         [](const TempFolder& folder) {
             fs::create_directory(folder.path() / "Glimmerward-history");
             // Handing the folder to uid 65534 works only for root; otherwise the case plants a
             // link to the temporary folder itself, which is why a non-root run expects
             // FolderIsLink.
             if (::chown((folder.path() / "Glimmerward-history").c_str(), 65534, 65534) != 0) {
                 fs::remove(folder.path() / "Glimmerward-history");
                 fs::create_directory_symlink(folder.path(), folder.path() / "Glimmerward-history");  // told as a link then
             }
         },
         ::geteuid() == 0 ? HistoryState::NotOwners : HistoryState::FolderIsLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path path = folder.write("Glimmerward.ini", Start);
        c.plant(folder);
        const WriteOutcome outcome = WriteSettings(path, {}, Sets({{"PickupSize", "2"}}));
        EXPECT_EQ(WriteStatus::Written, outcome.status);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(c.state, outcome.history);
        EXPECT_EQ(c.state, Listed(path).state);
        if (fs::exists(folder.path() / "elsewhere")) EXPECT_TRUE(fs::is_empty(folder.path() / "elsewhere"));
    }
}

// The file is made 0600 first, and the history folder, the kept version and the journal are
// checked. As root, the folder and the file are handed to uid 65534, which must then own all
// three.
TEST(SettingsHistory, AVersionKeepsTheFilesModeAndARunAsRootGivesTheHistoryToTheFolderOwner) {
    TempFolder folder;
    const fs::path path = folder.write("Glimmerward.ini", Start);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, ::chown(folder.path().c_str(), 65534, 65534));
        ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
    }
    ASSERT_EQ(WriteStatus::Written, WriteSettings(path, {}, Sets({{"PickupSize", "2"}})).status);
    for (const fs::path& made : {History(path), History(path) / (SettingsVersion(Start) + ".ini"), History(path) / "journal.jsonl"}) {
        SCOPED_TRACE(made.string());
        struct stat status;
        ASSERT_EQ(0, ::lstat(made.c_str(), &status));
        if (root) EXPECT_EQ(65534u, status.st_uid);
        // Only regular files are checked for mode; the history folder is left out.
        if (S_ISREG(status.st_mode)) EXPECT_EQ(0600u, status.st_mode & 0777);
    }
}

// Two processes, a hundred changes each, taking turns: every change is in the journal once.
TEST(SettingsHistory, TwoWritersAtOnceLoseNoChange) {
    TempFolder folder;
    const fs::path path = folder.write("Glimmerward.ini", Start);
    constexpr int Each = 100;
    std::vector<pid_t> writers;
    // Each forked child writes only its own key, with values 1 to 100, so every journal line can
    // be traced to one child and one value.
    for (const char* key : {"PickupSize", "TurnSpeed"}) {
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            for (int i = 1; i <= Each; ++i) {
                // _exit leaves the child without running atexit handlers or flushing the parent's
                // copied streams; any write that is not Written gives exit status 1.
                if (WriteSettings(path, {}, Sets({{key, std::to_string(i)}})).status != WriteStatus::Written) _exit(1);
            }
            _exit(0);
        }
        writers.push_back(child);
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const HistoryListing listing = Listed(path);
    // Exactly 200 entries, with no torn lines, means that no change is lost or split between the
    // two writers.
    ASSERT_EQ(2u * Each, listing.entries.size());
    EXPECT_EQ(0u, listing.tornLines);
    std::set<std::string> seen;
    for (const HistoryEntry& entry : listing.entries) {
        EXPECT_EQ(ChangeSource::CommandLine, entry.origin.source);
        ASSERT_EQ(1u, entry.changes.size());
        // Each key=value pair may appear only once, so a change journalled twice fails here.
        EXPECT_TRUE(seen.insert(std::string(PickupSettings[entry.changes[0].setting].key) + "=" + entry.changes[0].after).second);
    }
    for (int i = 1; i <= Each; ++i) {
        EXPECT_TRUE(seen.contains("PickupSize=" + std::to_string(i))) << i;
        EXPECT_TRUE(seen.contains("TurnSpeed=" + std::to_string(i))) << i;
    }
    // Each line follows the one before: no change was made between two that the journal missed.
    for (std::size_t i = 0; i + 1 < listing.entries.size(); ++i) EXPECT_EQ(listing.entries[i + 1].after, listing.entries[i].before);
}
#endif

}  // namespace
