// What a press of one of the checker's keys does to the settings file. Each press is one change
// through the settings writer, decided afresh from the file and the presets as they are now:
// a preset saved a moment ago is under its number at once.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/SettingsWriter.h"
#include "keys/SystemKeys.h"

// For each key, the version that its last press replaced, in this run: a number key (or the
// defaults' key) pressed again while its look is still on goes back to it.
class KeyMemory {
public:
    const std::string& replacedBy(const SystemKey& key) const { return versions_[slot(key)]; }
    void remember(const SystemKey& key, std::string version) { versions_[slot(key)] = std::move(version); }

private:
    static std::size_t slot(const SystemKey& key) { return static_cast<std::size_t>(key.functionKey - 1); }
    std::array<std::string, SystemKeyTable.size()> versions_;
};

enum class PressResult {
    Changed,        // the preset, the defaults, or the version remembered, written
    NoPreset,       // no preset carries that number (for Next: no preset carries any)
    LookOnAlready,  // its look is on, and the key remembers no version to go back to
    NumberTwice,    // two presets or more carry the number: neither is applied
    PresetRefused,  // the preset has problems, and is not applied
    Busy,           // another writer has the turn, or the file changed meanwhile: press again
    NotWritten,     // the settings file could not be read or written
};

struct PressOutcome {
    PressResult result = PressResult::NotWritten;
    SystemKey key{};
    bool wentBack = false;               // Changed back to the version the key's last press replaced
    std::string preset;                  // the preset applied, or refused; empty for the defaults
    std::vector<std::string> claimants;  // the presets that carry the number, for NumberTwice
    std::vector<std::string> problems;   // the preset's, in the checker's words, for PresetRefused
    FileProblem file;                    // the preset file's problem, for PresetRefused: before `problems`
    WriteOutcome write;                  // the writer's answer, where it was asked
};

// Presses `key` for the settings file at `settingsPath` (made from `defaults` where there is
// none yet). Never waits for another writer: a busy file is answered at once.
PressOutcome PressKey(const std::filesystem::path& settingsPath, const std::filesystem::path& defaults, const SystemKey& key,
                      KeyMemory& memory);
