/*
 * Reads the page's presets requests and answers them: the list, a text to share, a preview of a
 * shared text, saving, deleting, key numbers, and applying a preset or a shared text.
 * ParsePresetRequest checks, for each PresetAsk, the members it needs. The handlers call the
 * presets with AnswerAtOnce, and PresetAnswer gives saving, deleting and key numbers the same 200
 * answer: the list read anew, an outcome name, problems, done and any advice. Applying goes
 * through ApplyValues into the same write as a change, so MakeChange answers it.
 */
#include "page/PagePresets.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "basis/Text.h"
#include "basis/ValueText.h"
#include "presets/Presets.h"
#include "presets/SharedText.h"
#include "words/ReportWords.h"
#include "words/PresetWords.h"
#include "words/ShareRepairWords.h"

using nlohmann::json;

namespace {

PresetRequest Refused(std::string problem) {
    PresetRequest request;
    request.problem = std::move(problem);
    return request;
}

// Takes member `name` of `body` as a text into `into`; false when it is missing or no text.
bool TakeText(const json& body, const char* name, std::string& into) {
    // On false, `into` is left as it was.
    if (!body.contains(name) || !body[name].is_string()) return false;
    into = body[name].get<std::string>();
    return true;
}

std::string NeedsText(const char* name) { return "The request needs \"" + std::string(name) + "\" as a text."; }

// An answer with nothing printed and no version written.
ChangeAnswer JsonOnly(int status, json body) { return {status, std::move(body), {}, {}}; }

ChangeAnswer ProblemsOnly(const Words& words, int status, const std::vector<PresetProblem>& problems) {
    return JsonOnly(status, {{"problems", PageTexts(PresetProblemLines(words, problems))}});
}

// Advice for a presets folder that may not be written, as the writer's for the settings file's
// folder; the writer's other words speak of the settings file alone.
std::string PresetAdvice(const Words& words, const PresetOutcome& outcome) {
    // Only a folder that may not be written gets advice; an empty text means the answer has no
    // "advice" member.
    if (outcome.obstacle != WriteObstacle::FolderNotWritable) return {};
    return words(Msg::PresetAdviceFolderNotWritable);
}

// `problems` and `done` in words where the page's own answer has them, else the outcome's.
ChangeAnswer PresetAnswer(const Words& words, const PageFile& file, const PresetOutcome& outcome, const char* outcomeName,
                          std::vector<std::string> problems = {}, std::vector<std::string> done = {}) {
    // An empty list falls back to the outcome's problems, so a caller cannot replace them with
    // none.
    if (problems.empty()) problems = PresetProblemLines(words, outcome.problems);
    if (done.empty() && outcome.done) done.push_back(PresetDoneText(words, *outcome.done));
    json body = PagePresetList(file);
    body["outcome"] = outcomeName;
    body["problems"] = PageTexts(problems);
    body["done"] = PageTexts(done);
    if (const std::string advice = PresetAdvice(words, outcome); !advice.empty()) body["advice"] = advice;
    // The status is 200 whatever the outcome; the page learns the result from "outcome", and the
    // done lines also go to the console.
    return {200, std::move(body), std::move(done), {}};
}

ChangeAnswer ApplyValues(const Words& words, const PageFile& file, const PresetValues& read, const std::string& expect) {
    // When the values could not be read, a refused write carrying only the read's status is
    // answered in a change's shape, with the preset's problems in words.
    if (!read.values) {
        WriteOutcome refused;
        refused.status = read.status;
        ChangeAnswer answer = ChangeAnswerOf(words, file, std::move(refused), PresetProblemLines(words, read.problems));
        // The writer's advice for NoFile is about the settings file: here a preset or its folder
        // could not be read.
        if (read.status == WriteStatus::NoFile) {
            answer.body["advice"] = words(Msg::PresetAdviceUnreadable);
        }
        return answer;
    }
    // The preset's values become the write's values, guarded by the version the page showed.
    SettingsWrite write = WriteAgainst(expect);
    write.values = *read.values;
    return MakeChange(words, file, write);
}

}  // namespace

PresetRequest ParsePresetRequest(std::string_view body, PresetAsk ask) {
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return Refused("The request is not valid JSON.");
    if (!parsed.is_object()) return Refused("The request must be a JSON object.");
    PresetRequest request;
    // These asks name a preset; Preview and ApplyShared work from a text instead.
    const bool named = ask == PresetAsk::Save || ask == PresetAsk::Apply || ask == PresetAsk::Delete || ask == PresetAsk::Key;
    if (named && !TakeText(parsed, "name", request.name)) return Refused(NeedsText("name"));
    if (ask == PresetAsk::Key) {
        // A number out of range is taken here, and refused by the presets with their other refusals.
        if (!parsed.contains("key") || !(parsed["key"].is_null() || parsed["key"].is_number_integer())) {
            return Refused("The request needs \"key\" as a whole number, or null for none.");
        }
        // A null key leaves request.key empty, asking for the number to be taken away; reading it
        // as 64 bits keeps a large number from wrapping before the range check.
        if (parsed["key"].is_number_integer()) {
            const std::int64_t key = parsed["key"].get<std::int64_t>();
            request.key = key < FirstKeyNumber || key > LastKeyNumber ? 0 : static_cast<int>(key);
        }
    }
    if (ask == PresetAsk::Apply || ask == PresetAsk::ApplyShared) {
        if (!TakeText(parsed, "expect", request.expect)) return Refused(NeedsText("expect"));
    }
    const bool texted = ask == PresetAsk::Preview || ask == PresetAsk::ApplyShared;
    // For Save the text is optional: with it, the preset is saved from a shared text instead of
    // from the settings file.
    if (texted || (ask == PresetAsk::Save && parsed.contains("text"))) {
        std::string text;
        if (!TakeText(parsed, "text", text)) return Refused(NeedsText("text"));
        request.text = std::move(text);
    }
    // "replace" is read only when saving, and stays at its default when missing.
    if (ask == PresetAsk::Save && parsed.contains("replace")) {
        if (!parsed["replace"].is_boolean()) return Refused("\"replace\" is true or false.");
        request.replace = parsed["replace"].get<bool>();
    }
    return request;
}

json PagePresetList(const PageFile& file) {
    PresetKeys keys;
    // With no settings file no folder is listed, so the answer is built from an empty PresetKeys.
    if (!file.path.empty()) keys = ListPresetKeys(PresetFolder(file.path));
    const PresetListing& listing = keys.listing;
    json clashes = json::array();
    for (const std::vector<std::string>& clash : listing.clashes) clashes.push_back(clash);
    json numbers = json::object();
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        // numbers is read at the same index as names; presets without a key number are left out of
        // "keys".
        if (keys.numbers[i]) numbers[listing.names[i]] = *keys.numbers[i];
    }
    json claimedTwice = json::array();
    for (const int number : KeyNumbersClaimedTwice(keys)) {
        claimedTwice.push_back({{"key", number}, {"presets", keys.carrying(number)}});
    }
    return {{"presets", listing.names},
            {"clashes", std::move(clashes)},
            {"unreadable", listing.state == PresetFolderState::Unreadable},
            {"keys", std::move(numbers)},
            {"free", FreeKeyNumbers(keys)},
            {"claimedTwice", std::move(claimedTwice)}};
}

ChangeAnswer PageShareText(const Words& words, const PageFile& file, const std::optional<std::string>& name) {
    if (!name) {
        // Without a name, the settings file's current values are shared, under an empty preset
        // name.
        const PresetValues current = ReadSettingsValues(file.path);
        if (!current.values) return ProblemsOnly(words, 500, current.problems);
        return JsonOnly(200, {{"text", PresetText(*current.values, "")}});
    }
    const PresetValues preset = ReadPreset(file.path, *name);
    if (!preset.values) {
        // A missing preset answers 404, an unreadable one (NoFile) 500, any other refusal 422.
        const int status = preset.missing ? 404 : preset.status == WriteStatus::NoFile ? 500 : 422;
        return ProblemsOnly(words, status, preset.problems);
    }
    return JsonOnly(200, {{"text", PresetText(*preset.values, preset.name)}});
}

ChangeAnswer PagePreviewShared(const Words& words, const PageFile& file, const PresetRequest& request) {
    const PresetValues shared = ReadDeliveredText(request.text.value_or(""), SharedProblems::Listed);
    json changes = json::array();
    // The settings file is read only once the shared text was accepted; a refused text answers
    // with no changes.
    if (shared.values) {
        const PresetValues current = ReadSettingsValues(file.path);
        if (!current.values) return ProblemsOnly(words, 500, current.problems);
        for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
            // Only settings that differ are listed, "now" from the file and "then" from the shared
            // text.
            if (SameSettingValue(i, *current.values, *shared.values)) continue;
            changes.push_back({{"key", std::string(PickupSettings[i].key)},
                               {"now", SettingValueText(i, *current.values)},
                               {"then", SettingValueText(i, *shared.values)}});
        }
    }
    return JsonOnly(200, {{"refused", !shared.values},
                          {"name", shared.name},
                          {"problems", PageTexts(PresetProblemLines(words, shared.problems))},
                          {"repaired", ShareRepairLine(words, shared.repairs)},
                          {"changes", std::move(changes)}});
}

// As with a change, the page waits for no other writer of the presets: its player is told at
// once, and may try again, and the page's other changes do not queue behind the wait.
ChangeAnswer PageSavePreset(const Words& words, const PageFile& file, const PresetRequest& request) {
    PresetOutcome outcome;
    if (request.text) {
        const PresetValues shared = ReadDeliveredText(*request.text, SharedProblems::Listed);
        // An unreadable shared text is answered as bad input before the presets folder is touched.
        if (!shared.values) {
            outcome.status = WriteStatus::BadInput;
            outcome.problems = shared.problems;
            return PresetAnswer(words, file, outcome, "bad-input");
        }
        outcome = SavePresetValues(file.path, request.name, *shared.values, request.replace, TurnWait::AnswerAtOnce);
    } else {
        outcome = SavePreset(file.path, request.name, request.replace, TurnWait::AnswerAtOnce);
    }
    if (outcome.status == WriteStatus::Written) return PresetAnswer(words, file, outcome, "written");
    // `exists` is tested before the status, so a name already taken without `replace` answers
    // "exists".
    if (outcome.exists) return PresetAnswer(words, file, outcome, "exists");
    return PresetAnswer(words, file, outcome, outcome.status == WriteStatus::BadInput ? "bad-input" : "not-written");
}

ChangeAnswer PageDeletePreset(const Words& words, const PageFile& file, const PresetRequest& request) {
    const PresetOutcome outcome = DeletePreset(file.path, request.name, TurnWait::AnswerAtOnce);
    if (outcome.status == WriteStatus::Written) return PresetAnswer(words, file, outcome, "deleted");
    if (outcome.missing) return PresetAnswer(words, file, outcome, "not-found");
    return PresetAnswer(words, file, outcome, outcome.status == WriteStatus::BadInput ? "bad-input" : "not-written");
}

ChangeAnswer PageSetPresetKey(const Words& words, const PageFile& file, const PresetRequest& request) {
    PresetOutcome outcome = SetPresetKeyNumber(file.path, request.name, request.key, TurnWait::AnswerAtOnce);
    // Key refusals are answered before the write's status, with words of the page's own; Taken
    // words its message by the number of holders.
    switch (outcome.keyRefusal) {
        case KeyNumberRefusal::OutOfRange: return PresetAnswer(words, file, outcome, "bad-input", {words(Msg::PresetKeyOutOfRange)});
        case KeyNumberRefusal::Taken:
            return PresetAnswer(words, file, outcome, "taken",
                                {words.counted(Msg::PresetKeyTakenBy, outcome.keyHolders.size(),
                                               {{"key", *request.key}, {"presets", QuotedListText(words, outcome.keyHolders)}})});
        case KeyNumberRefusal::None: break;
    }
    if (outcome.status == WriteStatus::Written) {
        // A key number in the outcome means one was given; none means it was taken away.
        const std::string done = outcome.keyNumber
                                     ? words(Msg::PresetKeyGiven, {{"name", request.name}, {"key", *outcome.keyNumber}})
                                     : words(Msg::PresetKeyTakenAway, {{"name", request.name}});
        return PresetAnswer(words, file, outcome, "written", {}, {done});
    }
    if (outcome.missing) return PresetAnswer(words, file, outcome, "not-found");
    return PresetAnswer(words, file, outcome, outcome.status == WriteStatus::BadInput ? "bad-input" : "not-written");
}

ChangeAnswer PageApplyPreset(const Words& words, const PageFile& file, const PresetRequest& request) {
    // Reads the named preset and applies it as a change against `expect`.
    return ApplyValues(words, file, ReadPreset(file.path, request.name), request.expect);
}

ChangeAnswer PageApplyShared(const Words& words, const PageFile& file, const PresetRequest& request) {
    // A missing text is read as an empty one, which the shared-text reader then judges.
    return ApplyValues(words, file, ReadDeliveredText(request.text.value_or(""), SharedProblems::Listed), request.expect);
}
