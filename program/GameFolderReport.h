// What the checker tells of a game folder before it reads the settings file: the game's build,
// the first-run copy and where the plug-in finds the file. Each step adds remarks to a report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "program/GameFolder.h"

#include "checker/Report.h"
#include "words/Words.h"

// The game's build, from the executables in the folder; whether any is a game at all.
bool DescribeBuilds(const std::filesystem::path& folder, Report& report);

// Where the folder holds no settings file yet but the release's beside the game, copies that
// one to the settings file's name there. The only step that writes: an existing file is never
// replaced.
void MakeFirstRunCopy(const std::filesystem::path& folder, bool hasGame, Report& report);

// The settings file the plug-in reads in the folder, the ones it shadows and the ones saved
// under a near name; empty when it reads none: the folder's path is too long for the plug-in,
// or holds letters that its narrow path loses. Writes nothing.
std::filesystem::path DescribeSearch(const std::filesystem::path& folder, Report& report);

// That the plug-in reads no settings file of this folder, where its narrow path loses letters of
// the folder's name; none where the path holds.
std::optional<Remark> NarrowPathProblem(const std::filesystem::path& folder, const SettingsSearch& search);

// For a change written in `folder`: a note that the plug-in will not read the file there, and
// why; empty where it will.
std::string PluginPassesOver(const Words& words, const std::filesystem::path& folder);
