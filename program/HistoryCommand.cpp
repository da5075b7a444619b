#include "program/HistoryCommand.h"

#include <cstdio>
#include <string>

#include "basis/FileRead.h"
#include "edit/SettingsHistory.h"
#include "files/FileSystem.h"
#include "page/ChangeWords.h"

namespace {

void Warn(const std::string& text) { WriteText(stderr, "glimmerward-check: " + text + "\n"); }

std::string KeptText(KeptState state) {
    switch (state) {
        case KeptState::Current: return ", in use now";
        case KeptState::Kept: return {};
        case KeptState::Damaged: return ", damaged: its kept bytes no longer match it, so it cannot be gone back to";
        case KeptState::Gone: return ", no longer kept";
    }
    return {};
}

}  // namespace

ExitStatus ListHistoryCommand(const std::filesystem::path& settings) {
    const FileRead file = ReadWholeFile(settings, LargestSettingsFile);
    const std::string current = file.exists && file.problem.empty() ? SettingsVersion(file.bytes) : std::string();
    const HistoryListing listing = ListHistory(settings, current);
    const std::filesystem::path folder = HistoryFolderOf(SettingsTarget(settings));
    if (listing.state != HistoryState::Kept) {
        Warn(HistoryProblemText(listing.state, folder, "no history can be shown"));
        return ExitStatus::Warnings;
    }
    if (listing.entries.empty()) {
        WriteText(stdout, "No changes of " + PathText(settings) + " are kept yet. From now on each change made with "
                          "glimmerward-check or its page is kept in " + PathText(folder) + ".\n");
        return ExitStatus::NothingWrong;
    }
    bool damaged = false;
    for (const KeptState state : listing.afterStates) damaged = damaged || state == KeptState::Damaged;
    if (listing.tornLines > 0) {
        Warn(std::to_string(listing.tornLines) + (listing.tornLines == 1 ? " line" : " lines") + " of " +
             PathText(folder / "journal.jsonl") + " could not be read (a crash may have cut it off), so " +
             (listing.tornLines == 1 ? "that change is" : "those changes are") + " left out below");
    }
    if (damaged) Warn("some kept versions are damaged (marked below), so they cannot be gone back to");
    WriteText(stdout, "Changes of " + PathText(settings) + ", newest first:\n");
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const HistoryEntry& entry = listing.entries[i];
        std::string time = UtcTimeText(entry.time);
        time[10] = ' ';
        time.back() = ' ';
        WriteText(stdout, "  " + time + "UTC, " + SourceText(entry.origin) + ": " + DeltasText(entry.changes) + " (version " +
                              entry.after + KeptText(listing.afterStates[i]) + ")\n");
    }
    if (const std::string& first = listing.entries.back().before; !first.empty()) {
        const KeptVersion kept = FindKeptVersion(settings, first);
        WriteText(stdout, "  before these changes: version " + first +
                              KeptText(kept.lookup == VersionLookup::Found     ? KeptState::Kept
                                       : kept.lookup == VersionLookup::Damaged ? KeptState::Damaged
                                                                               : KeptState::Gone) + "\n");
    }
    WriteText(stdout, "--restore VERSION puts the settings file back to one of these versions.\n");
    return listing.tornLines > 0 || damaged ? ExitStatus::Warnings : ExitStatus::NothingWrong;
}
