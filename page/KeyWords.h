// The words for the system-wide keys: their names as a player presses them, what each does,
// the line a press leaves in the checker's window, and the list shown when they start.
#pragma once

#include <string>
#include <vector>

#include "keys/KeyModifiers.h"
#include "keys/KeyPress.h"
#include "keys/KeySounds.h"
#include "keys/SystemKeys.h"
#include "presets/Presets.h"

// "Ctrl+Shift+F2".
std::string KeyName(const SystemKey& key, KeyModifiers modifiers);

// "preset 2", "every setting at its default", "the next numbered preset".
std::string KeyMeaning(const SystemKey& key);

// Why `--key-modifiers` refused its text.
std::string ModifiersProblemText(const ModifiersRead& read);

// The line of one press, after its time: the key, the preset, and how many settings changed,
// or why nothing did and what to do.
std::string PressLine(const PressOutcome& outcome, KeyModifiers modifiers);

// The sound that answers a press.
KeySound PressSound(const PressOutcome& outcome);

// The keys as they start: the problems first (keys another program holds, keys refused), then
// each key that works and what it does, with the presets that carry each number now.
std::vector<std::string> KeyListLines(const SystemKeysStarted& started, KeyModifiers modifiers, const PresetKeys& presets);
