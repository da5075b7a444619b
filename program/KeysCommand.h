// --keys: the system-wide keys that apply presets while the game has the focus, each press one
// change of the settings file, answered by a sound and a line in the checker's window.
#pragma once

#include "words/Words.h"

#include <filesystem>

#include "basis/ExitStatus.h"
#include "keys/KeyModifiers.h"

// Listens until the checker's window closes or Ctrl+C, after the list of keys; natively, says
// that there are no system-wide keys here and where they are.
ExitStatus ListenForKeys(const Words& words, const std::filesystem::path& settings, const std::filesystem::path& defaults,
                         KeyModifiers modifiers);
