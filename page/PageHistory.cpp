/*
 * Turns the writer's history of the settings file into the page's JSON, and handles going back to
 * a kept version. PageHistory reads the current version, lists the journal against it, and renders
 * each entry and the version before the oldest. PageCompare reads the file now and one kept
 * version and lists the settings that differ. ParseRestore turns a body into a write marked as a
 * restore, which PageRestore hands to the writer and answers as a change, in the page's own words
 * for versions not kept or damaged.
 */
#include "page/PageHistory.h"

#include <utility>
#include <vector>

#include "basis/FileRead.h"
#include "edit/SettingsHistory.h"
#include "words/ChangeWords.h"
#include "words/FileWords.h"

using nlohmann::json;

namespace {

// The return after the switch answers any value outside the four enumerators as "gone".
std::string_view StateName(KeptState state) {
    switch (state) {
        case KeptState::Kept: return "kept";
        case KeptState::Current: return "current";
        case KeptState::Damaged: return "damaged";
        case KeptState::Gone: return "gone";
    }
    return "gone";
}

std::string_view LookupName(VersionLookup lookup) {
    switch (lookup) {
        case VersionLookup::Found: return "found";
        case VersionLookup::Unknown: return "unknown";
        case VersionLookup::Damaged: return "damaged";
    }
    return "unknown";
}

// "preset" carries a name only for changes made from a preset; entries from any other source carry
// an empty text.
json EntryJson(const Words& words, const HistoryEntry& entry, KeptState state) {
    return {{"time", UtcTimeText(entry.time)},
            {"source", ChangeSourceName(entry.origin.source)},
            {"sourceText", SourceText(words, entry.origin)},
            {"preset", entry.origin.source == ChangeSource::Preset ? entry.origin.preset : std::string()},
            {"before", entry.before},
            {"after", entry.after},
            {"state", StateName(state)},
            {"changes", PageChanges(entry.changes)}};
}

// A request with a default write and the reason; callers look at `problem` before using the write.
ChangeRequest Refused(std::string problem) { return {{}, std::move(problem)}; }

bool IsText(const json& body, const char* member) { return body.contains(member) && body[member].is_string(); }

// The version before the oldest change kept, which can be gone back to as well; null where
// there is none (no change yet, or the file was made by the oldest).
json StartJson(const PageFile& file, const HistoryListing& listing, const std::string& current) {
    // The list runs newest first, so back() is the oldest change; an empty `before` there means
    // that change made the file, and there is nothing to go back to before it.
    if (listing.entries.empty() || listing.entries.back().before.empty()) return nullptr;
    const std::string& first = listing.entries.back().before;
    // The oldest `before` that equals the current version is settled by comparing texts, without
    // looking it up among the kept versions, and shows as "current".
    const VersionLookup kept = first == current ? VersionLookup::Found : FindKeptVersion(file.path, first).lookup;
    const KeptState state = first == current                  ? KeptState::Current
                            : kept == VersionLookup::Found    ? KeptState::Kept
                            : kept == VersionLookup::Damaged  ? KeptState::Damaged
                                                              : KeptState::Gone;
    return {{"version", first}, {"state", StateName(state)}};
}

}  // namespace

json PageHistory(const Words& words, const PageFile& file) {
    const std::string current = CurrentVersion(file.path);
    const HistoryListing listing = ListHistory(file.path, current);
    json entries = json::array();
    // Entries and afterStates are read at the same index, so the listing must give one state for
    // each entry.
    for (std::size_t i = 0; i < listing.entries.size(); ++i) entries.push_back(EntryJson(words, listing.entries[i], listing.afterStates[i]));
    return {{"entries", std::move(entries)},
            {"start", StartJson(file, listing, current)},
            {"torn", listing.tornLines},
            {"problem", HistoryProblemText(words, listing.state, HistoryFolderOf(SettingsTarget(file.path)),
                                           HistoryConsequence::CannotShow)}};
}

ChangeAnswer PageCompare(const Words& words, const PageFile& file, const std::string& version) {
    const FileRead now = ReadWholeFile(file.path, LargestSettingsFile);
    // An unreadable settings file answers 500 with its problem alone, before any kept version is
    // looked up.
    if (now.problem) return {500, {{"problems", PageTexts({FileProblemText(words, now.problem)})}}, {}, {}};
    const KeptVersion then = FindKeptVersion(file.path, version);
    json differences = json::array();
    // For an unknown or damaged version `differences` stays empty, and "lookup" tells the page
    // which it was.
    if (then.lookup == VersionLookup::Found) {
        // No file reads as the defaults, as the plug-in takes them.
        for (const SettingDelta& delta : SettingDeltas(ValuesOfText(now.bytes), ValuesOfText(then.bytes))) {
            // The file now is the first argument, so each delta's `before` is the value now and
            // its `after` the kept one.
            differences.push_back({{"key", PickupSettings[delta.setting].key}, {"now", delta.before}, {"then", delta.after}});
        }
    }
    return {200, {{"version", version}, {"lookup", LookupName(then.lookup)}, {"differences", std::move(differences)}}, {}, {}};
}

ChangeRequest ParseRestore(std::string_view body) {
    // Parsing with exceptions off gives a discarded value for broken JSON instead of throwing.
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return Refused("The request is not valid JSON.");
    if (!parsed.is_object() || !IsText(parsed, "version") || !IsText(parsed, "expect")) {
        return Refused("Going back needs \"version\" and \"expect\" as texts.");
    }
    ChangeRequest request;
    request.write = WriteAgainst(parsed["expect"].get<std::string>());
    request.write.restore = parsed["version"].get<std::string>();
    // An empty "version" passes the text check above, so it is refused here.
    if (request.write.restore.empty()) return Refused("Going back needs the version to go back to.");
    request.write.origin.source = ChangeSource::Restore;
    return request;
}

ChangeAnswer PageRestore(const Words& words, const PageFile& file, const SettingsWrite& write) {
    // As the page's other writes do, this one answers at once instead of waiting for another
    // writer.
    WriteOutcome outcome = WriteSettings(file.path, file.defaults, write, TurnWait::AnswerAtOnce);
    // The command line's words send the player to --history; the page lists the history itself.
    std::vector<std::string> problems;
    for (const WriteProblem& problem : outcome.problems) {
        // Only these two kinds get wording of the page's own; every other problem keeps the
        // writer's text, which names the file's path.
        if (problem.kind == WriteProblemKind::VersionNotKept) {
            problems.push_back(words(Msg::WriteVersionGonePage, {{"version", problem.expected}}));
        } else if (problem.kind == WriteProblemKind::VersionDamaged) {
            problems.push_back(words(Msg::WriteVersionDamagedPage, {{"version", problem.expected}}));
        } else {
            problems.push_back(WriteProblemText(words, problem, file.path));
        }
    }
    // The problems go over already in words, with the outcome, so the restore is answered in a
    // change's shape.
    return ChangeAnswerOf(words, file, std::move(outcome), std::move(problems));
}
