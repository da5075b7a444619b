/*
 * Turns a settings change sent by the page as JSON into a write and its answer. ParseChange checks
 * the body and builds a SettingsWrite against the version the page saw, stopping at the first
 * problem. MakeChange writes without waiting for another writer. ChangeAnswerOf turns the outcome
 * into an HTTP status, a JSON answer for the page and lines to print. Keys shown anywhere come
 * from the PickupSettings table by the delta's setting index.
 */
#include "page/ChangeWords.h"

#include "files/FileSystem.h"
#include "src/settings/PickupSettings.h"

std::string SettingAfterText(const SettingDelta& delta) {
    // The key is looked up in PickupSettings by the delta's setting index, so that index must lie
    // inside the table; only the new value is shown, never the old one.
    return std::string(PickupSettings[delta.setting].key) + " = " + delta.after;
}

std::vector<std::string> ChangeLines(const WriteOutcome& outcome, const std::filesystem::path& path,
                                     const std::filesystem::path& defaults) {
    // An outcome that was not written gives exactly this one line, whatever its backup, made flag
    // or changes hold.
    if (!outcome.written) return {"nothing to change in " + PathText(path)};
    std::vector<std::string> lines;
    // An empty backup path means none was kept, so its line is left out.
    if (!outcome.backup.empty()) lines.push_back("kept the version before as " + PathText(outcome.backup));
    if (outcome.made) lines.push_back("made " + PathText(path) + " from " + PathText(defaults));
    for (const SettingDelta& delta : outcome.changes) lines.push_back("set " + SettingAfterText(delta));
    // Written, with no change and nothing made, means the same values were written again; without
    // this line the list could hold only the backup line, or nothing at all.
    if (outcome.changes.empty() && !outcome.made) {
        lines.push_back("wrote " + PathText(path) + " anew; no setting's value changed");
    }
    return lines;
}

namespace {

// Tells UTF-16 apart from any other content that is not text, so the player learns which form to
// save it in.
std::string NotTextReason(const WriteProblem& problem) {
    return problem.utf16 ? "it is saved as UTF-16 (\"Unicode\"), of which the plug-in reads nothing: save it as ANSI or "
                           "UTF-8 without BOM first"
                         : "it is no text file";
}

}  // namespace

std::string WriteProblemText(const WriteProblem& problem, const std::filesystem::path& path) {
    const std::string file = PathText(path);
    // Four kinds already carry a finished sentence in detail and pass it on as it is; the rest are
    // built here from the path and the problem's other fields.
    switch (problem.kind) {
        case WriteProblemKind::FileProblem:
        case WriteProblemKind::EditNotExact:
        case WriteProblemKind::NoTurn:
        case WriteProblemKind::NotReplaced: return problem.detail;
        case WriteProblemKind::ExistsNow: return file + " exists now, though there was none before";
        case WriteProblemKind::LinkToMissing:
            return file + " is a link to " + PathText(problem.other) +
                   ", which does not exist: put the settings file there, or remove the link";
        case WriteProblemKind::NoSettingsFile: return "there is no settings file " + file;
        case WriteProblemKind::NoVersion: return file + " does not exist, so it is no version";
        case WriteProblemKind::DefaultsUnreadable: return "no settings file yet, and " + PathText(problem.other) + " cannot be read";
        // NotText speaks of the settings file and VersionNotText of the version asked to be
        // written back; both use the same reason.
        case WriteProblemKind::NotText: return file + " is not changed: " + NotTextReason(problem);
        case WriteProblemKind::VersionNotText: return "the version to write back is not taken: " + NotTextReason(problem);
        case WriteProblemKind::StaleVersion:
            return file + " is no longer version " + problem.expected + " but " + problem.found +
                   ": it changed meanwhile. Check it again and give its new version";
        case WriteProblemKind::UnknownKey: return "unknown key \"" + problem.key + "\"";
        case WriteProblemKind::BadValue: return problem.key + ": " + problem.detail;
        case WriteProblemKind::ReadOnly: return file + " is read-only: clear \"Read-only\" in its Properties and try again";
        case WriteProblemKind::VersionNotKept:
            return "no version " + problem.expected + " is kept in the history of " + file + ": --history lists the versions kept";
        case WriteProblemKind::VersionDamaged:
            return "the kept version " + problem.expected +
                   " is damaged (its bytes no longer give that version), so it is not written back: choose another one "
                   "from --history";
    }
    // Reached only for a kind outside the listed enumerators, and falls back on the writer's own
    // detail.
    return problem.detail;
}

std::vector<std::string> WriteProblemLines(const std::vector<WriteProblem>& problems, const std::filesystem::path& path) {
    std::vector<std::string> lines;
    // One line per problem, in the writer's order.
    for (const WriteProblem& problem : problems) lines.push_back(WriteProblemText(problem, path));
    return lines;
}

std::string HistoryProblemText(HistoryState state, const std::filesystem::path& folder, const std::string& consequence) {
    const std::string name = PathText(folder);
    // The consequence goes between the cause and the remedy, so each line reads "cause, so
    // consequence: remedy".
    const std::string so = ", so " + consequence;
    switch (state) {
        // Kept gives an empty string, the sign that the folder can be used.
        case HistoryState::Kept: return {};
        case HistoryState::FolderIsLink:
            return name + " is a link, which the checker never follows" + so +
                   ": delete the link, and the next change starts a history there";
        case HistoryState::NotAFolder:
            return name + " is no folder" + so + ": rename or delete it, and the next change starts a history there";
        case HistoryState::NotOwners:
            return name + " belongs to another user" + so + ": delete it, and the next change starts a history there";
        case HistoryState::NotWritable:
            return "the history folder " + name + " may not be written to" + so +
                   ": check that you may write to it (a game in Program Files needs the checker started as administrator)";
        case HistoryState::DiskFull: return "the disk is full" + so + ": make room, and the next change is kept again";
        // Failed, and any value not listed, gets the general sentence below, which has no remedy.
        case HistoryState::Failed: break;
    }
    return "the history in " + name + " could not be written" + so;
}

std::string HistoryNotKeptText(HistoryState state, const std::filesystem::path& folder) {
    // The consequence is fixed for a change that was already made: only the version before it is
    // lost, not the change.
    return HistoryProblemText(state, folder, "the version before this change is not kept in the history (the change itself was made)");
}

std::string SourceText(const ChangeOrigin& origin) {
    switch (origin.source) {
        case ChangeSource::Page: return "page";
        case ChangeSource::CommandLine: return "command line";
        case ChangeSource::Preset: return "preset \"" + origin.preset + "\"";
        case ChangeSource::Import: return "import";
        case ChangeSource::Restore: return "restore";
        // A key press may carry a preset name; without one it reads just "key".
        case ChangeSource::Key: return origin.preset.empty() ? "key" : "key, preset \"" + origin.preset + "\"";
        case ChangeSource::Outside: return "changed outside the tools";
    }
    // A source outside the enumerators reads the same as Outside.
    return "changed outside the tools";
}

std::string DeltasText(const std::vector<SettingDelta>& changes) {
    if (changes.empty()) return "no setting changed";
    std::string text;
    for (const SettingDelta& delta : changes) {
        // A comma goes before every delta but the first; for example, two deltas give "A 1 -> 2, B
        // x -> y".
        if (!text.empty()) text += ", ";
        text += std::string(PickupSettings[delta.setting].key) + " " + delta.before + " -> " + delta.after;
    }
    return text;
}
