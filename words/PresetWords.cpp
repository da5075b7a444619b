/*
 * Gives the sentences for the presets layer's refusals, warnings and finished saves or removals.
 * `PresetProblemText` sends each problem kind to its sentence. The five name kinds go through
 * `NameProblemText`, the file layer's problems through `FileProblemText`, and text warnings
 * through `WarningText`, which reuses the checker's note, summary and line labels from
 * ReportWords. `PresetProblemLines` maps a list of problems one to one. `PresetDoneText` chooses
 * between the saved and replaced sentences, and a defaults-only form when nothing differs.
 */
#include "words/PresetWords.h"

#include "basis/Text.h"
#include "checker/Report.h"
#include "words/FileWords.h"
#include "words/ReportWords.h"
#include "files/FileSystem.h"

namespace {

// Handles only the name kinds that `PresetProblemText` sends here; any other kind gives an empty
// text.
std::string NameProblemText(const Words& words, const PresetProblem& problem) {
    switch (problem.kind) {
        case PresetProblemKind::NameEmpty: return words(Msg::PresetNameEmpty);
        case PresetProblemKind::NameTooLong:
            // `count` is how long the name is and picks the plural form; `limit` is the longest
            // allowed.
            return words.counted(Msg::PresetNameTooLong, problem.count, {{"longest", problem.limit}});
        case PresetProblemKind::NameCharacter:
            // A letter of another alphabet as the player typed it; a byte of no text as a byte.
            if (!problem.character.empty()) return words(Msg::PresetNameCharacter, {{"character", problem.character}});
            // With no character to show, the single byte is written in hexadecimal.
            return words(Msg::PresetNameByte, {{"byte", HexByte(problem.byte)}});
        case PresetProblemKind::NameEndsInDotOrSpace: return words(Msg::PresetNameEnd);
        case PresetProblemKind::NameDevice:
            // `spacesDropped` picks the variant that says spaces were left out before the name
            // matched a device name.
            return words(problem.spacesDropped ? Msg::PresetNameDeviceSpaces : Msg::PresetNameDevice, {{"device", problem.name}});
        default: return {};
    }
}

// A checker warning in the checker's own words, placed at its line.
std::string WarningText(const Words& words, const PresetTextWarning& warning) {
    // With no piece, the warning concerns the whole text and is the note alone. A summary warning
    // stands for a piece's summarised lines. Otherwise the sentence gives the line and piece, the
    // text as shown, and the note.
    if (!warning.piece) return NoteText(words, warning.note);
    if (warning.summary) return SummaryText(words, *warning.piece);
    return words(Msg::PresetWarningAtLine, {{"line", LineAndPieceText(words, warning.piece->line, warning.piece->piece)},
                                            {"text", warning.piece->shown},
                                            {"warning", NoteText(words, warning.note)}});
}

}  // namespace

std::string PresetProblemText(const Words& words, const PresetProblem& problem) {
    // The path is rendered once here; the folder, file and warning sentences all use it.
    const std::string path = PathText(problem.path);
    switch (problem.kind) {
        case PresetProblemKind::NameEmpty:
        case PresetProblemKind::NameTooLong:
        case PresetProblemKind::NameCharacter:
        case PresetProblemKind::NameEndsInDotOrSpace:
        case PresetProblemKind::NameDevice: return NameProblemText(words, problem);
        case PresetProblemKind::NoSuchPreset: return words(Msg::PresetMissing, {{"name", problem.name}, {"folder", path}});
        case PresetProblemKind::Exists: return words(Msg::PresetExists, {{"name", problem.name}});
        case PresetProblemKind::NamesSeveral:
            return words(Msg::PresetNamesSeveral, {{"name", problem.name}, {"presets", QuotedListText(words, problem.names)}});
        case PresetProblemKind::FolderUnreadable: return words(Msg::PresetFolderUnreadable, {{"folder", path}});
        case PresetProblemKind::FolderNotWritable: return words(Msg::PresetFolderNotWritable, {{"folder", path}});
        case PresetProblemKind::FolderBusy: return words(Msg::PresetFolderBusy, {{"folder", path}});
        case PresetProblemKind::FolderTurnTaken: return words(Msg::PresetFolderTurnTaken, {{"folder", path}});
        case PresetProblemKind::FolderIsLink: return words(Msg::PresetFolderIsLink, {{"folder", path}});
        case PresetProblemKind::NotAFolder: return words(Msg::PresetNotAFolder, {{"folder", path}});
        case PresetProblemKind::ReadOnly: return words(Msg::PresetReadOnly, {{"file", path}});
        case PresetProblemKind::FileProblem: return FileProblemText(words, problem.file);
        case PresetProblemKind::TextTooLarge:
            // The limit is shifted right by 10, which divides it by 1024 and drops the remainder:
            // a limit of 65536 shows as 64.
            return words.counted(Msg::PresetTextTooLarge, problem.count, {{"limit", problem.limit >> 10}});
        case PresetProblemKind::TextBlank: return words(Msg::PresetTextBlank);
        case PresetProblemKind::TextWarning: {
            // A missing warning gives an empty sentence. Text without a path gets no file wrapper,
            // so the warning stands alone.
            const std::string warning = problem.warning ? WarningText(words, *problem.warning) : std::string();
            if (problem.path.empty()) return warning;
            return words(Msg::PresetWarningInFile, {{"file", path}, {"warning", warning}});
        }
        // Unlike the next case, this one uses the count as a plain argument beside the total,
        // without a plural form.
        case PresetProblemKind::ShareCutOff: return words(Msg::ShareCutOff, {{"count", problem.count}, {"total", problem.limit}});
        case PresetProblemKind::ShareMoreThanCounted:
            return words.counted(Msg::ShareMoreThanCounted, problem.count, {{"total", problem.limit}});
    }
    // Reached only for a kind outside the listed cases, and falls back to the file problem's
    // sentence.
    return FileProblemText(words, problem.file);
}

// One sentence per problem, in the same order, so the count and positions match the input.
std::vector<std::string> PresetProblemLines(const Words& words, const std::vector<PresetProblem>& problems) {
    std::vector<std::string> lines;
    for (const PresetProblem& problem : problems) lines.push_back(PresetProblemText(words, problem));
    return lines;
}

// Saved and Replaced share one path. `replaced` picks which sentence of each pair is used.
std::string PresetDoneText(const Words& words, const PresetDone& done) {
    const std::string path = PathText(done.path);
    const bool replaced = done.kind == PresetDoneKind::Replaced;
    switch (done.kind) {
        case PresetDoneKind::Saved:
        case PresetDoneKind::Replaced:
            // When no setting differs from its default, a sentence without a count is used,
            // instead of a plural form for zero.
            if (done.differing == 0) {
                return words(replaced ? Msg::PresetReplacedDefaults : Msg::PresetSavedDefaults, {{"name", done.name}, {"file", path}});
            }
            return words.counted(replaced ? Msg::PresetReplaced : Msg::PresetSaved, done.differing, {{"name", done.name}, {"file", path}});
        case PresetDoneKind::Deleted: return words(Msg::PresetDeleted, {{"name", done.name}, {"file", path}});
    }
    return {};
}
