/*
 * Prints the settings file's history for --history: reads the file's current version, lists the
 * journal against it, and words each entry by the state of the version it left. Problems go to the
 * error output with the checker's prefix and the listing to the standard output; torn journal
 * lines or a damaged kept version end with Warnings.
 */
#include "program/HistoryCommand.h"

#include <cstdio>
#include <string>

#include "basis/FileRead.h"
#include "edit/SettingsHistory.h"
#include "files/FileSystem.h"
#include "words/ChangeWords.h"

namespace {

void Warn(const std::string& text) { WriteText(stderr, "glimmerward-check: " + text + "\n"); }

// Kept is the plain case and falls through to HistoryEntry; the others mark the current, damaged
// or gone version.
Msg EntryMessage(KeptState state) {
    switch (state) {
        case KeptState::Current: return Msg::HistoryEntryCurrent;
        case KeptState::Kept: break;
        case KeptState::Damaged: return Msg::HistoryEntryDamaged;
        case KeptState::Gone: return Msg::HistoryEntryGone;
    }
    return Msg::HistoryEntry;
}

Msg StartMessage(VersionLookup lookup) {
    switch (lookup) {
        case VersionLookup::Found: break;
        case VersionLookup::Damaged: return Msg::HistoryStartDamaged;
        case VersionLookup::Unknown: return Msg::HistoryStartGone;
    }
    return Msg::HistoryStart;
}

// "2026-12-12 16:30:05": the journal's UTC time, for reading.
std::string ListedTime(std::int64_t time) {
    // Needs at least eleven characters from UtcTimeText: the eleventh becomes a space and the last
    // one is dropped.
    std::string text = UtcTimeText(time);
    text[10] = ' ';
    text.pop_back();
    return text;
}

}  // namespace

ExitStatus ListHistoryCommand(const Words& words, const std::filesystem::path& settings) {
    const FileRead file = ReadWholeFile(settings, LargestSettingsFile);
    // A missing or unreadable file gives an empty version to list against rather than stopping the
    // command.
    const std::string current = file.exists && !file.problem ? SettingsVersion(file.bytes) : std::string();
    const HistoryListing listing = ListHistory(settings, current);
    const std::filesystem::path folder = HistoryFolderOf(SettingsTarget(settings));
    // Any state but Kept means no entry can be shown: one warning naming the history folder, and
    // nothing on the standard output.
    if (listing.state != HistoryState::Kept) {
        Warn(HistoryProblemText(words, listing.state, folder, HistoryConsequence::CannotShow));
        return ExitStatus::Warnings;
    }
    if (listing.entries.empty()) {
        WriteText(stdout, words(Msg::HistoryNoneYet, {{"file", PathText(settings)}, {"folder", PathText(folder)}}) + "\n");
        return ExitStatus::NothingWrong;
    }
    bool damaged = false;
    // afterStates runs parallel to entries, as the loop below indexes both by i.
    for (const KeptState state : listing.afterStates) damaged = damaged || state == KeptState::Damaged;
    if (listing.tornLines > 0) {
        Warn(words.counted(Msg::HistoryTorn, listing.tornLines, {{"journal", PathText(folder / "journal.jsonl")}}));
    }
    if (damaged) Warn(words(Msg::HistoryDamaged));
    WriteText(stdout, words(Msg::HistoryHeading, {{"file", PathText(settings)}}) + "\n");
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const HistoryEntry& entry = listing.entries[i];
        WriteText(stdout, "  " + words(EntryMessage(listing.afterStates[i]), {{"time", ListedTime(entry.time)},
                                                                              {"source", SourceText(words, entry.origin)},
                                                                              {"changes", DeltasText(words, entry.changes)},
                                                                              {"version", entry.after}}) + "\n");
    }
    // The last entry is the oldest, so its `before` is the version the history started from; an
    // empty one is not shown.
    if (const std::string& first = listing.entries.back().before; !first.empty()) {
        const KeptVersion kept = FindKeptVersion(settings, first);
        WriteText(stdout, "  " + words(StartMessage(kept.lookup), {{"version", first}}) + "\n");
    }
    WriteText(stdout, words(Msg::HistoryRestoreHint) + "\n");
    // Warnings still follow a full listing when lines were torn or a kept version damaged.
    return listing.tornLines > 0 || damaged ? ExitStatus::Warnings : ExitStatus::NothingWrong;
}
