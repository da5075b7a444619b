// The one rule of what is a text file, and its two users: the checker warns about exactly the
// files that the writer refuses, judging the bytes before the first Ctrl-Z as the plug-in reads
// them.
#include "basis/TextRule.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "checker/SettingsCheck.h"
#include "edit/SettingsWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::string_literals;

// Concatenates part times times; a count of zero gives an empty string, so Repeated(Entry, 300) is
// 300 × 16 = 4800 bytes.
std::string Repeated(const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

const std::string Entry = "PickupSize = 2\r\n";
const std::string Junk(200, '\x01');
const std::string ManyLines = Repeated(Entry, 300);  // 4800 bytes: 200 control bytes are under one in ten

// One row of the table: name labels failures, bytes is the whole file content, and verdict is what
// both JudgeText and TextJudge must return for it.
struct TextCase {
    const char* name;
    std::string bytes;
    TextVerdict verdict;
};

// Worked thresholds from these rows: 18 'a' plus 2 control bytes is 2 in 20, exactly one in ten,
// and stays Text, while 17 plus 2 is 2 in 19 and turns Binary. Repeated(Entry, 4097) is 65552
// bytes, so the junk starts past 65536 and is not judged. Junk + ManyLines is 200 in 5000, four in
// a hundred. The "s" literals keep their embedded NUL bytes.
const TextCase TextCases[] = {
    {"plain text", Entry + "TextAlpha = 7\r\n", TextVerdict::Text},
    {"empty", "", TextVerdict::Text},
    {"UTF-16, little-endian", "\xFF\xFEP\0=\0\x33\0\r\0\n\0"s, TextVerdict::Utf16},
    {"UTF-16, big-endian", "\xFE\xFF\0P\0=\0\x33\0\r\0\n"s, TextVerdict::Utf16},
    {"binary", Junk, TextVerdict::Binary},
    {"binary junk after a Ctrl-Z", Entry + "\x1A" + Junk, TextVerdict::Text},
    {"binary junk before a Ctrl-Z, much text after it", Junk + "\x1A" + ManyLines, TextVerdict::Binary},
    {"binary junk among much text, no Ctrl-Z", Junk + ManyLines, TextVerdict::Text},
    {"a Ctrl-Z first", "\x1A" + Junk, TextVerdict::Text},
    {"a UTF-16 mark after a Ctrl-Z", "\x1A\xFF\xFE" + Entry, TextVerdict::Text},
    {"a UTF-16 mark before a Ctrl-Z", "\xFF\xFE\x1A" + Entry, TextVerdict::Utf16},
    {"fewer than 16 bytes before a Ctrl-Z", std::string(15, '\x02') + "\x1A" + Junk, TextVerdict::Text},
    {"one byte in ten a control byte", std::string(18, 'a') + "\x01\x01", TextVerdict::Text},
    {"more than one in ten", std::string(17, 'a') + "\x01\x01", TextVerdict::Binary},
    {"binary junk past the first 64 KiB", Repeated(Entry, 4097) + Junk, TextVerdict::Text},
};

// Each case is judged twice, once whole and once fed through the incremental TextJudge, and both
// must give the same verdict.
TEST(JudgeText, JudgesTheBytesBeforeTheFirstCtrlZ) {
    for (const TextCase& c : TextCases) {
        EXPECT_EQ(c.verdict, JudgeText(c.bytes)) << c.name;
        // The checker hands its bytes over as they come: a byte at a time gives the same verdict.
        TextJudge judge;
        // Each call gets a one-byte span, so any state the judge carries between chunks is
        // exercised at every byte boundary.
        for (const char byte : c.bytes) judge.look({&byte, 1});
        EXPECT_EQ(c.verdict, judge.verdict()) << c.name;
    }
}

// Each case is written to its own file, the writer is asked to set PickupSize to 3 in it, and its
// outcome is compared with the checker's notes on the same bytes.
TEST(JudgeText, TheCheckerWarnsAboutExactlyTheFilesTheWriterRefuses) {
    TempFolder folder;
    int n = 0;
    for (const TextCase& c : TextCases) {
        // The counter gives each case a distinct file name, so no case reads a file that an
        // earlier case wrote.
        const std::string path = folder.write("settings" + std::to_string(++n) + ".ini", c.bytes).string();
        const WriteOutcome written = WriteSettings(path, {}, {{{"PickupSize", "3"}}, {}, {}});
        // Only the first problem is compared; an empty problem list counts as no refusal.
        const std::optional<WriteProblem> refusal =
            written.problems.empty() ? std::nullopt : std::optional<WriteProblem>(written.problems.front());

        // The checker reads the bytes in memory rather than the file on disk, so both sides judge
        // identical content.
        const SettingsCheck check = CheckSettingsText(c.bytes);
        const auto warning = std::find_if(check.fileNotes.begin(), check.fileNotes.end(),
                                          [](const Note& note) { return note.kind == Finding::NotText; });
        // Only a NotText file note counts as the warning; any other file notes are ignored here.
        const bool warned = warning != check.fileNotes.end();

        const bool text = c.verdict == TextVerdict::Text;
        // Binary and UTF-16 cases alike must be refused as BadInput with a NotText problem and
        // warned about; only Text is written.
        EXPECT_EQ(text ? WriteStatus::Written : WriteStatus::BadInput, written.status) << c.name;
        EXPECT_EQ(!text, refusal && refusal->kind == WriteProblemKind::NotText) << c.name;
        EXPECT_EQ(!text, warned) << c.name;
        // UTF-16 is the one non-text verdict told apart further: the refusal's utf16 flag and the
        // note's Utf16 form must both be set, and set for no other verdict. The && checks keep the
        // empty optional and the end iterator from being dereferenced.
        const bool utf16 = c.verdict == TextVerdict::Utf16;
        EXPECT_EQ(utf16, refusal && refusal->utf16) << c.name;
        EXPECT_EQ(utf16, warned && warning->form == NoteForm::Utf16) << c.name;
    }
}

}  // namespace
