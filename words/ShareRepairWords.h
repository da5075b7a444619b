// The player's words for what was repaired in a shared text: one line, made here for the
// page's preview and the command line's --import alike.
#pragma once

#include <string>
#include <vector>

#include "presets/ShareTextRepair.h"
#include "words/Words.h"

// "repaired 3 non-breaking spaces and a code fence", in the order of `repairs`; empty when
// there are none. English is ASCII only, as a Windows console shows it.
std::string ShareRepairLine(const Words& words, const std::vector<ShareRepairCount>& repairs);
