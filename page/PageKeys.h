// The system-wide keys as the page shows them and switches them on and off: for as long as the
// checker runs, on its settings file.
#pragma once

#include "words/Words.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "page/KeysForSettings.h"
#include "page/PageState.h"

// {"available", "why" (where there are none), "on", "keys": [{"key", "does", "state", "problem"}]},
// each key's state "on", "held" (by another program), "failed" or "off"; `keys` is none while
// they are off.
nlohmann::json PageKeysState(const Words& words, const KeysForSettings* keys, const PageFile& file);

// The body of a switch: {"on": true} or {"on": false}; the problem when it is neither.
struct KeysSwitch {
    bool on = false;
    std::string problem;
};
KeysSwitch ParseKeysSwitch(std::string_view body);
