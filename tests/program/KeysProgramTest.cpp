// The real checker's system-wide keys: under Wine, keys pressed through the system's input
// change the settings file of a real game folder, each press leaving its line; natively the
// checker says where the keys are instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basis/ValueText.h"
#include "src/settings/PickupSettings.h"
#include "tests/support/CheckerProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeExecutable.h"
#include "tests/support/TempFolder.h"

#ifdef _WIN32
#include "keys/SystemKeys.h"
#include "tests/support/KeyInput.h"
#endif

namespace {

namespace fs = std::filesystem;

// Puts the checker program first and "--no-wait" last, so callers give only the options and the
// folder; returns the exit status and, when `output` is given, also what the child printed.
int RunChecker(std::vector<std::string> arguments, std::string* output = nullptr) {
    arguments.insert(arguments.begin(), CheckerProgram());
    arguments.push_back("--no-wait");
    ChildProcess checker(arguments);
    const int status = checker.finish();
    if (output) *output = checker.output();
    return status;
}

// A game folder with the release's settings file, PickupSize 1.5 in it, and the presets
// "Bright" (PickupSize 4, number 1) and "Night" (PickupSize 2, number 2) saved by the checker.
struct GameFolder {
    TempFolder folder;
    fs::path settings;
    std::string start;

    // Each preset is saved from the settings in force at the time, so PickupSize is set before
    // each save; the last --set leaves 1.5 in force, and `start` keeps those bytes for later
    // byte-for-byte comparisons.
    GameFolder() {
        folder.write("game.exe", SupportedGame(110));
        settings = folder.write("Glimmerward.ini", ReadFile(GLIMMERWARD_RELEASE_INI));
        for (const auto& [size, name] : {std::pair{"4", "Bright"}, {"2", "Night"}}) {
            EXPECT_EQ(0, RunChecker({"--set", std::string("PickupSize=") + size, path()}));
            EXPECT_EQ(0, RunChecker({"--save-preset", name, path()}));
        }
        EXPECT_EQ(0, RunChecker({"--set", "PickupSize=1.5", path()}));
        start = ReadFile(settings);
    }
    std::string path() const { return folder.path().string(); }
    // Reads the file again on each call and formats PickupSize the checker's way, so expectations
    // are strings such as "1.5".
    std::string pickupSize() const {
        const PickupValues values = ReadPickupSettingsFile(settings.string().c_str()).values;
        return SettingValueText(*FindPickupSetting("PickupSize"), values);
    }
};

#ifdef _WIN32
// The search restarts one character past each match, so overlapping occurrences are counted: "aaa"
// holds "aa" twice.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Each step of this test needs the one before it: the checker must print its ready line before any
// key is pressed, and each press is awaited before the file is read.
TEST(KeysProgram, EachPressChangesTheSettingsFileOnceAndLeavesItsLine) {
    GameFolder game;
    // The checker keeps running and listening, so its output is read while it runs rather than
    // after it ends.
    ChildProcess checker({CheckerProgram(), "--keys", "--no-wait", game.path()});
    ASSERT_TRUE(checker.waitForOutput(
        [](const std::string& output) { return output.find("The keys work until you close this window") != std::string::npos; },
        CheckerStartSeconds))
        << checker.output();
    EXPECT_NE(std::string::npos, checker.output().find("Ctrl+Shift+F1  preset 1")) << checker.output();

    // The order matters: the second F2 press undoes the first, so PickupSize returns to the 1.5 in
    // `start`; no preset has number 3; F10 sets every setting to its default, where PickupSize
    // reads 1.2.
    const struct {
        int functionKey;
        const char* line;        // what its line says
        const char* pickupSize;  // afterwards; none: the file as it was before the press
    } presses[] = {
        {2, "Ctrl+Shift+F2  preset \"Night\": 1 setting changed", "2"},
        {2, "Ctrl+Shift+F2  back to the look before its last press: 1 setting changed", "1.5"},
        {3, "Ctrl+Shift+F3  no preset has the number 3, so nothing changed", nullptr},
        {1, "Ctrl+Shift+F1  preset \"Bright\": 1 setting changed", "4"},
        {11, "Ctrl+Shift+F11  preset \"Night\": 1 setting changed", "2"},
        {10, "Ctrl+Shift+F10  every setting at its default:", "1.2"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.line);
        // The wait below looks for the count to grow past `seen`, not for the text to appear, so a
        // line already printed earlier cannot satisfy it.
        const std::size_t seen = Count(checker.output(), press.line);
        const std::string before = ReadFile(game.settings);
        // The expected lines show the default modifiers as Ctrl+Shift; the key goes through the
        // system's input, as a player's press would.
        ASSERT_TRUE(TypeKey(DefaultKeyModifiers, press.functionKey));
        ASSERT_TRUE(checker.waitForOutput([&](const std::string& output) { return Count(output, press.line) > seen; }, 20))
            << checker.output();
        if (press.pickupSize) {
            EXPECT_EQ(press.pickupSize, game.pickupSize());
        } else {
            EXPECT_EQ(before, ReadFile(game.settings));
        }
        // Compares pointers, not text, so only the entry at index 1, the undo, matches; it must
        // restore the whole file, not just PickupSize.
        if (press.line == presses[1].line) {
            EXPECT_EQ(game.start, ReadFile(game.settings));  // back, byte for byte
        }
    }
    // The checker otherwise listens until its window closes, so it is killed before its history is
    // read.
    checker.kill();

    // Each press that changed the file is one change of its history, from a key.
    std::string history;
    EXPECT_EQ(0, RunChecker({"--history", game.path()}, &history));
    // Five of the six presses changed the file, all but F3; the first F2 and the F11 press applied
    // "Night".
    EXPECT_EQ(5u, Count(history, "UTC, key")) << history;
    EXPECT_EQ(2u, Count(history, "UTC, key, preset \"Night\"")) << history;
}

// Whether each key of the table is in `state` for a program that registers them now.
void ExpectEveryKeyIs(KeyState state) {
    // Registers every key in this test's own process with a handler that does nothing, so each
    // key's reported state shows whether another process holds it.
    SystemKeys keys(DefaultKeyModifiers, [](const SystemKey&) {});
    ASSERT_EQ(SystemKeysStart::Listening, keys.started().kind) << keys.started().error;
    for (const KeyRegistration& registration : keys.started().keys) {
        EXPECT_EQ(state, registration.state) << "F" << registration.key.functionKey;
    }
}

TEST(KeysProgram, CtrlCInItsWindowGivesEveryKeyBack) {
    const struct {
        std::vector<std::string> arguments;
        const char* ready;     // said once the keys are on
        const char* lastWords;  // said after Ctrl+C, if anything
    } cases[] = {
        {{"--keys"}, "The keys work until you close this window", "in it.\r\nThe keys are off.\r\n"},
        {{"--page", "--no-browser", "--keys"}, "Keys, while the game has the focus", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        GameFolder game;
        std::vector<std::string> command{CheckerProgram()};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        command.insert(command.end(), {"--no-wait", game.path()});
        // The checker gets a console of its own, which is where interrupt() below sends its
        // Ctrl+C.
        ChildProcess checker(command, ChildProcess::Console::Own);
        ASSERT_TRUE(checker.waitForOutput(
            [&](const std::string& output) { return output.find(c.ready) != std::string::npos; }, CheckerStartSeconds))
            << checker.output();
        ExpectEveryKeyIs(KeyState::Taken);

        // After Ctrl+C the checker must exit with status 0 within 20 seconds; afterwards every key
        // must be free to register again and the file must be unchanged.
        EXPECT_EQ(0, checker.interrupt(20)) << checker.output();
        if (c.lastWords) {
            EXPECT_NE(std::string::npos, checker.output().find(c.lastWords)) << checker.output();
        }
        ExpectEveryKeyIs(KeyState::On);
        EXPECT_EQ(game.start, ReadFile(game.settings));
    }
}
#else
TEST(KeysProgram, SaysThereAreNoSystemWideKeysHereAndWhereTheyAre) {
    GameFolder game;
    std::string output;
    // Status 3 is the refusal status, and the message must point to the .exe build, where the keys
    // exist.
    EXPECT_EQ(3, RunChecker({"--keys", game.path()}, &output));
    EXPECT_NE(std::string::npos, output.find("There are no system-wide keys here")) << output;
    EXPECT_NE(std::string::npos, output.find("glimmerward-check.exe")) << output;
    EXPECT_EQ(game.start, ReadFile(game.settings));
}
#endif

TEST(KeysProgram, RefusesModifiersItDoesNotKnowAndKeysBesideAChange) {
    GameFolder game;
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--keys", "--key-modifiers", "ctrl+hyper"}, "\"hyper\" is no modifier"},
        {{"--keys", "--key-modifiers", "shift+shift"}, "names shift twice"},
        {{"--key-modifiers", "ctrl+alt"}, "--key-modifiers goes with --page or --keys"},
        {{"--keys", "--set", "PickupSize=3"}, "--keys goes with no other option but"},
    };
    // Every case is refused with status 3 before anything is written, so all the cases can share
    // one folder, whose file stays at `start`.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(game.path());
        std::string output;
        EXPECT_EQ(3, RunChecker(arguments, &output));
        EXPECT_NE(std::string::npos, output.find(c.says)) << output;
        EXPECT_EQ(game.start, ReadFile(game.settings));
    }
}

}  // namespace
