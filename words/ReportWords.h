// The checker's report in words: each finding's sentence, the remarks on the game folder, and
// the report as text for the console and as one self-contained web page. Both lead with a
// summary (the game, the file used, the problems, how much comes from the file), then the
// settings that differ from their defaults; every line's verdict and all 59 values follow on
// request. Keys, values and paths go in as they are.
#pragma once

#include <cstdint>
#include <string>

#include "checker/Report.h"
#include "checker/SettingsCheck.h"
#include "words/Words.h"

// A finding's short name: "decimal comma".
std::string FindingLabel(const Words& words, Finding kind);
// The hint for an unknown key: "Did you mean TurnSpeed?".
std::string KeyHintText(const Words& words, const KeyHint& hint);
// A note's sentence; a warning's with its label: "warning (decimal comma): ...".
std::string NoteText(const Words& words, const Note& note);
// "line 7", or "line 7 (piece 2)" for a later piece of a line over 255 bytes.
std::string LineAndPieceText(const Words& words, std::uint64_t line, std::uint32_t piece);

// Names joined as a list, `from` on: "a", "a and b", "a, b and c".
std::string Listed(const Words& words, const std::vector<std::string>& items, std::size_t from = 0);
// Each text quoted, joined as a list: "\"A\", \"B\" and \"C\"".
std::string QuotedListText(const Words& words, const std::vector<std::string>& texts);
// The line that stands for a summarised piece's repetitions: "... and 3 more like this, ...".
std::string SummaryText(const Words& words, const PieceVerdict& piece);
// How many settings the file sets: "From the file: all 59 settings."
std::string FromFileText(const Words& words, const Report& report);
// The last line: "Nothing looks wrong.", "3 warnings." or that no file was read.
std::string ClosingText(const Words& words, const Report& report);
// "Game folder: ..." or "Settings file: ...".
std::string SubjectText(const Words& words, const ReportSubject& subject);
// A remark's sentence, without "warning: ".
std::string RemarkText(const Words& words, const Remark& remark);

std::string TextReport(const Words& words, const Report& report, ReportDetail detail);
std::string HtmlReport(const Words& words, const Report& report, ReportDetail detail);
