// The settings page's data: the state of the settings file it shows, as JSON for the page's
// script. Portable: the server around it is another part's work.
#pragma once

#include "words/Words.h"

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "checker/Report.h"
#include "edit/SettingsWriter.h"
#include "keys/KeyModifiers.h"
#include "words/Catalog.h"

// The file the page shows and changes, and what the checker found out before it read it.
struct PageFile {
    std::filesystem::path path;
    std::filesystem::path defaults;  // the release's file that makes it when it is missing; empty for none
    Report folder;         // the subject and the remarks on the game folder and the file search
    bool keysAtStart = false;                        // the system-wide keys are on from the start
    KeyModifiers keyModifiers = DefaultKeyModifiers;  // held with them
    const Catalog* language = nullptr;  // the page's first language (--language); none: the browser's
};

// The file's version as it stands now; empty when it does not exist or cannot be read whole.
std::string CurrentVersion(const std::filesystem::path& path);

// The whole state of the file as it stands now: the summary, the problems and all settings.
nlohmann::json PageState(const Words& words, const PageFile& file);

// The same after a change, from the file as the writer left it: read anew only when the writer
// did not read it.
nlohmann::json PageState(const Words& words, const PageFile& file, const WriteOutcome& written);

// Only the version, when the page already shows it: {"version": ..., "unchanged": true}.
nlohmann::json UnchangedState(const std::string& version);
