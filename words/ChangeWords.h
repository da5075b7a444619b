// The player's words for what a change through the writer did, why it refused, what to do
// then, and its history: made here from the writer's data, for the command line and the page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "edit/SettingsHistory.h"
#include "edit/SettingsWriter.h"
#include "words/Words.h"

// "PickupSize = 2.5"; a colour entry with its five fields.
std::string SettingAfterText(const SettingDelta& delta);

// What a written change did, one line each: the backup kept, the file made, each setting set.
// "nothing to change in PATH" where nothing was written.
std::vector<std::string> ChangeLines(const Words& words, const WriteOutcome& outcome, const std::filesystem::path& path,
                                     const std::filesystem::path& defaults);

// Why the writer refused a change of the settings file `path`.
std::string WriteProblemText(const Words& words, const WriteProblem& problem, const std::filesystem::path& path);
std::vector<std::string> WriteProblemLines(const Words& words, const std::vector<WriteProblem>& problems,
                                           const std::filesystem::path& path);

// What the player can do about a refused change of the settings file `path`, after the
// problems: empty where there is nothing more to say than they do.
std::string WriteAdvice(const Words& words, WriteStatus status, WriteObstacle obstacle, const std::filesystem::path& path);

// What follows from a history that cannot be used.
enum class HistoryConsequence {
    CannotShow,  // no history can be shown
    NotKept,     // the change was made, but the version before it is not kept
};

// Why the history folder `folder` cannot be used, what follows, and what to do; empty where
// it can.
std::string HistoryProblemText(const Words& words, HistoryState state, const std::filesystem::path& folder,
                               HistoryConsequence consequence);

// "page", "command line", "preset \"Night\"", "changed outside the tools"...
std::string SourceText(const Words& words, const ChangeOrigin& origin);

// "PickupSize 2 -> 3, ColorEntry5 ... -> ..." for a listing; "no setting changed" where none did.
std::string DeltasText(const Words& words, const std::vector<SettingDelta>& changes);
