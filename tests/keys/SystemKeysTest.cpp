// The real keys: registered with the system, pressed through its input as a keyboard would,
// and key_holder, a program of its own, holding keys as another program would.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "keys/KeyModifiers.h"
#include "keys/KeySounds.h"
#include "keys/SystemKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KeyInput.h"

namespace {

// The presses that the keys hand over, in order.
class Received {
public:
    void add(const SystemKey& key) {
        AcquireSRWLockExclusive(&lock_);
        keys_.push_back(key);
        ReleaseSRWLockExclusive(&lock_);
        WakeAllConditionVariable(&arrived_);
    }

    // The presses so far, once `count` have come; the five seconds only bound a hang.
    std::vector<SystemKey> waitFor(std::size_t count) {
        const DWORD until = GetTickCount() + 5000;
        AcquireSRWLockExclusive(&lock_);
        for (DWORD now = GetTickCount(); keys_.size() < count && LONG(until - now) > 0; now = GetTickCount()) {
            SleepConditionVariableSRW(&arrived_, &lock_, until - now, 0);
        }
        std::vector<SystemKey> keys = keys_;
        ReleaseSRWLockExclusive(&lock_);
        return keys;
    }

    std::vector<SystemKey> all() { return waitFor(0); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE arrived_ = CONDITION_VARIABLE_INIT;
    std::vector<SystemKey> keys_;
};

KeyModifiers Modifiers(const char* text) {
    const ModifiersRead read = ReadKeyModifiers(text);
    EXPECT_EQ(ModifiersProblem::None, read.problem) << text;
    return read.modifiers;
}

void SendKey(const char* held, int functionKey, bool up, int downs = 1) {
    ASSERT_TRUE(SendKeyInput(Modifiers(held), functionKey, up, downs));
}

// A press as a player makes it: down, then up.
void Press(const char* held, int functionKey) { ASSERT_TRUE(TypeKey(Modifiers(held), functionKey)); }

// Whether `text` holds `line` as a line of its own (Windows ends them in CR LF).
bool HasLine(const std::string& text, const std::string& line) {
    return text.find(line + "\r\n") != std::string::npos;
}

std::string HolderProgram() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(self).parent_path() / "key_holder.exe").string();
}

// Starts key_holder holding Ctrl+Shift+F<n> for each n of `keys`, and waits until it has tried.
std::unique_ptr<ChildProcess> StartHolder(const std::vector<int>& keys) {
    std::vector<std::string> command{HolderProgram()};
    for (const int key : keys) command.push_back(std::to_string(key));
    auto holder = std::make_unique<ChildProcess>(command);
    EXPECT_TRUE(holder->waitForOutput([](const std::string& output) { return HasLine(output, "ready"); }, 10))
        << holder->output();
    return holder;
}

bool Says(const ChildProcess& program, const std::string& line) { return HasLine(program.output(), line); }

void ExpectEveryKey(const SystemKeys& keys, int takenKey = 0) {
    ASSERT_EQ(SystemKeysStart::Listening, keys.started().kind) << keys.started().error;
    ASSERT_EQ(SystemKeyTable.size(), keys.started().keys.size());
    for (std::size_t i = 0; i < SystemKeyTable.size(); ++i) {
        const KeyRegistration& registration = keys.started().keys[i];
        SCOPED_TRACE("F" + std::to_string(SystemKeyTable[i].functionKey));
        EXPECT_EQ(SystemKeyTable[i], registration.key);
        const bool taken = registration.key.functionKey == takenKey;
        EXPECT_EQ(taken ? KeyState::Taken : KeyState::On, registration.state);
        EXPECT_EQ(taken ? static_cast<unsigned long>(ERROR_HOTKEY_ALREADY_REGISTERED) : 0ul, registration.error);
    }
}

struct PressCase {
    const char* held;
    int functionKey;
    int downs;  // more than one: held until the keyboard repeats it
    std::optional<SystemKey> arrives;  // none: the press is not one of the keys
};

struct ListeningCase {
    const char* modifiers;  // as --key-modifiers takes them
    std::vector<PressCase> presses;
};

TEST(SystemKeys, EachPressOfAKeyArrivesOnceWithWhatItAsksFor) {
    const ListeningCase cases[] = {
        {"ctrl+shift",
         {
             {"ctrl+shift", 1, 1, SystemKey{1, KeyAction::Preset, 1}},
             {"ctrl+shift", 2, 1, SystemKey{2, KeyAction::Preset, 2}},
             {"ctrl+shift", 3, 1, SystemKey{3, KeyAction::Preset, 3}},
             {"ctrl+shift", 4, 1, SystemKey{4, KeyAction::Preset, 4}},
             {"ctrl+shift", 5, 4, SystemKey{5, KeyAction::Preset, 5}},
             {"ctrl+shift", 6, 1, SystemKey{6, KeyAction::Preset, 6}},
             {"ctrl+shift", 7, 1, SystemKey{7, KeyAction::Preset, 7}},
             {"ctrl+shift", 8, 1, SystemKey{8, KeyAction::Preset, 8}},
             {"ctrl+shift", 9, 1, SystemKey{9, KeyAction::Preset, 9}},
             {"ctrl+shift", 10, 1, SystemKey{10, KeyAction::Defaults, 0}},
             {"ctrl+shift", 11, 4, SystemKey{11, KeyAction::NextPreset, 0}},
             {"shift", 1, 1, std::nullopt},
             {"ctrl", 2, 1, std::nullopt},
             {"ctrl+alt+shift", 3, 1, std::nullopt},
             {"ctrl+shift", 12, 1, std::nullopt},
             {"ctrl+shift", 1, 1, SystemKey{1, KeyAction::Preset, 1}},
         }},
        {"ctrl+alt+shift",
         {
             {"ctrl+alt+shift", 1, 1, SystemKey{1, KeyAction::Preset, 1}},
             {"ctrl+shift", 2, 1, std::nullopt},
             {"ctrl+alt+shift", 10, 3, SystemKey{10, KeyAction::Defaults, 0}},
             {"ctrl+alt+shift", 11, 1, SystemKey{11, KeyAction::NextPreset, 0}},
         }},
    };
    for (const ListeningCase& c : cases) {
        SCOPED_TRACE(c.modifiers);
        Received received;
        // Each press is answered with a sound, as the checker does: its playing holds no press up.
        SystemKeys keys(Modifiers(c.modifiers), [&received](const SystemKey& key) {
            PlayKeySound(KeySound::Changed);
            received.add(key);
        });
        ExpectEveryKey(keys);
        std::vector<SystemKey> expected;
        for (const PressCase& press : c.presses) {
            SCOPED_TRACE("F" + std::to_string(press.functionKey) + " with " + press.held);
            SendKey(press.held, press.functionKey, false, press.downs);
            if (press.arrives) {
                // Let go only once it has arrived: a held key, as a player holds it.
                expected.push_back(*press.arrives);
                EXPECT_EQ(expected.size(), received.waitFor(expected.size()).size());
            }
            SendKey(press.held, press.functionKey, true);
        }
        // Presses arrive in order: a press that should not have come, or one that came twice,
        // would stand before the last.
        EXPECT_EQ(expected, received.waitFor(expected.size()));
    }
}

TEST(SystemKeys, AKeyAnotherProgramHoldsIsReportedAndStaysItsOwn) {
    const std::unique_ptr<ChildProcess> holder = StartHolder({3});
    ASSERT_TRUE(Says(*holder, "F3 on")) << holder->output();
    Received received;
    {
        SystemKeys keys(DefaultKeyModifiers, [&received](const SystemKey& key) { received.add(key); });
        ExpectEveryKey(keys, 3);
        Press("ctrl+shift", 3);
        Press("ctrl+shift", 4);
        EXPECT_EQ(std::vector<SystemKey>{SystemKeyTable[3]}, received.waitFor(1));
        EXPECT_EQ(0, holder->finish()) << holder->output();
        EXPECT_TRUE(Says(*holder, "pressed F3")) << holder->output();
    }
    EXPECT_EQ(std::vector<SystemKey>{SystemKeyTable[3]}, received.all());
}

TEST(SystemKeys, AKeyPressedAgainWhileItsLastPressIsAtWorkCountsAgain) {
    // F2, F2 flips between two looks: the second press must not be taken for a held key's
    // repeat because the first one's work still ran when it was let go.
    const HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Received received;
    {
        SystemKeys keys(DefaultKeyModifiers, [&](const SystemKey& key) {
            SetEvent(entered);
            WaitForSingleObject(release, 5000);
            received.add(key);
        });
        ExpectEveryKey(keys);
        Press("ctrl+shift", 2);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 5000));
        Press("ctrl+shift", 2);
        Press("ctrl+shift", 5);
        SetEvent(release);
        EXPECT_EQ((std::vector<SystemKey>{SystemKeyTable[1], SystemKeyTable[1], SystemKeyTable[4]}), received.waitFor(3));
    }
    CloseHandle(entered);
    CloseHandle(release);
}

// Stops the keys on a thread of its own, and looks whether the press under way had finished by then.
struct Stopper {
    SystemKeys& keys;
    const std::atomic<bool>& pressFinished;
    bool finishedFirst = false;

    static DWORD WINAPI Run(void* self) {
        Stopper& stopper = *static_cast<Stopper*>(self);
        stopper.keys.stop();
        stopper.finishedFirst = stopper.pressFinished;
        return 0;
    }
};

TEST(SystemKeys, AStopFromAnotherThreadLetsThePressUnderWayFinishAndGivesEveryKeyBack) {
    const HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> presses = 0;
    std::atomic<bool> pressFinished = false;
    SystemKeys keys(DefaultKeyModifiers, [&](const SystemKey&) {
        ++presses;
        SetEvent(entered);
        WaitForSingleObject(release, 5000);
        pressFinished = true;
    });
    ExpectEveryKey(keys);
    Press("ctrl+shift", 2);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 5000));

    Stopper stopper{keys, pressFinished};
    const HANDLE thread = CreateThread(nullptr, 0, &Stopper::Run, &stopper, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // The stop is asked while the press is under way, then the press may finish.
    Sleep(100);
    SetEvent(release);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
    EXPECT_TRUE(stopper.finishedFirst);

    // Another program now has every key, and their presses.
    const std::unique_ptr<ChildProcess> holder = StartHolder({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (const SystemKey& key : SystemKeyTable) {
        EXPECT_TRUE(Says(*holder, "F" + std::to_string(key.functionKey) + " on")) << holder->output();
    }
    Press("ctrl+shift", 2);
    EXPECT_EQ(0, holder->finish()) << holder->output();
    EXPECT_TRUE(Says(*holder, "pressed F2")) << holder->output();
    EXPECT_EQ(1, presses);
    CloseHandle(entered);
    CloseHandle(release);
}

}  // namespace
