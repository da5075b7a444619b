// Key presses on real files: each one change through the writer, decided from the settings file
// and the numbered presets as they are at the press, a number key pressed again going back to
// the version its own last press replaced.
#include "keys/KeyPress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "edit/FileReplace.h"
#include "edit/SettingsHistory.h"
#include "presets/Presets.h"
#include "src/settings/SettingsFile.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The hand-written file every Scene starts from; its comment line lets a press that goes back be
// checked byte for byte, not only by value.
constexpr std::string_view Start = "; tuned by hand\nPickupSize = 1.5\nTextAlpha = 200\n";

// Reads in binary so line endings come back unchanged; a missing file yields an empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Key numbers start at 1, so Number(1) is entry 0 of the table and Number(3) entry 2; a number
// below 1 would index before the table.
SystemKey Number(int number) { return SystemKeyTable[static_cast<std::size_t>(number - 1)]; }
// The defaults' key and the next key are the table's tenth and eleventh entries.
constexpr SystemKey Defaults = SystemKeyTable[9];
constexpr SystemKey Next = SystemKeyTable[10];

// Two looks are the same when no setting differs between them, so texts that differ only in
// comments or spacing still count as one look.
bool SameLook(const PickupValues& a, const PickupValues& b) { return SettingDeltas(a, b).empty(); }

// A settings file and two presets, "Bright" (number 1) and "Night" (number 2), saved as a
// player saves them.
struct Scene {
    // Declared before `settings`, whose initializer writes into this folder; members are built in
    // declaration order.
    TempFolder folder;
    fs::path settings = folder.write("Glimmerward.ini", Start);
    // The values each named look must show, parsed from text; "start" comes from the file the
    // scene begins with.
    std::map<std::string, PickupValues> looks{
        {"start", ValuesOfText(Start)},
        {"Bright", ValuesOfText("PickupSize = 4\nTextAlpha = 255\n")},
        {"Night", ValuesOfText("PickupSize = 2\nTextAlpha = 90\nPickupColor_3 = 10 10 40 0 1\n")},
        {"defaults", DefaultPickupReading().values},
    };
    // Carried from press to press, which is what lets a second press of the same key go back to
    // the version it replaced.
    KeyMemory memory;

    // Both presets are saved through the same call a player's save uses, so key numbers 1 and 2
    // follow the order of saving.
    Scene() {
        for (const char* name : {"Bright", "Night"}) {
            const PresetOutcome saved = SavePresetValues(settings, name, looks.at(name), false);
            EXPECT_EQ(WriteStatus::Written, saved.status);
        }
    }
    fs::path preset(const std::string& name) const { return PresetFolder(settings) / (name + ".ini"); }
    // Rereads the settings file on each call, so it reflects the latest press.
    bool showing(const std::string& look) const { return SameLook(looks.at(look), ValuesOfText(Bytes(settings))); }
    // Passes no defaults file, so every press works on the scene's own settings file.
    PressOutcome press(SystemKey key) { return PressKey(settings, {}, key, memory); }
};

TEST(KeyPress, AppliesNumberedPresetsDefaultsAndTheNextAndGoesBackOnASecondPress) {
    const struct {
        const char* what;
        SystemKey key;
        PressResult result;
        const char* look;  // the look on afterwards
        // Only presses that return to an earlier version set this to true.
        bool wentBack = false;
    } presses[] = {
        {"2 applies Night", Number(2), PressResult::Changed, "Night"},
        {"2 again goes back to the version it replaced", Number(2), PressResult::Changed, "start", true},
        {"2 once more applies Night again", Number(2), PressResult::Changed, "Night"},
        {"1 applies Bright", Number(1), PressResult::Changed, "Bright"},
        {"next after Bright is Night", Next, PressResult::Changed, "Night"},
        {"next after the last number wraps round to the lowest", Next, PressResult::Changed, "Bright"},
        {"the defaults' key", Defaults, PressResult::Changed, "defaults"},
        {"the defaults' key again compares: back to Bright", Defaults, PressResult::Changed, "Bright", true},
        {"no preset carries 3: nothing written", Number(3), PressResult::NoPreset, "Bright"},
        {"1 while Bright is on goes back to what its last press replaced", Number(1), PressResult::Changed, "Night", true},
    };
    Scene scene;
    // Counts only presses that wrote, to match against the history's entries at the end.
    std::size_t changes = 0;
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        // Taken before the press so a press that changes nothing can be shown to leave the bytes
        // as they were.
        const std::string before = Bytes(scene.settings);
        const PressOutcome outcome = scene.press(press.key);
        EXPECT_EQ(press.result, outcome.result);
        EXPECT_EQ(press.wentBack, outcome.wentBack);
        EXPECT_TRUE(scene.showing(press.look));
        if (press.result != PressResult::Changed) {
            EXPECT_EQ(before, Bytes(scene.settings));
            continue;
        }
        ++changes;
        EXPECT_EQ(SettingsVersion(Bytes(scene.settings)), outcome.write.version);
        EXPECT_FALSE(outcome.write.changes.empty());
    }
    // Going back is byte-exact: the hand-written file with its comment came back whole.
    Scene again;
    // A fresh scene: Night, then the same key again back to the start.
    again.press(Number(2));
    again.press(Number(2));
    EXPECT_EQ(Start, Bytes(again.settings));

    // Each press that wrote is one change in the history, from a key, naming its preset.
    const HistoryListing history = ListHistory(scene.settings, SettingsVersion(Bytes(scene.settings)));
    ASSERT_EQ(changes, history.entries.size());
    for (const HistoryEntry& entry : history.entries) EXPECT_EQ(ChangeSource::Key, entry.origin.source);
    EXPECT_EQ("Night", history.entries.back().origin.preset);
    // The history lists the newest entry first: the last press, which went back, names no preset,
    // and the oldest names Night.
    EXPECT_EQ("", history.entries.front().origin.preset);  // the last press went back
}

TEST(KeyPress, WritesNothingWhereThereIsNothingToDoOrTheFileIsBusy) {
    const struct {
        const char* what;
        std::function<void(Scene&)> plant;
        SystemKey key;
        PressResult result;
        // Left empty except where two presets claim one number.
        std::vector<std::string> claimants = {};
    } cases[] = {
        {"the look is on already and the key remembers nothing",
         [](Scene& s) { ASSERT_EQ(WriteStatus::Written, SavePresetValues(s.settings, "Same", s.looks.at("start"), false).status); },
         Number(3), PressResult::LookOnAlready},
        {"the defaults' look is on already", [](Scene& s) { s.folder.write("Glimmerward.ini", "; nothing set\n"); }, Defaults,
         PressResult::LookOnAlready},
        {"two presets carry the number", [](Scene& s) { fs::copy_file(s.preset("Bright"), s.preset("Twin")); }, Number(1),
         PressResult::NumberTwice, {"Bright", "Twin"}},
        {"the preset has a line the plug-in does not know",
         [](Scene& s) {
             // Appends a misspelled key, which the preset's reading flags as a text warning.
             std::ofstream(s.preset("Night"), std::ios::app) << "PickupSise = 3\n";
         },
         Number(2), PressResult::PresetRefused},
        {"a preset with no number is no key's", [](Scene& s) { ASSERT_EQ(WriteStatus::Written, SetPresetKeyNumber(s.settings, "Night", std::nullopt).status); },
         Number(2), PressResult::NoPreset},
    };
    // Each case gets a fresh Scene, so one case's planting cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        c.plant(scene);
        const std::string before = Bytes(scene.settings);
        const PressOutcome outcome = scene.press(c.key);
        EXPECT_EQ(c.result, outcome.result);
        EXPECT_EQ(c.claimants, outcome.claimants);
        if (c.result == PressResult::PresetRefused) {
            EXPECT_EQ("Night", outcome.preset);
            ASSERT_FALSE(outcome.problems.empty());
            EXPECT_EQ(PresetProblemKind::TextWarning, outcome.problems.front().kind);
        }
        EXPECT_EQ(before, Bytes(scene.settings));
        // No history folder means no press in these cases reached the writer.
        EXPECT_FALSE(fs::exists(HistoryFolderOf(scene.settings)));
    }

    // Another writer has the turn: answered at once, as busy, with nothing written.
    Scene scene;
    // Holds the writers' turn for the rest of this scope, so the press below meets it taken.
    const WriterTurn other(scene.settings, TurnWait::AnswerAtOnce, {});
    ASSERT_TRUE(other.locked());
    EXPECT_EQ(PressResult::Busy, scene.press(Number(1)).result);
    // A busy answer leaves the starting file untouched.
    EXPECT_EQ(Start, Bytes(scene.settings));
}

}  // namespace
