// The checker's system-wide keys: with the game in the focus, Ctrl+Shift+F1 to F9 apply the
// numbered presets 1 to 9, F10 puts every setting at its default and F11 applies the next
// numbered preset. On Windows they are registered with the system on a thread of their own;
// natively there are none. What a press does, and every word about it, is the caller's.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "keys/KeyModifiers.h"

// What a key asks for.
enum class KeyAction {
    Preset,      // the numbered preset SystemKey::preset
    Defaults,    // every setting at its default
    NextPreset,  // the numbered preset after the one applied last
};

struct SystemKey {
    int functionKey;  // 1 for F1 up to 11 for F11
    KeyAction action;
    int preset;       // 1 to 9 for KeyAction::Preset, else 0

    friend constexpr bool operator==(const SystemKey&, const SystemKey&) = default;
};

// Every key, in order. F12 is left out: Windows keeps it for debuggers.
inline constexpr std::array<SystemKey, 11> SystemKeyTable = {{
    {1, KeyAction::Preset, 1},
    {2, KeyAction::Preset, 2},
    {3, KeyAction::Preset, 3},
    {4, KeyAction::Preset, 4},
    {5, KeyAction::Preset, 5},
    {6, KeyAction::Preset, 6},
    {7, KeyAction::Preset, 7},
    {8, KeyAction::Preset, 8},
    {9, KeyAction::Preset, 9},
    {10, KeyAction::Defaults, 0},
    {11, KeyAction::NextPreset, 0},
}};

// Whether a key's presses reach this program.
enum class KeyState {
    On,      // registered: its presses arrive
    Taken,   // another program (or another listener in this one) holds the same keys
    Failed,  // refused for another reason, KeyRegistration::error says which
};

struct KeyRegistration {
    SystemKey key;
    KeyState state;
    unsigned long error;  // the system's error code; 0 when on
};

enum class SystemKeysStart {
    Listening,     // the keys' threads run; each key's own state is in SystemKeysStarted::keys
    NoSystemKeys,  // this system has no system-wide keys (everywhere but Windows)
    Failed,        // the thread or its window could not be made; SystemKeysStarted::error says why
};

struct SystemKeysStarted {
    SystemKeysStart kind = SystemKeysStart::NoSystemKeys;
    unsigned long error = 0;                // the system's error code, when Failed
    std::vector<KeyRegistration> keys;      // one per key of the table when Listening, else none
};

// Whether this system has system-wide keys at all (Windows).
bool SystemWideKeysExist();

// Listens for the system-wide keys from construction to stop() or destruction. Each key is
// registered with the chosen modifiers and without repeat: a held key counts once.
class SystemKeys {
public:
    // Called on a thread of the keys' own, once per press, one call at a time in the order of
    // the presses: a press made during another's call waits for it. It must not throw.
    using Press = std::function<void(const SystemKey&)>;

    // Registers every key of the table with `modifiers` on a thread of its own, and returns
    // once each key is on or refused.
    SystemKeys(KeyModifiers modifiers, Press press);
    // Stops. Never from within `press`.
    ~SystemKeys();
    SystemKeys(const SystemKeys&) = delete;
    SystemKeys& operator=(const SystemKeys&) = delete;

    const SystemKeysStarted& started() const { return started_; }

    // Takes no press more, lets a call of `press` under way finish, unregisters every key and
    // ends the thread; then returns. Any thread may call it (a Ctrl+C handler too), any number
    // of times, but never while holding what `press` may wait for. From within `press` it only
    // asks: the thread ends once `press` returns.
    void stop();

    // Waits until the keys stop: until the console window closes or Ctrl+C is pressed in it
    // (which stop them, a press under way finished first), or stop() is called. `waiting` is
    // called once both are taken, so that what it tells the player holds from then on. At once
    // where there are no keys, without calling `waiting`.
    void untilConsoleCloses(const std::function<void()>& waiting);

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
    SystemKeysStarted started_;
};
