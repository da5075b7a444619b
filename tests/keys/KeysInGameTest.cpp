// The keys while the game runs: the real checker with --keys beside the real plug-in in the
// stand-in host, each key pressed through the system's input as a player presses it. The host's
// thread runs its hooked call again and again meanwhile; every call sees one look whole, the
// one before the press or the one after, and the first call after the press's line the new one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "src/settings/PickupSettings.h"
#include "tests/edit/LiveHost.h"
#include "tests/presets/PresetsInStandIn.h"
#include "tests/support/CheckerProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KeyInput.h"

namespace {

using StandInHost::HostFolder;

constexpr HostVersion Build = 110;
// The file starts as version 0 of the live versions; preset "A" (key number 1) holds version 1,
// "B" (key number 2) version 2. Every value of each differs from the others' and the defaults'.
constexpr int VersionOfA = 1;
constexpr int VersionOfB = 2;
constexpr int DefaultsLook = -1;

// The look the host holds after its last call: a live version, the defaults, or none (a mix,
// told in `what`).
std::optional<int> HostLook(std::string& what) {
    const LiveHost::Look look = LiveHost::LookAtHost();
    if (look.version) return look.version;
    what = look.what;
    const PickupValues defaults = DefaultPickupReading().values;
    for (std::size_t i = 0; i < FloatSettingCount; ++i) {
        if (StandInHost::FloatBitsAt(FloatSettings[i].address) != std::bit_cast<std::uint32_t>(defaults.floats[i])) {
            return std::nullopt;
        }
    }
    const StandInHost::ColorTableBytes table = StandInHost::ColorTable();
    for (std::size_t n = 0; n < ColorSettings.size(); ++n) {
        if (std::memcmp(table.data() + n * Host::Pickup::ColorEntrySize, &defaults.colors[n], sizeof defaults.colors[n])) {
            return std::nullopt;
        }
    }
    return DefaultsLook;
}

// The lines the checker has written for presses so far: those that name a key after its list
// of the keys.
std::size_t PressLines(const std::string& output) {
    const std::size_t start = output.find("The keys work until");
    if (start == std::string::npos) return 0;
    std::size_t lines = 0;
    for (std::size_t at = output.find("  Ctrl+Shift+F", start); at != std::string::npos; at = output.find("  Ctrl+Shift+F", at + 1)) {
        ++lines;
    }
    return lines;
}

using KeysInGame = PresetsInStandInTest;

TEST_F(KeysInGame, EachPressShowsItsLookWholeOnTheNextHookedCall) {
    ASSERT_NO_FATAL_FAILURE(SaveVersionsAsPresets({{VersionOfA, "A"}, {VersionOfB, "B"}}));

    ASSERT_NO_FATAL_FAILURE(loadPluginAs(Build));
    std::string what;
    ASSERT_EQ(0, HostLook(what).value_or(-2)) << what;

    ChildProcess checker({CheckerProgram(), "--keys", "--no-wait", HostFolder().string()});
    ASSERT_TRUE(checker.waitForOutput(
        [](const std::string& output) { return output.find("The keys work until") != std::string::npos; }, CheckerStartSeconds))
        << checker.output();

    const struct {
        int functionKey;
        int look;  // afterwards
    } presses[] = {
        {1, VersionOfA},
        {2, VersionOfB},
        {2, VersionOfA},  // again while its look is on: back to the look its last press replaced
        {10, DefaultsLook},
        {10, VersionOfA},
        {11, VersionOfB},  // the next number after A's
        {11, VersionOfA},  // round again to the lowest
        {3, VersionOfA},   // no preset has the number 3: nothing changes
    };
    int look = 0;
    long long allCalls = 0;
    for (const auto& press : presses) {
        SCOPED_TRACE("Ctrl+Shift+F" + std::to_string(press.functionKey));
        const std::size_t lines = PressLines(checker.output());
        ASSERT_TRUE(TypeKey(DefaultKeyModifiers, press.functionKey));
        // As in the game: one hooked call after another while the checker writes.
        long long calls = 0;
        long long mixed = 0;
        const bool answered = checker.waitForOutput(
            [&](const std::string& output) {
                StandInHost::RunCallSite(Build);
                ++calls;
                const std::optional<int> seen = HostLook(what);
                if ((!seen || (*seen != look && *seen != press.look)) && ++mixed <= 3) {
                    ADD_FAILURE() << "call " << calls << " left neither the look before nor after: " << what;
                }
                return PressLines(output) > lines;
            },
            20);
        ASSERT_TRUE(answered) << checker.output();
        EXPECT_EQ(0, mixed);
        allCalls += calls;
        StandInHost::RunCallSite(Build);
        EXPECT_EQ(press.look, HostLook(what).value_or(-2)) << what << "\n" << checker.output();
        look = press.look;
    }
    std::printf("keys in game: %zu presses, %lld hooked calls while the checker answered them\n", std::size(presses),
                allCalls);
}

}  // namespace
