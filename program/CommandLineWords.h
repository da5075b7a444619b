// The command line's words for the player: the usage text made from the option table, wrapped
// to the console's width, and the words of each refusal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "program/CommandLine.h"
#include "words/Words.h"

// The usage text: the synopsis, each option of the table under its group's heading with its
// argument and help text in two columns, and the exit statuses; lines of at most `width`
// columns where words allow.
std::string UsageText(const Words& words, std::size_t width);

// The lines that tell a refusal, without the program's name.
std::vector<std::string> RefusalLines(const Words& words, const CommandLineRefusal& refusal);

// Whether the usage text follows a refusal: not after a mistaken value (a --set without "=", a
// preset's name), which the usage would bury.
bool RefusalShowsUsage(const CommandLineRefusal& refusal);
