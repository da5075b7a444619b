// What each setting is, in the player's words: the description the page shows beside it.
#pragma once

#include <cstddef>
#include <string>

#include "words/Words.h"

// The description of setting `setting` (an index in PickupSettings): catalog message
// "setting.<key>" for a number setting, "setting.PickupColor" with the entry's number for a
// colour entry. In English these say what the comments of the release's settings file say.
std::string SettingDescription(const Words& words, std::size_t setting);
