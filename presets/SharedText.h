// A shared text as it reaches a player, pasted from a chat or a web page or saved from one:
// repaired as ShareTextRepair undoes their changes, read as ReadSharedText reads it, and held
// to the count of settings its header gives, so that a text cut off on its way is told apart
// from one that says less. A preset's own file is none of this: it is read as it stands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "presets/Presets.h"

// The count that `line` gives, as SettingsCountLine writes it, when it is such a line, blanks around it aside; a line cut off
// in its middle gives none.
std::optional<std::size_t> SettingsCountIn(std::string_view line);

enum class SharedProblems {
    Listed,  // the page shows them beside the values, and the player decides
    Refuse,  // the command line refuses a text with any, as ReadPresetText does
};

// A delivered text. One that today's limits refuse (over 64 KiB, UTF-16, NUL or control bytes,
// blank) is refused as ReadSharedText refuses it, judged on the text as it came; any other is
// repaired, its repairs kept in `repairs`, then read. When its header gives a count and it
// holds fewer settings' lines, it is refused with ShareCutOff alone; when it holds more, that
// is one more problem, ShareMoreThanCounted: nothing was lost, but the text is not as it was
// made. A text without a count is read as before counts.
PresetValues ReadDeliveredText(std::string_view text, SharedProblems problems);
