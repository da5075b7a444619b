// --history: the changes kept in the history of the settings file, newest first, in the
// player's words.
#pragma once

#include "words/Words.h"

#include <filesystem>

#include "basis/ExitStatus.h"

// Lists the history of the settings file `settings`, problems first on the error output;
// writes nothing anywhere.
ExitStatus ListHistoryCommand(const Words& words, const std::filesystem::path& settings);
