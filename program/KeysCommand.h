// --keys: the system-wide keys that apply presets while the game has the focus, each press one
// change of the settings file, answered by a sound and a line in the checker's window.
#pragma once

#include <filesystem>
#include <memory>

#include "basis/ExitStatus.h"
#include "keys/KeyModifiers.h"

class SystemKeys;

// The keys for the settings file `settings` (made from `defaults` where there is none), from
// construction to destruction; the list of keys is shown when they start.
class KeysForSettings {
public:
    KeysForSettings(std::filesystem::path settings, std::filesystem::path defaults, KeyModifiers modifiers);
    ~KeysForSettings();
    KeysForSettings(const KeysForSettings&) = delete;
    KeysForSettings& operator=(const KeysForSettings&) = delete;

    // Whether the keys listen; where not, the checker has said why.
    bool listening() const;
    // Waits until the checker's window closes or Ctrl+C.
    void untilConsoleCloses();

private:
    struct Listening;
    std::unique_ptr<Listening> listening_;
};

// Listens until the checker's window closes or Ctrl+C; natively, says that there are no
// system-wide keys here and where they are.
ExitStatus ListenForKeys(const std::filesystem::path& settings, const std::filesystem::path& defaults, KeyModifiers modifiers);
