// Presets' key numbers on real files: given by saves, kept by replaces, set and cleared in the
// header alone, never in a share text, and two presets claiming one number listed as such.
#include "presets/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "presets/PresetHeader.h"
#include "presets/SharedText.h"
#include "tests/presets/PresetProblems.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Each preset of the folder as "NAME N", or "NAME" without a number, in the listing's order.
std::vector<std::string> Numbered(const fs::path& folder) {
    // ListPresetKeys gives the names and the numbers as parallel lists, one entry per preset at
    // the same index, so names {"Day", "Mine"} with numbers {2, none} come out as {"Day 2",
    // "Mine"}.
    const PresetKeys keys = ListPresetKeys(folder);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < keys.listing.names.size(); ++i) {
        shown.push_back(keys.listing.names[i] + (keys.numbers[i] ? " " + std::to_string(*keys.numbers[i]) : ""));
    }
    return shown;
}

// Each case reads the number already in a text, writes a new one or clears it, reads it back, and
// checks that the settings the text gives are unchanged.
TEST(PresetHeaders, CarryAKeyNumberOnALineOfItsOwnAfterTheName) {
    struct Case {
        const char* what;
        std::string text;
        // std::nullopt here means the key line is to be removed.
        std::optional<int> number;  // set with WithKeyNumber
        std::string written;
        std::optional<int> read;  // what KeyNumberOf reads from `text`
    };
    // The preset's name line; the cases put the key line directly after it when it is there.
    const std::string head = "# Glimmerward preset: Night\n";
    const std::string rest = "# made by glimmerward-check 1.0; every setting not listed has its default\n# 1 setting follows\n"
                             "PickupSize = 2\n";
    // As these cases expect: a text without a name line gets the key line first, after any
    // byte-order mark; the line end follows the text's own (\r\n stays \r\n); every key line in
    // the header is replaced, and the first one is the one read (8, not 2); 12 is out of range and
    // reads as no number; a key line after a setting is not a header's, so it stays and another is
    // added on top.
    const Case cases[] = {
        {"a number given", head + rest, 3, head + "# key number: 3\n" + rest, std::nullopt},
        {"a number changed", head + "# key number: 3\n" + rest, 7, head + "# key number: 7\n" + rest, 3},
        {"a number cleared", head + "# key number: 3\n" + rest, std::nullopt, head + rest, 3},
        {"a line moved by hand, and one more", "# mine\n" + head + "# key number: 8\n;\n  # key number: 2  \r\nTurnSpeed = 1\n", 4,
         "# mine\n" + head + "# key number: 4\n;\nTurnSpeed = 1\n", 8},
        {"no name's line, with Windows line ends", "; by hand\r\nPickupSize = 2\r\n", 9,
         "# key number: 9\r\n; by hand\r\nPickupSize = 2\r\n", std::nullopt},
        {"a byte-order mark", "\xEF\xBB\xBF; by hand\nPickupSize = 2\n", 2, "\xEF\xBB\xBF# key number: 2\n; by hand\nPickupSize = 2\n",
         std::nullopt},
        {"a name's line alone, without its end", "# Glimmerward preset: Night", 1, head + "# key number: 1\n", std::nullopt},
        {"a number out of range is a comment", head + "# key number: 12\n" + rest, 5, head + "# key number: 5\n" + rest,
         std::nullopt},
        {"a number after a setting is no header's", "PickupSize = 2\n# key number: 6\n", 6,
         "# key number: 6\nPickupSize = 2\n# key number: 6\n", std::nullopt},
        {"nothing at all", "", 2, "# key number: 2\n", std::nullopt},
    };
    for (const Case& c : cases) {
        // The number in the text before the write, so a changed or cleared number is seen to have
        // been there.
        EXPECT_EQ(c.read, KeyNumberOf(c.text)) << c.what;
        const std::string written = WithKeyNumber(c.text, c.number);
        EXPECT_EQ(c.written, written) << c.what;
        // The written text must read back as exactly the number that was set, or as none when it
        // was cleared.
        EXPECT_EQ(c.number, KeyNumberOf(written)) << c.what;
        // The values the plug-in and the checker read stay as they were.
        const PresetValues before = ReadSharedText(c.text.empty() ? "\n" : c.text);
        const PresetValues after = ReadSharedText(written);
        // ASSERT ends the whole test at the first case whose written text gives no values, since
        // the comparison below needs them.
        ASSERT_TRUE(after.values.has_value()) << c.what;
        EXPECT_TRUE(after.problems.empty()) << c.what << ": " << Said(after.problems);
        // Values are compared only when the original text gives some.
        if (before.values) {
            // An empty name makes PresetText compare the settings alone.
            EXPECT_EQ(PresetText(*before.values, ""), PresetText(*after.values, "")) << c.what;
        }
    }
}

// Each step, then the presets and their numbers.
TEST(PresetKeyNumbers, ASaveGivesTheLowestFreeOneAReplaceKeepsItsOwnAndNoOtherIsRenumbered) {
    enum class Do { Save, Replace, Delete, Set, Clear };
    struct Step {
        Do action;
        std::string name;
        std::vector<std::string> after;
        int number = 0;  // for Set
    };
    const Step steps[] = {
        {Do::Save, "One", {"One 1"}},
        {Do::Save, "Two", {"One 1", "Two 2"}},
        {Do::Save, "Three", {"One 1", "Three 3", "Two 2"}},
        {Do::Delete, "Two", {"One 1", "Three 3"}},
        {Do::Save, "Four", {"Four 2", "One 1", "Three 3"}},
        {Do::Replace, "ONE", {"Four 2", "One 1", "Three 3"}},
        {Do::Clear, "One", {"Four 2", "One", "Three 3"}},
        {Do::Replace, "One", {"Four 2", "One", "Three 3"}},
        {Do::Set, "One", {"Four 2", "One 9", "Three 3"}, 9},
        {Do::Save, "Five", {"Five 1", "Four 2", "One 9", "Three 3"}},
        {Do::Save, "Six", {"Five 1", "Four 2", "One 9", "Six 4", "Three 3"}},
        {Do::Save, "Seven", {"Five 1", "Four 2", "One 9", "Seven 5", "Six 4", "Three 3"}},
        {Do::Save, "Eight", {"Eight 6", "Five 1", "Four 2", "One 9", "Seven 5", "Six 4", "Three 3"}},
        {Do::Save, "Nine", {"Eight 6", "Five 1", "Four 2", "Nine 7", "One 9", "Seven 5", "Six 4", "Three 3"}},
        {Do::Save, "Ten", {"Eight 6", "Five 1", "Four 2", "Nine 7", "One 9", "Seven 5", "Six 4", "Ten 8", "Three 3"}},
        // Every number taken: none for a new one, until one is free again.
        {Do::Save, "Eleven", {"Eight 6", "Eleven", "Five 1", "Four 2", "Nine 7", "One 9", "Seven 5", "Six 4", "Ten 8", "Three 3"}},
        {Do::Delete, "Four", {"Eight 6", "Eleven", "Five 1", "Nine 7", "One 9", "Seven 5", "Six 4", "Ten 8", "Three 3"}},
        {Do::Replace, "Eleven", {"Eight 6", "Eleven", "Five 1", "Nine 7", "One 9", "Seven 5", "Six 4", "Ten 8", "Three 3"}},
        {Do::Save, "Twelve", {"Eight 6", "Eleven", "Five 1", "Nine 7", "One 9", "Seven 5", "Six 4", "Ten 8", "Three 3", "Twelve 2"}},
    };
    TempFolder game;
    // Presets are kept in "Glimmerward-presets" beside this settings file.
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    const fs::path folder = game.path() / "Glimmerward-presets";
    for (const Step& step : steps) {
        PresetOutcome outcome;
        switch (step.action) {
            // The last argument is false for a new preset and true to replace one of that name.
            case Do::Save: outcome = SavePreset(settings, step.name, false); break;
            case Do::Replace: outcome = SavePreset(settings, step.name, true); break;
            case Do::Delete: outcome = DeletePreset(settings, step.name); break;
            case Do::Set: outcome = SetPresetKeyNumber(settings, step.name, step.number); break;
            case Do::Clear: outcome = SetPresetKeyNumber(settings, step.name, std::nullopt); break;
        }
        // ASSERT stops at the first step not written, because every later list assumes it was.
        ASSERT_EQ(WriteStatus::Written, outcome.status) << step.name << ": " << Said(outcome.problems);
        EXPECT_EQ(step.after, Numbered(folder)) << step.name;
    }
    // A saved header puts the key line between the name line and the checker's line.
    EXPECT_TRUE(FileBytes(folder / "Twelve.ini").starts_with("# Glimmerward preset: Twelve\n# key number: 2\n# made by "))
        << FileBytes(folder / "Twelve.ini");
}

TEST(PresetKeyNumbers, AreSetAndClearedInTheHeaderAloneAndATakenOrWrongOneIsRefused) {
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\nTurnSpeed = 0.5\n");
    const fs::path folder = game.path() / "Glimmerward-presets";
    // Night takes 1 and Day takes 2.
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings, "Night", false).status);
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings, "Day", false).status);
    // A preset made by hand, with Windows line ends and no header of the checker's.
    const std::string byHand = "; my own\r\nPickupSize = 3\r\n";
    game.write("Glimmerward-presets/Mine.ini", byHand);
    const fs::path night = folder / "Night.ini";
    // Night's bytes while it still holds 1, for the comparison after it is set to 5 and cleared.
    const std::string saved = FileBytes(night);
#ifndef _WIN32
    // A mode other than the default, so the check further down shows that setting a number keeps
    // the file's permissions.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(night, mode);
#endif

    struct Case {
        const char* what;
        std::string name;
        std::optional<int> number;
        KeyNumberRefusal refusal;
        std::vector<std::string> holders;
        std::vector<std::string> after;
    };
    // The cases run in order on one folder: "night" finds Night whatever the case; 0 and 10 lie
    // outside 1 to 9; a taken number names its holders; and each refusal leaves the listing as it
    // was.
    const Case cases[] = {
        {"a free number", "night", 5, KeyNumberRefusal::None, {}, {"Day 2", "Mine", "Night 5"}},
        {"its own number again", "Night", 5, KeyNumberRefusal::None, {}, {"Day 2", "Mine", "Night 5"}},
        {"another's number", "Day", 5, KeyNumberRefusal::Taken, {"Night"}, {"Day 2", "Mine", "Night 5"}},
        {"nought", "Day", 0, KeyNumberRefusal::OutOfRange, {}, {"Day 2", "Mine", "Night 5"}},
        {"ten", "Day", 10, KeyNumberRefusal::OutOfRange, {}, {"Day 2", "Mine", "Night 5"}},
        {"a preset made by hand", "Mine", 1, KeyNumberRefusal::None, {}, {"Day 2", "Mine 1", "Night 5"}},
        {"none", "Night", std::nullopt, KeyNumberRefusal::None, {}, {"Day 2", "Mine 1", "Night"}},
    };
    for (const Case& c : cases) {
        const PresetOutcome outcome = SetPresetKeyNumber(settings, c.name, c.number);
        EXPECT_EQ(c.refusal, outcome.keyRefusal) << c.what;
        // A refused number gives BadInput, and anything else must be written.
        EXPECT_EQ(c.refusal == KeyNumberRefusal::None ? WriteStatus::Written : WriteStatus::BadInput, outcome.status) << c.what;
        EXPECT_EQ(c.holders, outcome.keyHolders) << c.what;
        EXPECT_EQ(c.after, Numbered(folder)) << c.what;
    }
    // Only the key line came and went: the values, the mode and the rest of the bytes stay.
    std::string unnumbered = saved;
    // 16 is the length of "# key number: 1\n", so Night must now be its saved bytes less that one
    // line.
    unnumbered.erase(unnumbered.find("# key number: 1\n"), 16);
    EXPECT_EQ(unnumbered, FileBytes(night));
    // The hand-made file gets its key line on top, ended with \r\n like its own lines.
    EXPECT_EQ("# key number: 1\r\n" + byHand, FileBytes(folder / "Mine.ini"));
#ifndef _WIN32
    EXPECT_EQ(mode, fs::status(night).permissions());
#endif
    // A name with no preset is reported as missing and written to no file.
    const PresetOutcome missing = SetPresetKeyNumber(settings, "Evening", 3);
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(WriteStatus::BadInput, missing.status);
    // The presets and the writers' turn, and no temporary file left.
    std::vector<std::string> files;
    // Only the presets and the lock file may remain; a temporary file left by a write would show
    // up here.
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"Day.ini", "Mine.ini", "Night.ini", "presets.lock"}), files);
}

TEST(PresetKeyNumbers, StayInTheFolderAPresetWithOneReadsTheSameValuesAndAShareTextCarriesNone) {
    TempFolder game;
    // A setting with five numbers, so the comparisons cover more than single values.
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\nPickupColor_5 = 1 2 3 4 5\n");
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings, "Night", false).status);
    const fs::path night = game.path() / "Glimmerward-presets" / "Night.ini";
    ASSERT_NE(std::string::npos, FileBytes(night).find("\n# key number: 1\n")) << FileBytes(night);

    // Read by the checker and by the plug-in's own reader, the preset gives the settings' values.
    const PresetValues read = ReadPreset(settings, "Night");
    ASSERT_TRUE(read.values.has_value()) << Said(read.problems);
    // The plug-in's reader, applied both to the settings file and to the preset's file, must agree
    // with what the checker reads from the preset.
    const PickupValues values = ReadPickupSettingsFile(settings.string().c_str()).values;
    EXPECT_EQ(PresetText(values, "Night"), PresetText(*read.values, "Night"));
    EXPECT_EQ(PresetText(values, "Night"), PresetText(ReadPickupSettingsFile(night.string().c_str()).values, "Night"));

    // Its share text has no key line, and one made by hand gives its number to no import.
    const std::string shared = PresetText(*read.values, read.name);
    EXPECT_EQ(std::string::npos, shared.find("key number")) << shared;
    // The name line and a key line of 7 replace the share text's first line, which the substr
    // after the first '\n' drops.
    const PresetValues friends = ReadDeliveredText("# Glimmerward preset: Night\n# key number: 7\n" + shared.substr(shared.find('\n') + 1),
                                                   SharedProblems::Refuse);
    ASSERT_TRUE(friends.values.has_value()) << Said(friends.problems);
    ASSERT_EQ(WriteStatus::Written, SavePresetValues(settings, "Friend", *friends.values, false).status);
    // The imported preset takes the lowest free number, 2, and not the 7 its text claimed.
    EXPECT_EQ((std::vector<std::string>{"Friend 2", "Night 1"}), Numbered(game.path() / "Glimmerward-presets"));
}

TEST(PresetKeyNumbers, TwoPresetsClaimingOneNumberAreListedAsSuch) {
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    // Dark and Dusk both claim 1, and Dawn claims 3.
    game.write("Glimmerward-presets/Dark.ini", "# Glimmerward preset: Dark\n# key number: 1\nPickupSize = 2\n");
    game.write("Glimmerward-presets/Dusk.ini", "# Glimmerward preset: Dusk\n# key number: 1\nPickupSize = 3\n");
    game.write("Glimmerward-presets/Dawn.ini", "# Glimmerward preset: Dawn\n# key number: 3\nPickupSize = 4\n");
    const PresetKeys keys = ListPresetKeys(game.path() / "Glimmerward-presets");
    EXPECT_EQ((std::vector<std::string>{"Dark", "Dusk"}), keys.carrying(1));
    EXPECT_EQ(std::vector<std::string>{"Dawn"}, keys.carrying(3));
    EXPECT_EQ(std::vector<int>{1}, KeyNumbersClaimedTwice(keys));
    // 1 and 3 count as held even though 1 is claimed twice, which leaves the rest of 1 to 9.
    EXPECT_EQ((std::vector<int>{2, 4, 5, 6, 7, 8, 9}), FreeKeyNumbers(keys));
    // A save takes a free number; neither of the two is changed.
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings, "Noon", false).status);
    EXPECT_EQ((std::vector<std::string>{"Dark 1", "Dawn 3", "Dusk 1", "Noon 2"}), Numbered(game.path() / "Glimmerward-presets"));
    // Taking 1 is refused, and both of its claimants are reported.
    const PresetOutcome taken = SetPresetKeyNumber(settings, "Noon", 1);
    EXPECT_EQ(KeyNumberRefusal::Taken, taken.keyRefusal);
    EXPECT_EQ((std::vector<std::string>{"Dark", "Dusk"}), taken.keyHolders);
}

}  // namespace
