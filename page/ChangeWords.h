// The player's words for what a change through the writer did, and for its history: made here
// from the writer's data, for the command line and the page alike.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "edit/SettingsHistory.h"
#include "edit/SettingsWriter.h"

// "PickupSize = 2.5"; a colour entry with its five fields.
std::string SettingAfterText(const SettingDelta& delta);

// What a written change did, one line each: the backup kept, the file made, each setting set.
// "nothing to change in PATH" where nothing was written.
std::vector<std::string> ChangeLines(const WriteOutcome& outcome, const std::filesystem::path& path,
                                     const std::filesystem::path& defaults);

// Why the writer refused a change of the settings file `path`, in the player's words.
std::string WriteProblemText(const WriteProblem& problem, const std::filesystem::path& path);
std::vector<std::string> WriteProblemLines(const std::vector<WriteProblem>& problems, const std::filesystem::path& path);

// Why the history folder `folder` cannot be used, that therefore `consequence`, and what to do;
// empty where it can.
std::string HistoryProblemText(HistoryState state, const std::filesystem::path& folder, const std::string& consequence);

// The same for a change that was made while its history could not be kept.
std::string HistoryNotKeptText(HistoryState state, const std::filesystem::path& folder);

// "page", "command line", "preset \"Night\"", "changed outside the tools"...
std::string SourceText(const ChangeOrigin& origin);

// "PickupSize 2 -> 3, ColorEntry5 ... -> ..." for a listing; "no setting changed" where none did.
std::string DeltasText(const std::vector<SettingDelta>& changes);
