// The checker's verdicts on real text and real files: the verdicts and their summary, key
// hints, and the game's build from an executable file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "checker/ExecutableBuild.h"
#include "checker/SettingsCheck.h"
#include "src/settings/NumberScan.h"
#include "src/settings/PickupSettings.h"
#include "tests/support/FakeExecutable.h"
#include "tests/support/TempFolder.h"

namespace {

// Each piece's place ("1", "1.2" for a line's second piece, "file" for the file as a whole)
// with the kinds of its notes.
using PieceKinds = std::pair<std::string, std::vector<Finding>>;

// Flattens a check into (place, kinds) pairs for one EXPECT_EQ. A piece numbered 1 is shown by its
// line alone. Each file note becomes its own "file" entry after all pieces.
std::vector<PieceKinds> Kinds(const SettingsCheck& check) {
    std::vector<PieceKinds> kinds;
    for (const PieceVerdict& piece : check.pieces) {
        PieceKinds& entry = kinds.emplace_back(std::to_string(piece.line) + (piece.piece > 1 ? "." + std::to_string(piece.piece) : ""),
                                               std::vector<Finding>());
        for (const Note& note : piece.notes) entry.second.push_back(note.kind);
    }
    for (const Note& note : check.fileNotes) kinds.push_back({"file", {note.kind}});
    return kinds;
}

using enum Finding;

TEST(CheckSettings, GivesEachPieceTheVerdictOfWhatThePluginMakesOfIt) {
    struct Case {
        std::string text;
        std::vector<PieceKinds> kinds;
    };
    // These rows show that duplicates mark the earlier line Replaced and the later one Sets. A
    // Ctrl-Z with nothing after it gives no file note. A line longer than 255 bytes is split into
    // pieces, with CutAt255 on the piece that holds the setting. A byte order mark is harmless
    // only before a comment or blank line. 1.2e-38 lies above the smallest normal float, so it is
    // not TooSmall.
    const Case cases[] = {
        {"\tPickupSize = 1.5 \t\r\n# c\n; c\n\n[S]\n", {{"1", {Sets}}, {"2", {Comment}}, {"3", {Comment}}, {"4", {Blank}}, {"5", {Ignored}}}},
        {"PickupSize = 1,5\n", {{"1", {Sets, DecimalComma}}}},
        {"PickupSize=1.5 ; bigger\n", {{"1", {Sets, TextAfterNumber}}}},
        {"PickupSize =\nTextAlpha = x\n", {{"1", {Sets, NotANumber}}, {"2", {Sets, NotANumber}}}},
        {"pickupsize = 2\n=5\na=b=c\n", {{"1", {UnknownKey}}, {"2", {UnknownKey}}, {"3", {UnknownKey}}}},
        {"PickupSize = 2\nPickupSize = 3\n", {{"1", {Replaced}}, {"2", {Sets}}}},
        {"PickupColor_5 = 255 0 0\n", {{"1", {Sets, StopsEarly}}}},
        {"PickupColor_5 = 300 0 0 0 1\n", {{"1", {Sets, ChannelWraps}}}},
        {"PickupColor_5 = 1 2 3 4 1,5\n", {{"1", {Sets, DecimalComma}}}},
        {"\xEF\xBB\xBFPickupSize = 2\n", {{"1", {UnknownKey, ByteOrderMark}}}},
        {"PickupSize = 2\x1A\nTextAlpha = 1\n", {{"1", {Sets}}, {"file", {AfterCtrlZ}}}},
        {"PickupSize = 2\n\x1A", {{"1", {Sets}}}},  // a Ctrl-Z that hides nothing
        {std::string("PickupSize = 2\0x\n", 17), {{"1", {Sets, NulByte}}}},
        {"PickupSize 2\n", {{"1", {Ignored, MissingEquals}}}},
        {std::string(255, ' ') + "PickupSize=4\n", {{"1", {Blank}}, {"1.2", {Sets, CutAt255}}}},
        {"PickupSize = 4" + std::string(300, ' ') + "\n", {{"1", {Sets}}, {"1.2", {Blank}}}},  // only blanks cut
        {"\xEF\xBB\xBF# PickupSize = 3\r\nTextAlpha = 7\n", {{"1", {Comment, HarmlessByteOrderMark}}, {"2", {Sets}}}},
        {"\xEF\xBB\xBF\n", {{"1", {Blank, HarmlessByteOrderMark}}}},
        // Values that the plug-in writes other than the player will expect.
        {"PickupSize = 1e40\nTurnSpeed = -nan\nTextAlpha = infinity\nTextMoveY = 0x1p200\n",
         {{"1", {Sets, NotFinite}}, {"2", {Sets, NotFinite}}, {"3", {Sets, NotFinite}}, {"4", {Sets, NotFinite}}}},
        {"PickupColor_1 = 1 2 3 4 1e40\nPickupColor_2 = 1 2 3 4 nan\n", {{"1", {Sets, NotFinite}}, {"2", {Sets, NotFinite}}}},
        {"EffectDistance = 1e-50\nEffectStrength = 1e-40\nSize2DFX = 0.0e-50\nTextAlpha = 1.2e-38\n",
         {{"1", {Sets, TooSmall}}, {"2", {Sets, TooSmall}}, {"3", {Sets}}, {"4", {Sets}}}},
        {"PickupColor_3 = 1 2 3 4 1e-45\n", {{"1", {Sets, TooSmall}}}},
        {"PickupSize = 0x10\nPickupColor_5 = 0xFF0000\n", {{"1", {Sets, Hexadecimal}}, {"2", {Sets, StopsEarly}}}},
        {"PickupSize = 150%\n", {{"1", {Sets, TextAfterNumber}}}},
    };
    for (const Case& c : cases) {
        const SettingsCheck check = CheckSettingsText(c.text);
        EXPECT_EQ(c.kinds, Kinds(check)) << c.text;
    }
}

TEST(CheckSettings, EachPieceNamesTheSettingItSetsOrSurelyMeansToSet) {
    // Case-only and leading-zero differences and a byte order mark still name the key, and so does
    // a line without '='. Near spellings, colour entries past the last, and comments name none.
    const std::pair<std::string, std::string> cases[] = {
        {"PickupSize = 2\n", "PickupSize"},
        {"pickupsize = 2\n", "PickupSize"},
        {"PickupColor_05 = 1 2 3 4 1\n", "PickupColor_5"},
        {"\xEF\xBB\xBFTextAlpha = 1\n", "TextAlpha"},
        {"TextAlpha 5\n", "TextAlpha"},
        {"EfectStrength = 2\n", ""},  // a near spelling is only a guess
        {"PickupColor_44 = 1 2 3 4 1\n", ""},
        {"# PickupSize = 2\n", ""},
    };
    for (const auto& [text, key] : cases) {
        const SettingsCheck check = CheckSettingsText(text);
        ASSERT_EQ(1u, check.pieces.size()) << text;
        EXPECT_EQ(key, check.pieces[0].key) << text;
    }
}

// The one warning of a one-line text.
Note WarningOf(const std::string& text) {
    // Scans pieces in order and returns the first note whose kind IsWarning reports; a text with
    // no warning gives a default Note.
    const SettingsCheck check = CheckSettingsText(text);
    for (const PieceVerdict& piece : check.pieces) {
        for (const Note& note : piece.notes) {
            if (IsWarning(note.kind)) return note;
        }
    }
    return {};
}

TEST(CheckSettings, GivesTheFactsOfWhatTheSurprisingValuesGive) {
    {
        // Entry 7's default is 97 194 247 0 1: channel1 and channel2 lose theirs, number keeps its own.
        const Note note = WarningOf("PickupColor_7 = 255\n");
        EXPECT_EQ(StopsEarly, note.kind);
        EXPECT_EQ(1, note.field);
        EXPECT_EQ((std::array<std::uint8_t, 4>{0, 0, 0, 0}), note.given.channels);
        EXPECT_EQ(1.0f, note.given.value);
        EXPECT_EQ((std::array<std::uint8_t, 4>{97, 194, 247, 0}), note.usual.channels);
        EXPECT_EQ(ColourStop::End, note.stop);
    }
    struct Case {
        std::string text;
        Finding kind;
        NoteForm form;
        std::string read;
        std::string rest;
        ColourStop stop;
    };
    // read is the text the plug-in took as the number, and rest is what follows it. For "1,5", the
    // number read is "1" and ",5" is left over. form classifies the leftover or how the value was
    // spelled.
    const Case cases[] = {
        {"PickupColor_5 = 255 0 0 0\n", StopsEarly, NoteForm::Plain, "", "", ColourStop::End},
        {"PickupColor_5 = 0xFF0000\n", StopsEarly, NoteForm::Plain, "", "xFF0000", ColourStop::Hexadecimal},
        {"PickupColor_5 = 1, 2, 3, 4, 5\n", StopsEarly, NoteForm::Plain, "", ", 2, 3, 4, 5", ColourStop::Comma},
        {"PickupColor_5 = 1 2 3 4 x\n", StopsEarly, NoteForm::Plain, "", "x", ColourStop::NotANumber},
        {"PickupSize = 150%\n", TextAfterNumber, NoteForm::Percent, "150", "%", ColourStop::End},
        {"PickupSize = 1.5 # big\n", TextAfterNumber, NoteForm::CommentMark, "1.5", "# big", ColourStop::End},
        {"PickupSize = 1,5\n", DecimalComma, NoteForm::Plain, "1", ",5", ColourStop::End},
        {"PickupSize = 0x10\n", Hexadecimal, NoteForm::Plain, "0x10", "", ColourStop::End},
        {"PickupSize = 1e40\n", NotFinite, NoteForm::Plain, "1e40", "", ColourStop::End},
        {"TurnSpeed = -nan\n", NotFinite, NoteForm::Spelled, "-nan", "", ColourStop::End},
        {"EffectDistance = 1e-50\n", TooSmall, NoteForm::Plain, "1e-50", "", ColourStop::End},
        {"TextAlpha = x\n", NotANumber, NoteForm::Plain, "x", "", ColourStop::End},
    };
    for (const Case& c : cases) {
        const Note note = WarningOf(c.text);
        EXPECT_EQ(c.kind, note.kind) << c.text;
        EXPECT_EQ(c.form, note.form) << c.text;
        EXPECT_EQ(c.read, note.read) << c.text;
        EXPECT_EQ(c.rest, note.rest) << c.text;
        EXPECT_EQ(c.stop, note.stop) << c.text;
    }
    // value is what the plug-in ends up with: 16 for 0x10, infinity for 1e40, and zero for 1e-50.
    EXPECT_EQ(16.0f, WarningOf("PickupSize = 0x10\n").value);
    EXPECT_TRUE(std::isinf(WarningOf("PickupSize = 1e40\n").value));
    EXPECT_EQ(0.0f, WarningOf("EffectDistance = 1e-50\n").value);
    // Channel 0 given 300 is taken as 44, that is 300 − 256, so the channel wraps modulo 256.
    const Note wraps = WarningOf("PickupColor_5 = 300 0 0 0 1\n");
    EXPECT_EQ(ChannelWraps, wraps.kind);
    EXPECT_EQ(0, wraps.field);
    EXPECT_EQ(300, wraps.number);
    EXPECT_EQ(44, wraps.taken);
}

TEST(CheckSettings, AFileInUtf16GetsOneVerdictOnTheWholeFile) {
    constexpr char bytes[] = "\xFF\xFEP\0i\0c\0k\0=\0\x33\0\r\0\n\0T\0=\0\x31\0\r\0\n\0";
    // sizeof − 1 drops the literal's terminating NUL while keeping the NULs inside it.
    const std::string utf16(bytes, sizeof bytes - 1);
    const SettingsCheck check = CheckSettingsText(utf16);
    EXPECT_EQ(1u, check.warnings);
    ASSERT_EQ(1u, check.fileNotes.size());
    EXPECT_EQ(Finding::NotText, check.fileNotes.front().kind);
    EXPECT_EQ(NoteForm::Utf16, check.fileNotes.front().form);
}

TEST(CheckSettings, TheFinalTableSaysWhereEachValueCameFrom) {
    const SettingsCheck check = CheckSettingsText("PickupSize = 3\nPickupColor_5 = 255 0 0 255 2.0\nPickupSize = 4\n");
    // finals has 59 entries in a fixed order: index 6 is PickupSize, 7 is TurnSpeed, and colour
    // entry n is at 15 + n. line is 1-based, and 0 means the default was kept. TurnSpeed's default
    // bits are the 0.0030566407 used in the value-text tests.
    ASSERT_EQ(59u, check.finals.size());
    EXPECT_EQ("PickupSize", check.finals[6].key);
    EXPECT_EQ(4.0f, check.finals[6].value);
    EXPECT_EQ(3u, check.finals[6].line);
    EXPECT_EQ(0u, check.finals[7].line);  // TurnSpeed: its default
    EXPECT_EQ(0x3B4851ECu, std::bit_cast<std::uint32_t>(check.finals[7].value));
    const FinalSetting& color = check.finals[15 + 5];
    EXPECT_EQ("PickupColor_5", color.key);
    EXPECT_EQ((std::array<std::uint8_t, 4>{255, 0, 0, 255}), color.channels);
    EXPECT_EQ(2.0f, color.value);
    EXPECT_EQ(2u, color.line);
}

// 50000 setter lines and 30 comments: every setter but the last is Replaced, so 49999 warnings are
// counted even though only ShownWhenSummarised of those pieces are kept.
TEST(CheckSettings, SummarisesAKindThatRepeatsOnAHugeFileAndCountsEveryWarning) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "PickupSize = " + std::to_string(i) + "\n";
    for (int i = 0; i < 30; ++i) text += "# note\n";
    const SettingsCheck check = CheckSettingsText(text);
    EXPECT_EQ(49999u, check.warnings);  // every line but the last is replaced
    std::size_t replaced = 0;
    // Every piece here has at least one note (Replaced, Sets or Comment), so front() is always
    // valid.
    for (const PieceVerdict& piece : check.pieces) replaced += piece.notes.front().kind == Finding::Replaced ? 1 : 0;
    EXPECT_EQ(ShownWhenSummarised, replaced);
    // The last shown replaced piece carries how many more were folded into it and the line of the
    // last one, 49999.
    EXPECT_EQ(49999u - ShownWhenSummarised, check.pieces[ShownWhenSummarised - 1].summarisedMore);
    EXPECT_EQ(49999u, check.pieces[ShownWhenSummarised - 1].summarisedLastLine);
    EXPECT_EQ(ShownWhenSummarised + 1 + 30, check.pieces.size());  // the setter and the comments in full
    EXPECT_EQ(50000u, check.finals[6].line);
}

TEST(KeyHint, NamesTheNearestKnownKeyAndWhyItDiffers) {
    // Case differences and leading zeros are told apart from plain near spellings. A colour entry
    // number that does not exist and a key with nothing close both give an empty key.
    const std::tuple<const char*, KeyHintKind, const char*> cases[] = {
        {"pickupsize", KeyHintKind::CaseDiffers, "PickupSize"},
        {"PickupColor_05", KeyHintKind::LeadingZeros, "PickupColor_5"},
        {"pickupcolor_5", KeyHintKind::CaseDiffers, "PickupColor_5"},
        {"pickupcolor_007", KeyHintKind::LeadingZeros, "PickupColor_7"},
        {"PickupColor_44", KeyHintKind::NoSuchColourEntry, ""},
        {"TurnSped", KeyHintKind::Nearest, "TurnSpeed"},
        {"WeaponCirclesScaleX", KeyHintKind::Nearest, "WeaponCircles_ScaleX"},
        {"Volume", KeyHintKind::NoneClose, ""},
    };
    for (const auto& [key, kind, known] : cases) {
        const KeyHint hint = KeyHintFor(key);
        EXPECT_EQ(kind, hint.kind) << key;
        EXPECT_EQ(known, hint.key) << key;
    }
}

TEST(ProbeExecutable, TellsTheBuildFromTheSignatureWhereTheFileMapsEachProbe) {
    const std::string signature("\x55\x89\xE5\x53", 4);
    const std::string other("\x55\x89\xE5\x52", 4);
    // Places bytes at offset, after 0xCC fill, and adds two more 0xCC. In the second case the
    // signature starts at 0x1BF0 + 4 + 2 + 0x4A = 0x1C40 and gives build 110, while a signature at
    // 0x1BF0 gives 100.
    auto at = [](std::uint32_t offset, const std::string& bytes) { return std::string(offset, '\xCC') + bytes + "\xCC\xCC"; };
    struct Case {
        std::string bytes;
        bool readable;
        HostVersion version;
    };
    // Readable files with no matching signature give version 0. A 0x20B optional-header magic
    // (64-bit), a file cut to 0x100 bytes, a text file and an empty file are all unreadable.
    const Case cases[] = {
        {Executable(0x266000, at(0x1BF0, signature)), true, 100},
        {Executable(0x266000, at(0x1BF0, other) + std::string(0x4A, '\xCC') + signature), true, 110},
        {Executable(0x266B00, at(0xA0, signature)), true, 120},
        {Executable(0x266000, at(0x1BF0, other)), true, 0},
        {Executable(0x266000, std::string(0x10, '\xCC'), 0x10000), true, 0},  // the probe lies in zero fill
        {Executable(0x266000, at(0x1BF0, signature), 0, 0x20B), false, 0},   // 64-bit
        {Executable(0x266000, at(0x1BF0, signature)).substr(0, 0x100), false, 0},  // cut short
        {"PickupSize = 2\n", false, 0},
        {"", false, 0},
    };
    TempFolder folder;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto path = folder.write("game" + std::to_string(i) + ".exe", cases[i].bytes);
        const ExecutableBuild build = ProbeExecutable(path.string());
        EXPECT_EQ(cases[i].readable, build.readable) << i;
        EXPECT_EQ(cases[i].version, build.version) << i;
    }
}

}  // namespace
