// The system-wide keys for one settings file, from construction to destruction: each press one
// change of the file, answered by a sound and a line for the checker's window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "keys/KeyModifiers.h"
#include "keys/SystemKeys.h"
#include "words/Words.h"

class KeysForSettings {
public:
    // `say` takes each press's line, on a thread of the keys' own, in the words `language` gives
    // at that press.
    KeysForSettings(std::filesystem::path settings, std::filesystem::path defaults, KeyModifiers modifiers,
                    std::function<void(const std::string&)> say,
                    std::function<Words()> language);
    ~KeysForSettings();
    KeysForSettings(const KeysForSettings&) = delete;
    KeysForSettings& operator=(const KeysForSettings&) = delete;

    const SystemKeysStarted& started() const;
    KeyModifiers modifiers() const;
    const std::filesystem::path& settings() const;

    // Waits until the checker's window closes or Ctrl+C; `waiting` is called once either
    // would stop the keys.
    void untilConsoleCloses(const std::function<void()>& waiting);

private:
    struct Listening;
    std::unique_ptr<Listening> listening_;
};
