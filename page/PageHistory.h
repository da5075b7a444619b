// The settings file's history on the settings page: the changes kept, a kept version compared
// with the file now, and a kept version written back as one more change. Portable, like the
// page's changes; the history itself is the writer's.
#pragma once

#include "words/Words.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "page/PageChange.h"
#include "page/PageState.h"

// {"entries": [{"time", "source", "sourceText", "preset", "before", "after", "state",
// "changes": [{"key", "before", "after"}...]}...], "start": {"version", "state"} or null,
// "torn": N, "problem": TEXT}: the changes kept, newest first, each with the state of the
// version it wrote ("kept", "current", "damaged" or "gone"); "start" is the version before the
// oldest of them; "torn" counts the journal's lines that could not be read, and "problem" says
// why no history can be shown (empty when it can). Reads only.
nlohmann::json PageHistory(const Words& words, const PageFile& file);

// {"version": ID, "lookup": "found"|"unknown"|"damaged", "differences": [{"key", "now",
// "then"}...]}: every setting whose value differs between the file now and the kept version
// `version` (all its digits, or enough of the first to tell it). 500 with {"problems"} when the
// settings file cannot be read. Reads only.
ChangeAnswer PageCompare(const Words& words, const PageFile& file, const std::string& version);

// {"version": ID, "expect": VERSION}: kept version ID written back, against the version of the
// file that the page showed.
ChangeRequest ParseRestore(std::string_view body);

// Writes a kept version back, answered as a change is; a version that is not kept, or damaged,
// is refused (422) in words for the page.
ChangeAnswer PageRestore(const Words& words, const PageFile& file, const SettingsWrite& write);
