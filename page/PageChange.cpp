/*
 * Turns a settings change sent by the page as JSON into a write and its answer. ParseChange checks
 * the body and builds a SettingsWrite against the version the page saw, stopping at the first
 * problem. MakeChange writes without waiting for another writer. ChangeAnswerOf turns the outcome
 * into an HTTP status, a JSON answer for the page and lines to print.
 */
#include "page/PageChange.h"

#include <utility>

#include "basis/Text.h"
#include "words/ChangeWords.h"

using nlohmann::json;

namespace {

// The write is left default-constructed and the second field carries the reason.
ChangeRequest Refused(std::string problem) { return {{}, std::move(problem)}; }

// A missing member and a member that is not a string both count as not text.
bool IsText(const json& body, const char* member) { return body.contains(member) && body[member].is_string(); }

// A member that may be missing, else an array.
bool IsListOrMissing(const json& body, const char* member) { return !body.contains(member) || body[member].is_array(); }

}  // namespace

namespace {

struct Outcome {
    const char* name;
    int status;
};

Outcome OutcomeOf(const WriteOutcome& outcome) {
    switch (outcome.status) {
        // A write that changed nothing still answers 200, named "unchanged".
        case WriteStatus::Written: return outcome.written ? Outcome{"written", 200} : Outcome{"unchanged", 200};
        // A version mismatch is 409, bad input 422, and the two failures to write are 500.
        case WriteStatus::NotExpectedVersion: return {"stale", 409};
        case WriteStatus::BadInput: return {"bad-input", 422};
        case WriteStatus::NotWritten: return {"not-written", 500};
        case WriteStatus::NoFile: return {"no-file", 500};
    }
    // A status outside the enumerators is answered as not written.
    return {"not-written", 500};
}

}  // namespace

json PageChanges(const std::vector<SettingDelta>& changes) {
    json list = json::array();
    for (const SettingDelta& change : changes) {
        list.push_back({{"key", PickupSettings[change.setting].key}, {"before", change.before}, {"after", change.after}});
    }
    return list;
}

json PageTexts(const std::vector<std::string>& texts) {
    json list = json::array();
    for (const std::string& text : texts) list.push_back(text);
    return list;
}

SettingsWrite WriteAgainst(std::string expect) {
    SettingsWrite write;
    // The writer takes an empty version for any; the page means that it saw no file.
    write.expectNoFile = expect.empty();
    // Moved only after its emptiness was read, since a moved-from string need not keep its value.
    write.expect = std::move(expect);
    write.origin.source = ChangeSource::Page;
    return write;
}

ChangeRequest ParseChange(std::string_view body) {
    // The false turns off exceptions, so invalid JSON comes back as a discarded value instead of
    // throwing.
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return Refused("The change is not valid JSON.");
    // expect must be present as a string, even an empty one; set and reset may be absent, but not
    // of another type.
    if (!parsed.is_object() || !IsText(parsed, "expect") || !IsListOrMissing(parsed, "set") ||
        !IsListOrMissing(parsed, "reset")) {
        return Refused("The change needs \"expect\" as a text, and \"set\" and \"reset\" as lists.");
    }
    ChangeRequest request;
    request.write = WriteAgainst(parsed["expect"].get<std::string>());
    // value() gives an empty array when set is absent, so the loop then does not run.
    for (const json& set : parsed.value("set", json::array())) {
        if (!set.is_object() || !IsText(set, "key") || !IsText(set, "value")) {
            return Refused("Each setting set needs \"key\" and \"value\" as texts.");
        }
        const std::string key = set["key"].get<std::string>();
        // A key holding "=" ends the whole parse before anything reaches the writer; for example,
        // {"key":"a=b"} is refused.
        if (key.find('=') != std::string::npos) return Refused("A setting's key holds no \"=\".");
        request.write.sets.push_back({key, set["value"].get<std::string>()});
    }
    for (const json& reset : parsed.value("reset", json::array())) {
        if (!reset.is_string()) return Refused("Each setting reset is named by its key, as a text.");
        request.write.resets.push_back(reset.get<std::string>());
    }
    // Both lists empty, whether missing or given as [], is refused.
    if (request.write.sets.empty() && request.write.resets.empty()) return Refused("The change sets or resets no setting.");
    return request;
}

ChangeAnswer MakeChange(const Words& words, const PageFile& file, const SettingsWrite& write) {
    // The page waits for no other writer: its player is told at once, and may try again.
    return ChangeAnswerOf(words, file, WriteSettings(file.path, file.defaults, write, TurnWait::AnswerAtOnce));
}

ChangeAnswer ChangeAnswerOf(const Words& words, const PageFile& file, WriteOutcome outcome, std::vector<std::string> problems) {
    // A stale version always replaces any problems, given or from the writer, with the one page
    // sentence.
    if (outcome.status == WriteStatus::NotExpectedVersion) {
        // The command line's words name versions; the page shows the file anew.
        problems = {words(Msg::WriteStalePage)};
    } else if (problems.empty()) {
        problems = WriteProblemLines(words, outcome.problems, file.path);
    }
    const Outcome result = OutcomeOf(outcome);
    // The history text and the version are filled in only when the file was written; otherwise
    // both are empty strings.
    ChangeAnswer answer{result.status,
                        {{"outcome", result.name},
                         {"changes", PageChanges(outcome.changes)},
                         {"made", outcome.made},
                         {"history", outcome.written ? HistoryProblemText(words, outcome.history, outcome.historyFolder,
                                                                       HistoryConsequence::NotKept)
                                                    : ""},
                         {"problems", PageTexts(problems)},
                         {"advice", WriteAdvice(words, outcome.status, outcome.obstacle, file.path)},
                         {"state", PageState(words, file, outcome)}},
                        {},
                        outcome.written ? outcome.version : std::string()};
    // The printed lines use the same wording as ChangeLines for the file made and each setting
    // set, prefixed "changed: ", followed by the new version.
    if (outcome.written) {
        if (outcome.made) answer.printed.push_back("changed: made " + PathText(file.path) + " from " + PathText(file.defaults));
        for (const SettingDelta& change : outcome.changes) answer.printed.push_back("changed: set " + SettingAfterText(change));
        answer.printed.push_back("written: " + outcome.version);
    }
    return answer;
}
