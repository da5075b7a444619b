/*
 * Builds the page's view of the system-wide keys and reads the body that switches them.
 * PageKeysState answers in one of four ways: none on this system, switched off (every key of the
 * table listed as "off"), started without listening, or listening with each registration's own
 * state. ParseKeysSwitch checks only the body's shape.
 */
#include "page/PageKeys.h"

#include "presets/Presets.h"
#include "words/KeyWords.h"

using nlohmann::json;

namespace {

std::string_view StateName(KeyState state) {
    switch (state) {
        case KeyState::On: return "on";
        // A key taken by another program is sent as "held".
        case KeyState::Taken: return "held";
        case KeyState::Failed: return "failed";
    }
    return "failed";
}

}  // namespace

json PageKeysState(const Words& words, const KeysForSettings* keys, const PageFile& file) {
    // English until the page's language reaches its C++.
    json answer = {{"available", SystemWideKeysExist()}, {"on", false}, {"keys", json::array()}};
    // With no system keys, "on" stays false and "keys" empty; "why" tells the reason.
    if (!SystemWideKeysExist()) {
        answer["why"] = NoKeysText(words, {SystemKeysStart::NoSystemKeys, 0, {}});
        return answer;
    }
    const PresetKeys presets = ListPresetKeys(PresetFolder(file.path));
    if (!keys) {
        // While the keys are off there is no KeysForSettings, so the table is listed with the
        // file's modifiers.
        for (const SystemKey& key : SystemKeyTable) {
            answer["keys"].push_back({{"key", KeyName(key, file.keyModifiers)}, {"does", KeyDoes(words, key, presets)}, {"state", "off"}});
        }
        return answer;
    }
    const SystemKeysStarted& started = keys->started();
    // Keys that started but are not listening leave "on" false and "keys" empty.
    if (started.kind != SystemKeysStart::Listening) {
        answer["why"] = NoKeysText(words, started);
        return answer;
    }
    answer["on"] = true;
    for (const KeyRegistration& key : started.keys) {
        json entry = {{"key", KeyName(key.key, keys->modifiers())}, {"does", KeyDoes(words, key.key, presets)}, {"state", StateName(key.state)}};
        // "problem" is added only where there is one to show.
        if (const std::string problem = KeyProblem(words, key, keys->modifiers()); !problem.empty()) entry["problem"] = problem;
        answer["keys"].push_back(std::move(entry));
    }
    return answer;
}

KeysSwitch ParseKeysSwitch(std::string_view body) {
    const json parsed = json::parse(body, nullptr, false);
    // Broken JSON, a non-object or a non-boolean "on" are all refused; a non-empty problem marks
    // the refusal, with `on` left false.
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("on") || !parsed["on"].is_boolean()) {
        return {false, "A switch of the keys is {\"on\": true} or {\"on\": false}."};
    }
    return {parsed["on"].get<bool>(), {}};
}
