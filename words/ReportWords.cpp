/*
 * Writes the checker's report twice over: as padded plain text and as one HTML page. Both come
 * from the same `Report` and use the same order: title and subject, every remark, then, if a file
 * was read, its problems, how many values came from the file, and the settings that differ from
 * defaults. With `ReportDetail::All`, the line-by-line verdicts and every final value follow, and
 * a closing sentence ends both forms. The sentence makers are shared by both: `NoteText` adds a
 * finding's label to warnings, `LineAndPieceText` labels places, `Listed` joins names, and
 * `RemarkText` covers each remark kind. The text form lines up columns by display width, while the
 * HTML form passes every piece of text through `Escaped`.
 */
#include "words/ReportWords.h"

#include "basis/Columns.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "basis/Text.h"
#include "basis/ValueText.h"
#include "checker/SettingsRead.h"
#include "files/FileSystem.h"
#include "host/HostGame.h"
#include "src/settings/PickupSettings.h"
#include "src/settings/SettingsLocation.h"

namespace {

// Each finding's short name, in the order of Finding.
constexpr auto FindingLabels = std::to_array<Msg>({
    Msg::FindingBlank, Msg::FindingComment, Msg::FindingIgnored, Msg::FindingSets, Msg::FindingHarmlessByteOrderMark,
    Msg::FindingReplaced, Msg::FindingUnknownKey, Msg::FindingNotANumber, Msg::FindingStopsEarly,
    Msg::FindingTextAfterNumber, Msg::FindingDecimalComma, Msg::FindingChannelWraps, Msg::FindingCutAt255,
    Msg::FindingNulByte, Msg::FindingAfterCtrlZ, Msg::FindingByteOrderMark, Msg::FindingMissingEquals,
    Msg::FindingNotText, Msg::FindingNotFinite, Msg::FindingTooSmall, Msg::FindingHexadecimal,
});
// `FindingLabel` indexes this table by the Finding's value. The assert makes the build fail if the
// number of labels and the number of findings differ; it does not check their order.
static_assert(FindingLabels.size() == FindingCount);

// Pads by display columns, not bytes, so translated and wide letters line up. Text already at or
// past the width gets no padding at all. For example, "abc" padded to 5 gives "abc  ".
std::string Padded(std::string text, std::size_t width) {
    const std::size_t columns = TextColumns(text);
    if (columns < width) text.append(width - columns, ' ');
    return text;
}

}  // namespace

// Names joined as a list: "a", "a and b", "a, b and c".
std::string Listed(const Words& words, const std::vector<std::string>& items, std::size_t from) {
    // Joins the items from index `from` on. For ["a","b","c"] this gives ReportListMore(first = a,
    // rest = ReportListTwo(first = b, second = c)). Nothing, or `from` past the end, gives an
    // empty string.
    if (items.size() <= from) return {};
    if (items.size() == from + 1) return items[from];
    if (items.size() == from + 2) return words(Msg::ReportListTwo, {{"first", items[from]}, {"second", items[from + 1]}});
    return words(Msg::ReportListMore, {{"first", items[from]}, {"rest", Listed(words, items, from + 1)}});
}

std::string QuotedListText(const Words& words, const std::vector<std::string>& texts) {
    std::vector<std::string> quoted;
    // Each text is wrapped in the catalog's own quotation marks before the list is joined, so the
    // quote marks follow the language.
    for (const std::string& text : texts) quoted.push_back(words(Msg::ReportQuoted, {{"text", text}}));
    return Listed(words, quoted);
}

namespace {

// Indexes `ColorFieldNames` directly, so `field` must lie within that table.
std::string FieldName(int field) { return std::string(ColorFieldNames[static_cast<std::size_t>(field)]); }

// What a colour entry's fields from `note.field` on get, where the reading stopped early.
std::string FieldsGiven(const Words& words, const Note& note) {
    std::vector<std::string> given;
    // Covers the fields from where reading stopped up to the last. Fields 0 to 3 are single
    // channels, and field 4 is the colour's whole value written as a number. A field names its
    // default as well only when the given text differs from the usual one.
    for (int i = note.field; i < 5; ++i) {
        const bool last = i == 4;
        const auto field = static_cast<std::size_t>(i);
        const std::string value = last ? NumberText(note.given.value, SettingKind::Color) : std::to_string(note.given.channels[field]);
        const std::string usual = last ? NumberText(note.usual.value, SettingKind::Color) : std::to_string(note.usual.channels[field]);
        given.push_back(value == usual ? words(Msg::CheckFieldGets, {{"field", FieldName(i)}, {"value", value}})
                                       : words(Msg::CheckFieldGetsNotDefault,
                                               {{"field", FieldName(i)}, {"value", value}, {"default", usual}}));
    }
    return Listed(words, given);
}

std::string StopsEarlyText(const Words& words, const Note& note) {
    std::vector<std::string> read;
    // The fields that were read are those before `note.field`: a stop at field 2 lists fields 0
    // and 1.
    for (int i = 0; i < note.field; ++i) read.push_back(FieldName(i));
    std::string advice;
    switch (note.stop) {
        case ColourStop::End: advice = words(Msg::CheckStopsAtEnd); break;
        case ColourStop::Comma: advice = words(Msg::CheckStopsAtComma); break;
        case ColourStop::Hexadecimal: advice = words(Msg::CheckStopsAtHexadecimal, {{"rest", note.rest}}); break;
        case ColourStop::NotAChannel: advice = words(Msg::CheckStopsAtChannel, {{"rest", note.rest}}); break;
        case ColourStop::NotANumber: advice = words(Msg::CheckStopsAtNumber, {{"rest", note.rest}}); break;
    }
    return words(Msg::CheckStopsEarly, {{"fields", Listed(words, read)},
                                        {"count", words.number(static_cast<std::uint64_t>(note.field))},
                                        {"given", FieldsGiven(words, note)},
                                        {"advice", advice}});
}

std::string NotFiniteText(const Words& words, const Note& note) {
    const bool spelled = note.form == NoteForm::Spelled;
    // NaN is tested first, because it compares false both ways with 0. Any other non-finite value
    // is positive or negative infinity. The form decides whether the file spelled it out or the
    // number was too large.
    const Msg message = std::isnan(note.value) ? (spelled ? Msg::CheckSpelledNan : Msg::CheckTooLargeNan)
                        : note.value > 0       ? (spelled ? Msg::CheckSpelledInfinity : Msg::CheckTooLargeInfinity)
                                               : (spelled ? Msg::CheckSpelledMinusInfinity : Msg::CheckTooLargeMinusInfinity);
    return words(message, {{"read", note.read}});
}

std::string SetsText(const Words& words, const Note& note) {
    const std::string number = NumberAndBitsText(note.value, note.setting);
    // A colour shows its channels beside the combined number; other settings show the number
    // alone.
    if (note.setting == SettingKind::Color) {
        return words(Msg::CheckSetsColour, {{"key", note.key}, {"channels", ChannelText(note.channels)}, {"number", number}});
    }
    return words(Msg::CheckSets, {{"key", note.key}, {"value", number}});
}

// A note's sentence alone, without its label.
std::string NoteSentence(const Words& words, const Note& note) {
    const bool colour = note.setting == SettingKind::Color;
    switch (note.kind) {
        case Finding::Blank: return words(Msg::CheckBlank);
        case Finding::Comment: return words(Msg::CheckComment);
        case Finding::Ignored: return words(note.form == NoteForm::Utf16 ? Msg::CheckIgnoredUtf16 : Msg::CheckIgnored);
        case Finding::Sets: return SetsText(words, note);
        case Finding::HarmlessByteOrderMark: return words(Msg::CheckHarmlessByteOrderMark);
        case Finding::Replaced:
            return words(Msg::CheckReplaced, {{"where", LineAndPieceText(words, note.line, note.piece)}, {"key", note.key}});
        case Finding::UnknownKey:
            if (note.form == NoteForm::GluedByteOrderMark) return words(Msg::CheckUnknownKeyGlued, {{"key", note.key}});
            return words(Msg::CheckUnknownKey, {{"key", note.key}, {"hint", KeyHintText(words, note.hint)}});
        case Finding::NotANumber:
            // An empty value gets its own sentence instead of quoting nothing.
            if (note.read.empty()) return words(colour ? Msg::CheckColourEmptyValue : Msg::CheckEmptyValue);
            return words(colour ? Msg::CheckColourNotANumber : Msg::CheckNotANumber, {{"value", note.read}});
        case Finding::StopsEarly: return StopsEarlyText(words, note);
        case Finding::TextAfterNumber: {
            // A percent sign or a comment mark after the number each gets a sentence of its own;
            // any other trailing text gets the general one.
            const Msg message = note.form == NoteForm::Percent       ? Msg::CheckPercent
                                : note.form == NoteForm::CommentMark ? Msg::CheckCommentAfterNumber
                                                                     : Msg::CheckTextAfterNumber;
            return words(message, {{"read", note.read}, {"rest", note.rest}});
        }
        case Finding::DecimalComma: return words(Msg::CheckDecimalComma, {{"read", note.read}, {"rest", note.rest}});
        case Finding::ChannelWraps:
            return words(Msg::CheckChannelWraps, {{"field", FieldName(note.field)},
                                                  {"number", std::to_string(note.number)},
                                                  {"taken", words.number(note.taken)}});
        case Finding::CutAt255: return words(Msg::CheckCutAt255, {{"line", words.number(note.line)}});
        case Finding::NulByte: return words(Msg::CheckNulByte);
        case Finding::AfterCtrlZ: return words.counted(Msg::CheckAfterCtrlZ, note.count, {{"line", words.number(note.line)}});
        case Finding::ByteOrderMark:
            // Only a mark found on an entry names the key, both as written and bare.
            if (note.form != NoteForm::OnEntry) return words(Msg::CheckByteOrderMark);
            return words(Msg::CheckByteOrderMarkKey, {{"key", note.key}, {"bare", note.bareKey}});
        case Finding::MissingEquals: return words(Msg::CheckMissingEquals, {{"key", note.key}});
        case Finding::NotText:
            if (note.form == NoteForm::Utf16) return words(Msg::CheckUtf16);
            return words(Msg::CheckBinary, {{"controls", words.number(note.count)}, {"looked", words.number(note.of)}});
        case Finding::NotFinite: return NotFiniteText(words, note);
        case Finding::TooSmall:
            // A value of exactly zero has its own sentence, with no number to show.
            if (note.value == 0) return words(Msg::CheckTooSmallZero, {{"read", note.read}});
            return words(Msg::CheckTooSmall, {{"read", note.read}, {"number", NumberText(note.value, note.setting)}});
        case Finding::Hexadecimal:
            return words(Msg::CheckHexadecimal, {{"read", note.read}, {"number", NumberText(note.value, note.setting)}});
    }
    // Reached only for a kind outside the listed cases.
    return {};
}

std::string Source(const Words& words, const FinalSetting& setting) {
    return setting.line == 0 ? words(Msg::ReportFromDefault) : LineAndPieceText(words, setting.line, setting.piece);
}

// Works one byte at a time, so an escape written here is never escaped again, and the bytes of
// multi-byte letters pass through unchanged.
std::string Escaped(const std::string& text) {
    std::string html;
    for (const char c : text) {
        switch (c) {
            case '&': html += "&amp;"; break;
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '"': html += "&quot;"; break;
            default: html += c;
        }
    }
    return html;
}

std::string Path(const std::filesystem::path& path) { return PathText(path); }

// None shares the cannot-open sentence.
std::string ExecutableProblemText(const Words& words, ExecutableProblem problem) {
    switch (problem) {
        case ExecutableProblem::None:
        case ExecutableProblem::CannotOpen: return words(Msg::FolderCannotOpen);
        case ExecutableProblem::NotWindows: return words(Msg::FolderNotWindows);
        case ExecutableProblem::HeadersCut: return words(Msg::FolderHeadersCut);
        case ExecutableProblem::Not32Bit: return words(Msg::FolderNot32Bit);
        case ExecutableProblem::SectionsCut: return words(Msg::FolderSectionsCut);
    }
    return {};
}

std::string CopyFailureText(const Words& words, const Remark& remark) {
    // The read failure names the source path. The create and write failures name `other`, the
    // target, and None shares the create sentence.
    switch (remark.copy) {
        case CopyFailure::CannotRead: return words(Msg::FolderCannotRead, {{"file", Path(remark.path)}});
        case CopyFailure::None:
        case CopyFailure::CannotCreate: return words(Msg::FolderCannotCreate, {{"file", Path(remark.other)}});
        case CopyFailure::NotWritten: return words(Msg::FolderNotWritten, {{"file", Path(remark.other)}});
    }
    return {};
}

// The letters the code page could not hold are quoted and listed. An empty `other` means no file
// to point at, which picks the shorter sentence.
std::string NarrowPathText(const Words& words, const Remark& remark) {
    std::vector<std::string> letters;
    for (const std::string& letter : remark.letters) letters.push_back(words(Msg::ReportQuoted, {{"text", letter}}));
    const std::string folder = Path(remark.path);
    const std::string codePage = std::to_string(remark.codePage);
    const std::string lost = Listed(words, letters);
    if (remark.other.empty()) {
        return words(Msg::FolderNarrowNone, {{"folder", folder}, {"codepage", codePage}, {"letters", lost}});
    }
    return words(Msg::FolderNarrowOther, {{"folder", folder}, {"codepage", codePage}, {"letters", lost}, {"file", Path(remark.other)}});
}

std::string SupportedBuilds(const Words& words) {
    std::vector<std::string> builds;
    // Versions are listed in the order of `Host::Builds`.
    for (const Host::Build& build : Host::Builds) builds.push_back(std::to_string(build.version));
    return Listed(words, builds);
}

// The table of final values, its columns as wide as their widest heading or entry needs.
struct TableWidths {
    std::size_t key = 26;
    std::size_t channels = 17;
    std::size_t value = 28;
};

TableWidths WidthsFor(const Words& words) {
    TableWidths widths;
    widths.key = std::max(widths.key, TextColumns(words(Msg::ReportColumnSetting)) + 2);
    widths.channels = std::max(widths.channels, TextColumns(words(Msg::ReportColumnChannels)) + 2);
    widths.value = std::max(widths.value, TextColumns(words(Msg::ReportColumnValue)) + 2);
    return widths;
}

// Heading and rows use the same widths, so they line up. The From column comes last and is not
// padded.
std::string TableHeading(const Words& words, const TableWidths& widths) {
    return "  " + Padded(words(Msg::ReportColumnSetting), widths.key) + Padded(words(Msg::ReportColumnChannels), widths.channels) +
           Padded(words(Msg::ReportColumnValue), widths.value) + words(Msg::ReportColumnFrom) + "\n";
}

std::string TableRow(const Words& words, const TableWidths& widths, const FinalSetting& setting) {
    // Settings that are not colours get an empty channels cell, still padded to keep the columns
    // in place.
    return "  " + Padded(setting.key, widths.key) + Padded(setting.color ? ChannelText(setting.channels) : "", widths.channels) +
           Padded(NumberAndBitsText(setting.value, setting.kind()), widths.value) + Source(words, setting) + "\n";
}

// With `warningsOnly`, notes that are not warnings are skipped. A summary line follows whenever
// lines were summarised, whatever the filter.
std::string PieceText(const Words& words, const PieceVerdict& piece, bool warningsOnly) {
    std::string out = "  " + LineAndPieceText(words, piece.line, piece.piece) + ": " + piece.shown + "\n";
    for (const Note& note : piece.notes) {
        if (!warningsOnly || IsWarning(note.kind)) out += "      " + NoteText(words, note) + "\n";
    }
    if (piece.summarisedMore > 0) out += "  " + SummaryText(words, piece) + "\n";
    return out;
}

std::string RemarkLine(const Words& words, const Remark& remark) {
    const std::string text = RemarkText(words, remark);
    // Warning remarks are wrapped in the catalog's warning form; other remarks stay as they are.
    return IsWarning(remark) ? words(Msg::ReportRemarkWarning, {{"remark", text}}) : text;
}

std::string HtmlRow(const Words& words, const FinalSetting& setting) {
    std::string swatch;
    if (setting.color) {
        // The swatch paints channels 0 to 2 as a CSS rgb() background.
        swatch = "<span class=\"sw\" style=\"background:rgb(" + std::to_string(setting.channels[0]) + "," +
                 std::to_string(setting.channels[1]) + "," + std::to_string(setting.channels[2]) + ")\"></span>";
    }
    return "<tr><td class=\"code\">" + Escaped(setting.key) + "</td><td>" + swatch + "</td><td class=\"code\">" +
           (setting.color ? ChannelText(setting.channels) : "") + "</td><td class=\"code\">" +
           Escaped(NumberAndBitsText(setting.value, setting.kind())) + "</td><td>" + Escaped(Source(words, setting)) +
           "</td></tr>\n";
}

// One heading row, then one row for each setting, in the order given; each pointer is
// dereferenced.
std::string HtmlTable(const Words& words, const std::vector<const FinalSetting*>& settings) {
    std::string table = "<table><tr><th>" + Escaped(words(Msg::ReportColumnSetting)) + "</th><th>" +
                        Escaped(words(Msg::ReportColumnSwatch)) + "</th><th>" + Escaped(words(Msg::ReportColumnChannels)) +
                        "</th><th>" + Escaped(words(Msg::ReportColumnValue)) + "</th><th>" +
                        Escaped(words(Msg::ReportColumnFrom)) + "</th></tr>\n";
    for (const FinalSetting* setting : settings) table += HtmlRow(words, *setting);
    return table + "</table>\n";
}

// Whether a note is shown depends on `warningsOnly`, while the warn class depends only on whether
// the note is a warning.
std::string HtmlPiece(const Words& words, const PieceVerdict& piece, bool warningsOnly) {
    std::string row = "<tr><td>" + Escaped(LineAndPieceText(words, piece.line, piece.piece)) +
                      "</td><td><span class=\"code\">" + Escaped(piece.shown) + "</span>";
    for (const Note& note : piece.notes) {
        if (warningsOnly && !IsWarning(note.kind)) continue;
        row += std::string("<br><span") + (IsWarning(note.kind) ? " class=\"warn\"" : "") + ">" +
               Escaped(NoteText(words, note)) + "</span>";
    }
    if (piece.summarisedMore > 0) row += "<br><em>" + Escaped(SummaryText(words, piece)) + "</em>";
    return row + "</td></tr>\n";
}

}  // namespace

std::string FindingLabel(const Words& words, Finding kind) { return words(FindingLabels[static_cast<std::size_t>(kind)]); }

std::string KeyHintText(const Words& words, const KeyHint& hint) {
    switch (hint.kind) {
        case KeyHintKind::CaseDiffers: return words(Msg::CheckHintCase, {{"key", hint.key}});
        case KeyHintKind::LeadingZeros: return words(Msg::CheckHintLeadingZeros, {{"key", hint.key}});
        case KeyHintKind::NoSuchColourEntry:
            return words(Msg::CheckHintColourRange, {{"first", ColorSettings.front().key}, {"last", ColorSettings.back().key}});
        case KeyHintKind::Nearest: return words(Msg::CheckHintNearest, {{"key", hint.key}});
        case KeyHintKind::NoneClose: return words(Msg::CheckHintNone);
    }
    return {};
}

std::string NoteText(const Words& words, const Note& note) {
    const std::string sentence = NoteSentence(words, note);
    // Only warnings carry their finding's label; other notes are the bare sentence.
    if (!IsWarning(note.kind)) return sentence;
    return words(Msg::CheckWarning, {{"label", FindingLabel(words, note.kind)}, {"note", sentence}});
}

std::string LineAndPieceText(const Words& words, std::uint64_t line, std::uint32_t piece) {
    if (piece > 1) return words(Msg::ReportLinePiece, {{"line", words.number(line)}, {"piece", words.number(piece)}});
    return words(Msg::ReportLine, {{"line", words.number(line)}});
}

std::string SummaryText(const Words& words, const PieceVerdict& piece) {
    return words.counted(Msg::ReportSummarised, piece.summarisedMore, {{"line", words.number(piece.summarisedLastLine)}});
}

// Three sentences cover none, all, and some. In the last case, `others` is the remainder: 12 of 40
// gives 28 others.
std::string FromFileText(const Words& words, const Report& report) {
    const std::size_t fromFile = FromFile(report);
    const std::size_t all = report.check.finals.size();
    if (fromFile == 0) return words(Msg::ReportFromFileNone, {{"all", words.number(all)}});
    if (fromFile == all) return words(Msg::ReportFromFileAll, {{"all", words.number(all)}});
    return words(Msg::ReportFromFileSome,
                 {{"count", words.number(fromFile)}, {"all", words.number(all)}, {"others", words.number(all - fromFile)}});
}

std::string ClosingText(const Words& words, const Report& report) {
    const std::uint64_t warnings = Warnings(report);
    // The no-file case is checked before the warning count, so a report with nothing read never
    // says nothing is wrong.
    if (!report.read) return words(Msg::ReportNoFileRead);
    if (warnings == 0) return words(Msg::ReportNothingWrong);
    return words.counted(Msg::ReportWarnings, warnings);
}

std::string SubjectText(const Words& words, const ReportSubject& subject) {
    const Msg message = subject.kind == ReportSubject::GameFolder ? Msg::ReportSubjectFolder : Msg::ReportSubjectFile;
    return words(message, {{"path", Path(subject.path)}});
}

std::string RemarkText(const Words& words, const Remark& remark) {
    const std::string path = Path(remark.path);
    const std::string other = Path(remark.other);
    const std::string_view name = SettingsFileName;
    switch (remark.kind) {
        // The sentence names the checker's program so the player knows what to run.
        case RemarkKind::NoGame: return words(Msg::FolderNoGame, {{"folder", path}, {"checker", "glimmerward-check.exe"}});
        case RemarkKind::NotTheGame:
            return words(Msg::FolderNotTheGame, {{"file", path}, {"why", ExecutableProblemText(words, remark.problem)}});
        case RemarkKind::UnsupportedBuild: return words(Msg::FolderUnsupportedBuild, {{"file", path}});
        case RemarkKind::SupportedBuild:
            return words(Msg::FolderSupportedBuild, {{"file", path}, {"build", std::to_string(remark.build)}});
        case RemarkKind::NoSupportedBuild: return words(Msg::FolderNoSupportedBuild, {{"folder", path}, {"builds", SupportedBuilds(words)}});
        case RemarkKind::CopyFailed:
            return words(Msg::FolderCopyFailed,
                         {{"name", name}, {"why", CopyFailureText(words, remark)}, {"release", path}, {"target", other}});
        case RemarkKind::Copied: return words(Msg::FolderCopied, {{"name", name}, {"release", path}, {"target", other}});
        case RemarkKind::CopiedUnread: return words(Msg::FolderCopiedUnread, {{"name", name}, {"release", path}, {"target", other}});
        case RemarkKind::NarrowPath: return NarrowPathText(words, remark);
        case RemarkKind::TooLong: return words(Msg::FolderTooLong, {{"folder", path}});
        case RemarkKind::NoneFound:
            // The sentence names the first two settings folders as the places that were searched.
            return words(Msg::FolderNoneFound, {{"name", name}, {"first", SettingsFolders[0]}, {"second", SettingsFolders[1]}});
        case RemarkKind::ChosenUnread: return words(Msg::FolderChosenUnread, {{"file", path}});
        case RemarkKind::Chosen: return words(Msg::FolderChosen, {{"file", path}});
        case RemarkKind::Shadowed: return words(Msg::FolderShadowed, {{"file", path}, {"chosen", other}});
        case RemarkKind::NearName: return words(Msg::FolderNearName, {{"file", path}, {"name", name}});
        case RemarkKind::FileMissing:
            return words(Msg::FolderFileMissing, {{"file", path}, {"release", ReleaseSettingsFileName}, {"name", name}});
        case RemarkKind::FileIsFolder: return words(Msg::FolderFileIsFolder, {{"file", path}});
        case RemarkKind::FileNotAFile: return words(Msg::FolderFileNotAFile, {{"file", path}});
        case RemarkKind::FileUnreadable: return words(Msg::FolderFileUnreadable, {{"file", path}});
        case RemarkKind::NoFileRead: return words(Msg::FolderNoFileRead);
        case RemarkKind::Version: return words(Msg::ReportVersion, {{"version", remark.version}});
    }
    return {};
}

// The widths are computed once from the headings, so both tables in the text use the same columns.
std::string TextReport(const Words& words, const Report& report, ReportDetail detail) {
    const SettingsCheck& check = report.check;
    const TableWidths widths = WidthsFor(words);
    std::string out = words(Msg::ReportTitle) + "\n\n" + SubjectText(words, report.subject) + "\n";
    for (const Remark& remark : report.remarks) out += "  " + RemarkLine(words, remark) + "\n";

    if (report.read) {
        // Problems come in three groups: file-wide notes before, pieces with warnings, then
        // file-wide notes after. Each piece shows only its warnings.
        const ReportProblems listed = Problems(report);
        std::string problems;
        for (const Note* note : listed.leading) problems += "  " + NoteText(words, *note) + "\n";
        for (const PieceVerdict* piece : listed.pieces) problems += PieceText(words, *piece, true);
        for (const Note* note : listed.trailing) problems += "  " + NoteText(words, *note) + "\n";
        // The Problems heading is written only when there is something under it; otherwise one
        // sentence says there is nothing.
        out += problems.empty() ? "\n" + words(Msg::ReportNoProblems) + "\n" : "\n" + words(Msg::ReportProblems) + "\n" + problems + "\n";
        out += FromFileText(words, report) + "\n";

        const auto differing = Differing(report);
        // With nothing differing, a single sentence replaces the table, so no empty table is
        // printed.
        if (differing.empty()) {
            out += "\n" + words(Msg::ReportAllDefault) + "\n";
        } else {
            out += "\n" + words(Msg::ReportDiffering) + "\n" + TableHeading(words, widths);
            for (const FinalSetting* setting : differing) out += TableRow(words, widths, *setting);
        }
    }

    // The line-by-line part needs a file that was read, but the table of every final value is
    // written either way.
    if (detail == ReportDetail::All) {
        if (report.read) {
            out += "\n" + words(Msg::ReportLineByLine) + "\n";
            // An empty file gets a line saying so, so its section is never blank.
            if (check.pieces.empty()) out += "  " + words(Msg::ReportEmptyFile) + "\n";
            for (const PieceVerdict& piece : check.pieces) out += PieceText(words, piece, false);
            for (const Note& note : check.fileNotes) out += "  " + NoteText(words, note) + "\n";
        }
        out += "\n" + words(Msg::ReportWritten) + "\n" + TableHeading(words, widths);
        for (const FinalSetting& setting : check.finals) out += TableRow(words, widths, setting);
    }
    out += "\n" + ClosingText(words, report) + "\n";
    // The summary ends by giving how many values the full report would list and the command that
    // shows them.
    if (detail == ReportDetail::Summary) {
        out += words(Msg::ReportRunAll, {{"count", words.number(check.finals.size())}, {"command", "glimmerward-check --all"}}) + "\n";
    }
    return out;
}

// Follows the same order as `TextReport`. Every sentence from the catalog and every value goes
// through `Escaped`; the styles are inline in the page's head.
std::string HtmlReport(const Words& words, const Report& report, ReportDetail detail) {
    const SettingsCheck& check = report.check;
    const std::string title = Escaped(words(Msg::ReportTitle));
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>\n"
        "<style>body{font-family:sans-serif;margin:2em}td,th{padding:2px 8px;text-align:left;vertical-align:top}td:first-child{white-space:nowrap}"
        ".warn{color:#a00000}.code{font-family:monospace}.sw{display:inline-block;width:3em;height:1.2em;"
        "border:1px solid #000}tr:nth-child(even){background:#f2f2f2}</style></head><body>\n"
        "<h1>" + title + "</h1>\n<p>" + Escaped(SubjectText(words, report.subject)) + "</p>\n<ul>\n";
    for (const Remark& remark : report.remarks) {
        page += std::string(IsWarning(remark) ? "<li class=\"warn\">" : "<li>") + Escaped(RemarkLine(words, remark)) + "</li>\n";
    }
    page += "</ul>\n";
    if (report.read) {
        const ReportProblems listed = Problems(report);
        // File-wide notes take the second column with an empty first cell, and all are styled as
        // warnings.
        const auto fileRow = [&words](const Note* note) {
            return "<tr><td></td><td class=\"warn\">" + Escaped(NoteText(words, *note)) + "</td></tr>\n";
        };
        std::string problems;
        for (const Note* note : listed.leading) problems += fileRow(note);
        for (const PieceVerdict* piece : listed.pieces) problems += HtmlPiece(words, *piece, true);
        for (const Note* note : listed.trailing) problems += fileRow(note);
        page += problems.empty() ? "<p>" + Escaped(words(Msg::ReportNoProblems)) + "</p>\n"
                                 : "<h2>" + Escaped(words(Msg::ReportProblemsHeading)) + "</h2>\n<table>\n" + problems + "</table>\n";
        page += "<p>" + Escaped(FromFileText(words, report)) + "</p>\n";

        const auto differing = Differing(report);
        // Unlike the text form, the heading and the swatch note are always shown once a file is
        // read, even when nothing differs.
        page += "<h2>" + Escaped(words(Msg::ReportDifferingHeading)) + "</h2>\n";
        page += "<p>" + Escaped(words(Msg::ReportSwatches)) + "</p>\n";
        page += differing.empty() ? "<p>" + Escaped(words(Msg::ReportNoneDiffer)) + "</p>\n" : HtmlTable(words, differing);
    }
    if (detail == ReportDetail::All) {
        if (report.read) {
            page += "<h2>" + Escaped(words(Msg::ReportLineByLineHeading)) + "</h2>\n<table>\n";
            for (const PieceVerdict& piece : check.pieces) page += HtmlPiece(words, piece, false);
            page += "</table>\n";
            for (const Note& note : check.fileNotes) page += "<p class=\"warn\">" + Escaped(NoteText(words, note)) + "</p>\n";
        }
        std::vector<const FinalSetting*> all;
        // These pointers point into `check.finals`, so they stay valid while the report lives.
        for (const FinalSetting& setting : check.finals) all.push_back(&setting);
        page += "<h2>" + Escaped(words(Msg::ReportWrittenHeading)) + "</h2>\n" + HtmlTable(words, all);
    }
    // The closing sentence ends the page in bold, after every section.
    return page + "<p><strong>" + Escaped(ClosingText(words, report)) + "</strong></p>\n</body></html>\n";
}
