// The words for the system-wide keys: their names as a player presses them, what each does,
// the line a press leaves in the checker's window, and the list shown when they start.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "keys/KeyModifiers.h"
#include "keys/KeyPress.h"
#include "keys/KeySounds.h"
#include "keys/SystemKeys.h"
#include "presets/Presets.h"
#include "words/Words.h"

// "Ctrl+Shift+F2": the names on the keys themselves, the same in every language.
std::string KeyName(const SystemKey& key, KeyModifiers modifiers);

// "preset 2", "every setting at its default", "the next numbered preset".
std::string KeyMeaning(const Words& words, const SystemKey& key);

// Why `--key-modifiers` refused its text.
std::string ModifiersProblemText(const Words& words, const ModifiersRead& read);

// The line of one press, after its time: the key, the preset, and how many settings changed,
// or why nothing did and what to do. `writeProblems`: the writer's refusal of a NotWritten
// press, in the words of the settings file's changes.
std::string PressLine(const Words& words, const PressOutcome& outcome, KeyModifiers modifiers,
                      std::span<const std::string> writeProblems);

// The sound that answers a press.
KeySound PressSound(const PressOutcome& outcome);

// What a key does now: "preset 1: "Night"", "preset 3: no preset has this number yet".
std::string KeyDoes(const Words& words, const SystemKey& key, const PresetKeys& presets);

// What stands in a key's way, when anything does: held by another program, or refused.
std::string KeyProblem(const Words& words, const KeyRegistration& key, KeyModifiers modifiers);

// Why there are no keys, where there are none: "There are no system-wide keys here: ...".
std::string NoKeysText(const Words& words, const SystemKeysStarted& started);

// The keys as they start: the problems first (keys another program holds, keys refused), then
// each key that works and what it does, with the presets that carry each number now.
std::vector<std::string> KeyListLines(const Words& words, const SystemKeysStarted& started, KeyModifiers modifiers,
                                      const PresetKeys& presets);

// The lines the checker shows when the keys start: why there are none, or the list.
std::vector<std::string> KeysStartLines(const Words& words, const SystemKeysStarted& started, KeyModifiers modifiers,
                                        const PresetKeys& presets);
