// The player's words for presets and shared texts: why one was refused, and what a save or a
// removal did. Made from the kinds presets/ returns, for the command line and the page alike.
#pragma once

#include <string>
#include <vector>

#include "presets/PresetProblem.h"
#include "words/Words.h"

// One refusal or warning as a sentence: "there is no preset "Night" in PATH".
std::string PresetProblemText(const Words& words, const PresetProblem& problem);
std::vector<std::string> PresetProblemLines(const Words& words, const std::vector<PresetProblem>& problems);

// "saved preset "Night" as PATH: 3 settings differ from the defaults".
std::string PresetDoneText(const Words& words, const PresetDone& done);
