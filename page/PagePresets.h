// The presets that the settings page keeps and the shared texts it passes on: the requests'
// JSON bodies read, and the presets' outcomes turned into the page's answers. Portable, like
// the page's changes; every answer's body is JSON.
#pragma once

#include "words/Words.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "page/PageChange.h"
#include "page/PageState.h"

enum class PresetAsk {
    Save,         // {"name": N, "replace": false, "text": T}: "replace" and "text" may be left out
    Apply,        // {"name": N, "expect": VERSION}
    Delete,       // {"name": N}
    Preview,      // {"text": T}
    ApplyShared,  // {"text": T, "expect": VERSION}
    Key,          // {"name": N, "key": 1 to 9, or null for none}
};

struct PresetRequest {
    std::string name;
    bool replace = false;
    std::optional<std::string> text;
    std::string expect;
    std::optional<int> key;  // Key's number; none for null
    std::string problem;  // why the body is no such request; empty when it is
};

// Reads the body of a request of kind `ask`: every member it needs, of its type.
PresetRequest ParsePresetRequest(std::string_view body, PresetAsk ask);

// {"presets": [NAME...], "clashes": [[NAME...]...], "unreadable": BOOL, "keys": {NAME: N...},
// "free": [N...], "claimedTwice": [{"key": N, "presets": [NAME...]}...]}: the presets beside
// the page's file, as ListPresetFolder orders them; each group of them whose names differ only
// in case; whether the presets folder is there but cannot be read (then no presets); the key
// number of each preset that has one; the numbers no preset carries; each number that two
// presets or more carry, with them.
nlohmann::json PagePresetList(const PageFile& file);

// The share text {"text": T} of the current settings, or with a name of that preset; 404 with
// {"problems": [...]} when there is no such preset, 500 when it or its folder cannot be read.
ChangeAnswer PageShareText(const Words& words, const PageFile& file, const std::optional<std::string>& name);

// What a shared text would change, writing nothing: {"refused", "name", "problems", "repaired",
// "changes": [{"key", "now", "then"}...]}, refused only when it is no text at all or cut off;
// "repaired" is ShareRepairLine's words, empty when nothing was.
ChangeAnswer PagePreviewShared(const Words& words, const PageFile& file, const PresetRequest& request);

// Saves the current settings, or those a shared text gives, as a preset: {"outcome":
// "written"|"exists"|"bad-input"|"not-written", "problems", "advice" (when there is some),
// "done", and the list as PagePresetList gives it}. Console lines in `printed`.
ChangeAnswer PageSavePreset(const Words& words, const PageFile& file, const PresetRequest& request);

// Removes a preset: {"outcome": "deleted"|"not-found"|"bad-input" (a name of presets that
// differ only in case)|"not-written", "problems", "advice" (when there is some), and the list}.
ChangeAnswer PageDeletePreset(const Words& words, const PageFile& file, const PresetRequest& request);

// Gives a preset a key number, or none: {"outcome": "written"|"taken" (another preset carries
// it)|"not-found"|"bad-input" (no number from 1 to 9, or a name of presets that differ only in
// case)|"not-written", "problems", "advice" (when there is some), "done", and the list}.
ChangeAnswer PageSetPresetKey(const Words& words, const PageFile& file, const PresetRequest& request);

// Applies a preset, or what the plug-in reads from a shared text, as one change through the
// writer, answered as a change is.
ChangeAnswer PageApplyPreset(const Words& words, const PageFile& file, const PresetRequest& request);
ChangeAnswer PageApplyShared(const Words& words, const PageFile& file, const PresetRequest& request);
