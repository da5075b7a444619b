// The player's words for the file layer's problems and the value parser's refusals: made at the
// edges from the data that the step which met them sent up.
#pragma once

#include <string>
#include <vector>

#include "basis/FileProblem.h"
#include "basis/ValueText.h"
#include "words/Words.h"

// Why a file could not be read, written, removed or taken turns on, and what to do.
std::string FileProblemText(const Words& words, const FileProblem& problem);

// Why a player's value is not taken, and what to write instead.
std::string ValueProblemText(const Words& words, const ValueProblem& problem);

// The lines of a refusal that a lower layer gave as a file problem (none where there is none)
// followed by sentences made already: the file's problem first, as the step that met it
// stopped there.
std::vector<std::string> ProblemLines(const Words& words, const FileProblem& file, const std::vector<std::string>& others);
