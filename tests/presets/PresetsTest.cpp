// Presets on real files: saved from one settings file and applied to another through the
// writer, every value read back by the plug-in's own reader; the names refused; the shared
// texts refused with the checker's warnings.
#include "presets/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "basis/ValueText.h"
#include "presets/PresetName.h"
#include "presets/SharedText.h"
#include "tests/presets/PresetProblems.h"
#include "tests/support/HeldLock.h"
#include "tests/support/TempFolder.h"
#include "words/Languages.h"

namespace {

namespace fs = std::filesystem;

// The release settings file's bytes, which the round-trip test extends so that the friend's file
// starts out different from the saved preset.
std::string ReleaseFile() { return FileBytes(GLIMMERWARD_RELEASE_INI); }

// Each setting whose value differs between `a` and `b`, bit for bit, with both values' texts.
std::vector<std::string> Differences(const PickupValues& a, const PickupValues& b) {
    // Empty when every setting matches. The tests compare the result with an empty vector, so a
    // failure prints each differing key with both values' texts.
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
        // SameSettingValue compares one setting by index, bit for bit. Two NaNs therefore count as
        // the same only when their bits match.
        if (SameSettingValue(i, a, b)) continue;
        differing.push_back(std::string(PickupSettings[i].key) + ": " + SettingValueText(i, a) + " / " +
                            SettingValueText(i, b));
    }
    return differing;
}

// Only the values are kept. Whatever problems the reader found in the file are dropped here.
PickupValues Read(const fs::path& path) { return ReadPickupSettingsFile(path.string().c_str()).values; }

// Reads the named preset from the presets folder beside `settings` and writes its values into that
// file. Missing or refused values are recorded as a test failure, and the defaults are written
// instead so the returned status can still be checked.
WriteOutcome Apply(const fs::path& settings, std::string_view name) {
    const PresetValues preset = ReadPreset(settings.string(), name);
    EXPECT_TRUE(preset.values.has_value()) << Said(preset.problems);
    SettingsWrite write;
    write.values = preset.values.value_or(DefaultPickupReading().values);
    return WriteSettings(settings.string(), {}, write);
}

// Every one of the 59 settings away from its default, as a player's file may set them: values
// that no decimal gives (infinities, NaNs, denormals), hexadecimal and decimal-comma texts,
// text after a number, and colour values that stop early.
std::string EverySettingChanged() {
    // Fifteen texts, one for each float setting in FloatSettings order, so index i gives the text
    // for FloatSettings[i].
    const char* const floats[] = {"1e39",     "-1e39",          "nan",     "-nan",         "1e-45",
                                  "-0x1p-140", "-0",            "0.00123456789", "3.4028235e38", "0,7",
                                  "1.17549435e-38", "7.038531e-26", "65.5abc", "nan(123)", "0x1.8p1"};
    // The fifth field of each colour cycles through these ten texts by n modulo 10.
    const char* const numbers[] = {"1e39", "-1e39", "nan", "-nan", "1e-45", "-0", "0.1", "1e-40", "2", "1e400"};
    std::string text = "; every setting set\n";
    // One line per float setting, written as "key = text".
    for (std::size_t i = 0; i < FloatSettingCount; ++i) {
        text += std::string(FloatSettings[i].key) + " = " + floats[i] + "\n";
    }
    for (std::size_t n = 0; n < ColorSettings.size(); ++n) {
        text += std::string(ColorSettings[n].key) + " = ";
        // Colour 7 gets only two fields and colour 8 a word instead of numbers. This covers values
        // that stop early and values that are not numbers at all.
        if (n == 7) {
            text += "255 0\n";  // stops early: the rest as the scan presets it
        } else if (n == 8) {
            text += "red\n";
        } else {
            // The other colours get five fields built from n. For n = 12 that is "13 288 60 0
            // nan", because 12 modulo 10 picks "nan".
            text += std::to_string(n + 1) + " " + std::to_string(300 - n) + " " + std::to_string(n * 5) + " " +
                    std::to_string(n % 3) + " " + numbers[n % std::size(numbers)] + "\n";
        }
    }
    return text;
}

TEST(Presets, SavedThenAppliedEverySettingReadsBackBitForBitThroughThePluginsReader) {
    TempFolder mine;
    TempFolder friends;
    // The player's file, with every setting away from its default.
    const fs::path source = mine.write("Glimmerward.ini", EverySettingChanged());
    // The friend's target gets two lines of its own after the release file, so the applied values
    // differ from what the target held before.
    const fs::path target = friends.write("Glimmerward.ini", ReleaseFile() + "PickupSize = 9\nPickupColor_3 = 1 1 1 1 1\n");
    const PickupValues saved = Read(source);
    // Guards the round trip: unless every setting differs from its default, an unchanged value
    // could pass the later comparison.
    ASSERT_EQ(PickupSettings.size(), Differences(saved, DefaultPickupReading().values).size());

    // The third argument is false, so saving over an existing preset would be refused.
    const PresetOutcome outcome = SavePreset(source.string(), "Everything (1)", false);
    ASSERT_EQ(WriteStatus::Written, outcome.status) << Said(outcome.problems);
    // A preset's file is its name plus ".ini" inside the "Glimmerward-presets" folder beside the
    // settings file.
    const fs::path preset = mine.path() / "Glimmerward-presets" / "Everything (1).ini";
    // The header carries the name, the key number 1 given to the first preset, and the maker's
    // line.
    EXPECT_TRUE(FileBytes(preset).starts_with("# Glimmerward preset: Everything (1)\n# key number: 1\n# made by glimmerward-check "))
        << FileBytes(preset);
    // ListPresets gives names without the ".ini" ending.
    EXPECT_EQ(std::vector<std::string>{"Everything (1)"}, ListPresets((mine.path() / "Glimmerward-presets").string()));

    // The preset goes to the friend's folder as a file, and is applied there.
    fs::create_directory(friends.path() / "Glimmerward-presets");
    // The test makes the friend's folder itself, since copy_file does not create directories.
    fs::copy_file(preset, friends.path() / "Glimmerward-presets" / "Everything (1).ini");
    const std::string before = FileBytes(target);
    // The name is given in a different case than the file's. The lookup is expected to find
    // "Everything (1).ini" regardless of case.
    const WriteOutcome applied = Apply(target, "everything (1)");
    ASSERT_EQ(WriteStatus::Written, applied.status) << static_cast<int>(applied.problems.front().kind);
    // Every value in the target now matches the source, as read back by the plug-in's own reader.
    EXPECT_EQ(std::vector<std::string>{}, Differences(saved, Read(target)));
    // The write keeps the target's previous bytes in a ".bak" file beside it.
    EXPECT_EQ(before, FileBytes(target.string() + ".bak"));  // one version before, kept as always

    // A preset that names one setting puts every other back to its default.
    mine.write("Glimmerward-presets/Size only.ini", "# Glimmerward preset: Size only\nPickupSize = 2.5\n");
    fs::copy_file(mine.path() / "Glimmerward-presets" / "Size only.ini", friends.path() / "Glimmerward-presets" / "Size only.ini");
    ASSERT_EQ(WriteStatus::Written, Apply(target, "Size only").status);
    PickupValues expected = DefaultPickupReading().values;
    // FindPickupSetting gives an optional index, dereferenced here because the key is known to
    // exist.
    expected.floats[*FindPickupSetting("PickupSize")] = 2.5f;
    EXPECT_EQ(std::vector<std::string>{}, Differences(expected, Read(target)));
}

// Checks that applying rewrites only the value text of each setting's winning line. Everything
// else in the file must keep its exact bytes, including CR LF endings, comments, whitespace and
// unknown keys.
TEST(Presets, ApplyingChangesOnlyTheWinningValueTextsOfAFileFullOfCommentsAndDuplicates) {
    TempFolder game;
    // PickupSize appears twice, and the later line is the one that wins. Only that line's value
    // changes to 2, while the first line and its trailing comment stay as they are.
    const fs::path settings = game.write("Glimmerward.ini",
                                         "; my look\r\n"
                                         "[Pickups]\r\n"
                                         "PickupSize = 1.0 ; first try\r\n"
                                         "# TurnSpeed = 9\r\n"
                                         "PickupSize=3\r\n"
                                         "  TextAlpha =\t200   \r\n"
                                         "PickupColor_5 = 1 2 3 4 5\r\n"
                                         "PickupColor_6 = 97 194 247 0 1.0\r\n"
                                         "Volume = 7\r\n"
                                         "; the end\r\n");
    // The preset also names EffectStrength, which the settings file lacks.
    game.write("Glimmerward-presets/Look.ini",
               "# Glimmerward preset: Look\nPickupSize = 2\nPickupColor_5 = 9 9 9 9 1\nEffectStrength = 4\n");
    // After the write, the missing key is added as a new last line with the file's own CR LF
    // ending. TextAlpha keeps its tab and trailing spaces around its new value.
    const WriteOutcome applied = Apply(settings, "Look");
    ASSERT_EQ(WriteStatus::Written, applied.status) << static_cast<int>(applied.problems.front().kind);
    // TextAlpha, which the preset leaves out, goes back to its default; PickupColor_6 has its
    // default already in other words and stays as written; EffectStrength gets a line.
    EXPECT_EQ("; my look\r\n"
              "[Pickups]\r\n"
              "PickupSize = 1.0 ; first try\r\n"
              "# TurnSpeed = 9\r\n"
              "PickupSize=2\r\n"
              "  TextAlpha =\t255   \r\n"
              "PickupColor_5 = 9 9 9 9 1\r\n"
              "PickupColor_6 = 97 194 247 0 1.0\r\n"
              "Volume = 7\r\n"
              "; the end\r\n"
              "EffectStrength = 4\r\n",
              FileBytes(settings));
}

// Every refused name must fail with its exact reason, and nothing may reach the disk.
TEST(PresetNames, AreRefusedWithTheirReasonBeforeAnythingIsWritten) {
    using enum PresetProblemKind;
    struct Case {
        std::string name;
        std::optional<PresetProblem> problem;  // none for a name taken
    };
    // For a multi-byte character, the byte recorded is the first byte of its sequence. For
    // "\xC3\xA9" that is 0xC3.
    const auto character = [](std::string c) { return PresetProblem{.kind = NameCharacter, .character = c, .byte = unsigned(std::uint8_t(c[0]))}; };
    // For bytes that are not valid UTF-8, or that are control bytes, only the byte is recorded,
    // with no character text.
    const auto byte = [](unsigned b) { return PresetProblem{.kind = NameCharacter, .byte = b}; };
    const auto device = [](std::string name, bool spaces) { return PresetProblem{.kind = NameDevice, .name = name, .spacesDropped = spaces}; };
    // Leading spaces and exactly 64 bytes are accepted, while 65 bytes is refused with count 65
    // and limit 64. Only the first offending character is reported: "a*b?" gives "*". Device names
    // are matched, ignoring case, on the part before the first dot, with spaces before the dot
    // dropped. Longer words such as COM0 or CONSOLE pass. "Prn." gets the ending check, not the
    // device check.
    const Case cases[] = {
        {"Night look", {}},
        {"v1.2 (old)-x_y", {}},
        {" leading space", {}},
        {std::string(64, 'a'), {}},
        {"COM0", {}},
        {"CONSOLE", {}},
        {"con-x", {}},
        {"", PresetProblem{.kind = NameEmpty}},
        {std::string(65, 'a'), PresetProblem{.kind = NameTooLong, .count = 65, .limit = 64}},
        {"a/b", character("/")},
        {"a\\b", character("\\")},
        {"C:look", character(":")},
        {"a*b?", character("*")},
        {"\"quoted\"", character("\"")},
        {"caf\xC3\xA9", character("\xC3\xA9")},
        {"\xD0\x9D\xD0\xBE\xD1\x87\xD1\x8C", character("\xD0\x9D")},  // Cyrillic, as typed
        {"caf\xE9", byte(0xE9)},                                        // no UTF-8
        {"tab\there", byte(0x09)},
        {"ends.", PresetProblem{.kind = NameEndsInDotOrSpace}},
        {"ends ", PresetProblem{.kind = NameEndsInDotOrSpace}},
        {"CON", device("CON", false)},
        {"nul.look", device("nul", false)},
        {"Com1", device("Com1", false)},
        {"lpt9.a.b", device("lpt9", false)},
        {"aux", device("aux", false)},
        {"con .ini", device("con", true)},
        {"NUL  .x", device("NUL", true)},
        {"Prn.", PresetProblem{.kind = NameEndsInDotOrSpace}},
    };
    // A settings file to save from, so a refusal can only come from the name.
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    for (const Case& c : cases) {
        // PresetNameProblem gives no problem for an accepted name.
        const std::optional<PresetProblem> problem = PresetNameProblem(c.name);
        ASSERT_EQ(c.problem.has_value(), problem.has_value()) << '"' << c.name << '"';
        if (!c.problem) continue;
        EXPECT_EQ(Facts(*c.problem), Facts(*problem)) << '"' << c.name << "\": " << Said(*problem);
        // The name is refused even when replacing is allowed, so the name check comes before any
        // check for an existing preset.
        const PresetOutcome refused = SavePreset(settings.string(), c.name, true);
        EXPECT_EQ(WriteStatus::BadInput, refused.status) << c.name;
        ASSERT_EQ(1u, refused.problems.size()) << c.name;
        EXPECT_EQ(Facts(*c.problem), Facts(refused.problems.front())) << c.name;
        // No refusal may create the presets folder, which shows the name is checked before any
        // folder is made.
        EXPECT_FALSE(fs::exists(game.path() / "Glimmerward-presets")) << c.name;
    }

    // Unique regardless of case: saving over one is refused without replace, and a replaced
    // preset keeps its file's name.
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings.string(), "Night", false).status);
    // The settings change to 3 so that the replaced preset's contents can be told apart from the
    // old ones.
    game.write("Glimmerward.ini", "PickupSize = 3\n");
    // "NIGHT" differs from the stored "Night" only in case, and is refused as existing. The
    // problem names the preset as it is stored.
    const PresetOutcome over = SavePreset(settings.string(), "NIGHT", false);
    EXPECT_EQ(WriteStatus::BadInput, over.status);
    EXPECT_TRUE(over.exists);
    ASSERT_EQ(1u, over.problems.size());
    EXPECT_EQ(PresetProblemKind::Exists, over.problems.front().kind);
    EXPECT_EQ("Night", over.problems.front().name);
    const fs::path night = game.path() / "Glimmerward-presets" / "Night.ini";
    EXPECT_NE(std::string::npos, FileBytes(night).find("PickupSize = 2\n"));
#ifndef _WIN32
    // Unusual permissions are set here to check, where POSIX permissions exist, that replacing a
    // preset keeps them.
    fs::permissions(night, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // With replacing allowed, the new values go into "Night.ini" under its existing name, not into
    // a new "NIGHT.ini".
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings.string(), "NIGHT", true).status);
    EXPECT_NE(std::string::npos, FileBytes(night).find("PickupSize = 3\n"));
    EXPECT_EQ(std::vector<std::string>{"Night"}, ListPresets((game.path() / "Glimmerward-presets").string()));
#ifndef _WIN32
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, fs::status(night).permissions());
#endif
    // The preset and the writers' turn, and no temporary file left.
    std::vector<std::string> files;
    // Only the preset and the writers' lock file should remain, with no temporary file. The names
    // are sorted because directory order is unspecified.
    for (const auto& entry : fs::directory_iterator(game.path() / "Glimmerward-presets")) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"Night.ini", "presets.lock"}), files);
}

// ReadPresetText is the command line's reading. It refuses any text with a problem and gives the
// first problem.
TEST(SharedTexts, AreRefusedWithTheCheckersWarningsUnlessThePluginReadsThemAsWritten) {
    struct Case {
        std::string text;
        std::optional<TextProblem> problem;  // the first problem; none for a text taken
    };
    // The length is given explicitly because the bytes contain NULs, which a plain string literal
    // constructor would stop at.
    const std::string utf16("\xFF\xFEP\0i\0c\0k\0u\0p\0S\0i\0z\0e\0 \0=\0 \0002\0\n\0", 32);
    // Warnings carry line numbers counted from 1, with NotText reported at 0. Blank and oversized
    // texts are refused without a checker warning.
    const Case cases[] = {
        {"", TextProblem{PresetProblemKind::TextBlank}},
        {" \r\n\t\n", TextProblem{PresetProblemKind::TextBlank}},
        {"#" + std::string(LargestShareText, 'x') + "\n", TextProblem{PresetProblemKind::TextTooLarge}},
        {utf16, Warned(Finding::NotText, 0)},
        {std::string("PickupSize = 2\0 3\n", 18), Warned(Finding::NulByte, 1)},
        {"PickupSize = 1,5\n", Warned(Finding::DecimalComma, 1)},
        {"Volume = 3\n", Warned(Finding::UnknownKey, 1)},
        {"PickupSize = 2\nPickupSize = 3\n", Warned(Finding::Replaced, 1)},
        {"PickupColor_5 = 255,0,0,255 1\n", Warned(Finding::StopsEarly, 1)},
        {"TurnSpeed = 1e40\n", Warned(Finding::NotFinite, 1)},  // no preset writes infinity so: it was not meant
        {"TurnSpeed = 1e-46\n", Warned(Finding::TooSmall, 1)},
        {"# Glimmerward settings\nTurnSpeed = 1e39\nTextMoveY = -nan\nSize2DFX = 1e-45\nPickupColor_1 = 1 2 3 4 nan\n", {}},
        {"# only a comment: every setting at its default\n", {}},
    };
    // A taken text must have values and no problems. A refused one must have no values, a BadInput
    // status, and the expected first problem.
    for (const Case& c : cases) {
        const PresetValues read = ReadPresetText(c.text);
        const std::string shown = c.text.substr(0, 60);
        if (!c.problem) {
            EXPECT_TRUE(read.values.has_value()) << shown << ": " << Said(read.problems);
            EXPECT_TRUE(read.problems.empty()) << shown;
            continue;
        }
        EXPECT_FALSE(read.values.has_value()) << shown;
        EXPECT_EQ(WriteStatus::BadInput, read.status) << shown;
        ASSERT_FALSE(read.problems.empty()) << shown;
        EXPECT_EQ(*c.problem, TextProblemOf(read.problems.front())) << shown << ": " << Said(read.problems);
    }
    // The count is the text's full size. Here that is one '#', LargestShareText 'x's and a line
    // end, so LargestShareText + 2.
    EXPECT_EQ(LargestShareText + 2, ReadPresetText(cases[2].text).problems.front().count);
    // What the one that was taken gives, bit for bit.
    const PresetValues taken = ReadPresetText(cases[std::size(cases) - 2].text);
    ASSERT_TRUE(taken.values.has_value());
    // The expected values are exact bit patterns, so the sign and payload of a NaN are checked as
    // well as the value itself.
    EXPECT_EQ(0x7F800000u, std::bit_cast<std::uint32_t>(taken.values->floats[*FindPickupSetting("TurnSpeed")]));
    EXPECT_EQ(0xFFC00000u, std::bit_cast<std::uint32_t>(taken.values->floats[*FindPickupSetting("TextMoveY")]));
    EXPECT_EQ(0x00000001u, std::bit_cast<std::uint32_t>(taken.values->floats[*FindPickupSetting("Size2DFX")]));
    EXPECT_EQ(0x7FC00000u, std::bit_cast<std::uint32_t>(taken.values->colors[1].value));
}

// The page's reading of a pasted text: the values the plug-in takes, with the checker's
// problems listed beside them, refused only when it is no text at all.
TEST(SharedTexts, AreReadWithTheirProblemsAndRefusedOnlyWhenTheyAreNoText) {
    // ReadSharedText is the page's reading. It lists problems beside the values and refuses only
    // texts that are blank, too large, or not text.
    struct Case {
        const char* what;
        std::string text;
        bool refused;
        std::vector<TextProblem> problems;  // in order
        std::string name;                   // the header's name
    };
    using enum PresetProblemKind;
    // The same 32-byte text as above, with its length given because of the NUL bytes.
    const std::string utf16("\xFF\xFEP\0i\0c\0k\0u\0p\0S\0i\0z\0e\0 \0=\0 \0002\0\n\0", 32);
    // 64 KiB of comment lines, each of 64 bytes.
    std::string full;
    while (full.size() < LargestShareText) full += "# " + std::string(61, 'x') + "\n";
    // A refused text lists only the problem that refused it: the unknown Volume before the NUL
    // byte is not listed. A header name is taken after a leading blank line, but not when the name
    // is a device's or when the header follows settings. Exactly the limit is accepted, one byte
    // more is refused.
    const Case cases[] = {
        {"nothing", "", true, {{TextBlank}}, ""},
        {"blanks", " \r\n\t\n", true, {{TextBlank}}, ""},
        {"one byte over 64 KiB", full + "\n", true, {{TextTooLarge}}, ""},
        {"UTF-16", utf16, true, {Warned(Finding::NotText, 0)}, ""},
        {"a NUL byte among other mistakes", std::string("Volume = 3\nPickupSize = 2\0 3\n", 29), true, {Warned(Finding::NulByte, 2)}, ""},
        {"control bytes", std::string(40, '\x01') + "\nPickupSize = 2\n", true, {Warned(Finding::NotText, 0)}, ""},
        {"two mistakes", "# Glimmerward preset: Friend's\r\nPickupSize = 1,5\r\nVolume = 3\r\nTurnSpeed = 0.5\r\n", false,
         {Warned(Finding::DecimalComma, 2), Warned(Finding::UnknownKey, 3)}, ""},
        {"a name in the header", "\n# Glimmerward preset: Night (2)\nTurnSpeed = 0.5\n", false, {}, "Night (2)"},
        {"a device's name in the header", "# Glimmerward preset: NUL.x\nTurnSpeed = 0.5\n", false, {}, ""},
        {"no header", "TurnSpeed = 0.5\n# Glimmerward preset: Later\n", false, {}, ""},
        {"exactly 64 KiB", full, false, {}, ""},
    };
    for (const Case& c : cases) {
        const PresetValues read = ReadSharedText(c.text);
        EXPECT_EQ(c.refused, !read.values.has_value()) << c.what;
        // A text read without refusal reports Written even when problems are listed.
        EXPECT_EQ(c.refused ? WriteStatus::BadInput : WriteStatus::Written, read.status) << c.what;
        std::vector<TextProblem> found;
        for (const PresetProblem& problem : read.problems) found.push_back(TextProblemOf(problem));
        EXPECT_EQ(c.problems, found) << c.what << ": " << Said(read.problems);
        EXPECT_EQ(c.name, read.name) << c.what;
        // The command line's reading refuses whatever has a problem.
        EXPECT_EQ(c.problems.empty(), ReadPresetText(c.text).values.has_value()) << c.what;
    }
    // What the plug-in takes from the text with two mistakes: "1,5" as 1, the rest defaults.
    const PresetValues mistaken = ReadSharedText(cases[6].text);
    ASSERT_TRUE(mistaken.values.has_value());
    ASSERT_EQ(2u, mistaken.problems.size());
    // The warning shows the offending line without its CR LF.
    EXPECT_EQ("PickupSize = 1,5", mistaken.problems[0].warning->piece->shown);
    PickupValues expected = DefaultPickupReading().values;
    // "1,5" is taken as 1, as the plug-in reads it. The unknown Volume line changes nothing, and
    // TurnSpeed is read normally.
    expected.floats[*FindPickupSetting("PickupSize")] = 1.0f;
    expected.floats[*FindPickupSetting("TurnSpeed")] = 0.5f;
    EXPECT_EQ(std::vector<std::string>{}, Differences(expected, *mistaken.values));
}

TEST(Presets, ADeletedPresetsFileIsGoneAndNothingElseIs) {
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings.string(), "One", false).status);
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings.string(), "Two", false).status);
    const fs::path folder = game.path() / "Glimmerward-presets";

    // The name is given in another case, and the outcome reports it as stored, "One".
    const PresetOutcome deleted = DeletePreset(settings.string(), "ONE");
    ASSERT_EQ(WriteStatus::Written, deleted.status) << Said(deleted.problems);
    ASSERT_TRUE(deleted.done.has_value());
    EXPECT_EQ(PresetDoneKind::Deleted, deleted.done->kind);
    EXPECT_EQ("One", deleted.done->name);
    EXPECT_FALSE(fs::exists(folder / "One.ini"));
    EXPECT_EQ(std::vector<std::string>{"Two"}, ListPresets(folder.string()));

    // The deleted "One", the device name "CON" and the empty name are all reported as missing
    // presets, not as name problems. Each reports the name as given and the folder's path.
    for (const char* name : {"One", "CON", ""}) {
        const PresetOutcome missing = DeletePreset(settings.string(), name);
        EXPECT_EQ(WriteStatus::BadInput, missing.status) << name;
        EXPECT_TRUE(missing.missing) << name;
        ASSERT_EQ(1u, missing.problems.size()) << name;
        EXPECT_EQ(PresetProblemKind::NoSuchPreset, missing.problems.front().kind) << name;
        EXPECT_EQ(name, missing.problems.front().name);
        EXPECT_EQ(folder, missing.problems.front().path);
    }
    EXPECT_EQ(std::vector<std::string>{"Two"}, ListPresets(folder.string()));

    // One marked read-only is kept, as it is from a save over it.
    fs::permissions(folder / "Two.ini", fs::perms::owner_read);
    const PresetOutcome kept = DeletePreset(settings.string(), "Two");
    EXPECT_EQ(WriteStatus::NotWritten, kept.status);
    EXPECT_EQ(WriteObstacle::ReadOnly, kept.obstacle);
    ASSERT_EQ(1u, kept.problems.size());
    EXPECT_EQ(PresetProblemKind::ReadOnly, kept.problems.front().kind);
    EXPECT_EQ(folder / "Two.ini", kept.problems.front().path);
    EXPECT_TRUE(fs::exists(folder / "Two.ini"));
    fs::permissions(folder / "Two.ini", fs::perms::owner_read | fs::perms::owner_write);
}

// While another writer holds the presets' turn, a save or removal that may not wait (the
// page's) is refused at once, and nothing changes; one that waits goes on after.
TEST(Presets, AreLeftAsTheyAreWhileAnotherWriterHoldsTheirTurn) {
    // Tests that writers which must not wait are refused at once while another writer holds the
    // folder's turn.
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    ASSERT_EQ(WriteStatus::Written, SavePreset(settings.string(), "Kept", false).status);
    const fs::path folder = game.path() / "Glimmerward-presets";
    {
        // Holds the same turn the preset writers take, named from the folder and "presets", until
        // this block ends.
        const HeldLock held(folder / "presets");
        ASSERT_TRUE(held.held());
        // A new save, a save with replacing, and a delete, all told to answer at once.
        const PresetOutcome outcomes[] = {
            SavePreset(settings.string(), "New", false, TurnWait::AnswerAtOnce),
            SavePreset(settings.string(), "Kept", true, TurnWait::AnswerAtOnce),
            DeletePreset(settings.string(), "Kept", TurnWait::AnswerAtOnce),
        };
        for (const PresetOutcome& outcome : outcomes) {
            // Each one fails as NotWritten with the folder's path, not as bad input, and the
            // folder's contents stay the same.
            EXPECT_EQ(WriteStatus::NotWritten, outcome.status);
            EXPECT_EQ(WriteObstacle::AnotherWriter, outcome.obstacle);
            ASSERT_EQ(1u, outcome.problems.size());
            EXPECT_EQ(PresetProblemKind::FolderTurnTaken, outcome.problems.front().kind) << Said(outcome.problems);
            EXPECT_EQ(folder, outcome.problems.front().path);
        }
        EXPECT_EQ(std::vector<std::string>{"Kept"}, ListPresets(folder.string()));
    }
    // With the lock released at the end of the block, a save that uses the default wait succeeds.
    EXPECT_EQ(WriteStatus::Written, SavePreset(settings.string(), "New", false).status);
    EXPECT_EQ((std::vector<std::string>{"Kept", "New"}), ListPresets(folder.string()));
}

#ifndef _WIN32
// A link planted under a preset's name is no preset: neither it nor what it leads to is removed.
TEST(Presets, ALinkUnderAPresetsNameIsNotDeletedNorIsWhatItLeadsTo) {
    // Tests a symbolic link sitting where a preset's file would be.
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    const fs::path target = game.write("keep.ini", "PickupSize = 3\n");
    fs::create_directory(game.path() / "Glimmerward-presets");
    const fs::path link = game.path() / "Glimmerward-presets" / "Linked.ini";
    fs::create_symlink(target, link);

    // Delete treats the link as a missing preset: the link stays, and its target keeps its bytes.
    const PresetOutcome refused = DeletePreset(settings.string(), "Linked");
    EXPECT_EQ(WriteStatus::BadInput, refused.status);
    EXPECT_TRUE(refused.missing);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ("PickupSize = 3\n", FileBytes(target));
}

// A link planted as the presets folder: saves, deletes and key numbers are refused, and nothing
// is written where it leads.
TEST(Presets, APresetsFolderThatIsALinkIsNeverWrittenThrough) {
    // Tests a presets folder that is itself a symbolic link to another folder.
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2\n");
    TempFolder elsewhere;
    elsewhere.write("Night.ini", "# Glimmerward preset: Night\nPickupSize = 3\n");
    fs::create_directory_symlink(elsewhere.path(), game.path() / "Glimmerward-presets");

    // Saving, deleting and setting a key number are each refused as NotWritten with FolderIsLink,
    // naming the link's own path.
    for (const PresetOutcome& refused : {SavePreset(settings.string(), "Day", false), DeletePreset(settings.string(), "Night"),
                                         SetPresetKeyNumber(settings.string(), "Night", 4)}) {
        EXPECT_EQ(WriteStatus::NotWritten, refused.status);
        ASSERT_EQ(1u, refused.problems.size());
        EXPECT_EQ(PresetProblemKind::FolderIsLink, refused.problems.front().kind) << Said(refused.problems);
        EXPECT_EQ(game.path() / "Glimmerward-presets", refused.problems.front().path);
    }
    // The linked folder's contents are checked afterwards: still only "Night.ini", with its bytes
    // unchanged.
    std::vector<std::string> there;
    for (const auto& entry : fs::directory_iterator(elsewhere.path())) there.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"Night.ini"}, there);
    EXPECT_EQ("# Glimmerward preset: Night\nPickupSize = 3\n", FileBytes(elsewhere.path() / "Night.ini"));
}
#endif

}  // namespace

namespace {

// The lines an import reads back are data: a preset saved while the checker speaks another
// language, and the text shared from it, read back whole where it speaks English.
TEST(Presets, SavedAndSharedUnderAnotherLanguageReadBackWholeUnderEnglish) {
    // Builds a Words from the "en-XA" catalog. CatalogForCode's result is dereferenced, so that
    // catalog must exist.
    const Words accented(*CatalogForCode("en-XA"));
    TempFolder game;
    const fs::path settings = game.write("Glimmerward.ini", "PickupSize = 2.5\nTurnSpeed = -1\nPickupColor_5 = 255 0 0 255 2\n");
    const PresetOutcome saved = SavePreset(settings.string(), "Night", false);
    ASSERT_EQ(WriteStatus::Written, saved.status) << Said(saved.problems);
    ASSERT_TRUE(saved.done.has_value());
    // The done message differs from the English one yet still quotes the name.
    const std::string said = PresetDoneText(accented, *saved.done);
    EXPECT_NE(PresetDoneText(EnglishWords(), *saved.done), said);  // the words are the other language's
    EXPECT_NE(std::string::npos, said.find("\"Night\"")) << said;

    const std::string file = FileBytes(game.path() / "Glimmerward-presets" / "Night.ini");
    // The file's header lines are identical to those written elsewhere in this file, regardless of
    // the Words built above.
    EXPECT_TRUE(file.starts_with("# Glimmerward preset: Night\n# key number: 1\n# made by glimmerward-check ")) << file;
    // The count line gives the number of settings written, three here, matching the three lines in
    // the settings file.
    EXPECT_NE(std::string::npos, file.find("\n# 3 settings follow\n")) << file;
    const PresetValues preset = ReadPreset(settings.string(), "Night");
    ASSERT_TRUE(preset.values.has_value()) << Said(preset.problems);
    EXPECT_EQ(std::vector<std::string>{}, Differences(Read(settings), *preset.values));
    // KeyNumberOf reads the key number back from the header as 1.
    EXPECT_EQ(std::optional<int>(1), KeyNumberOf(file));

    // The shared text carries the preset's name, which the import gives back along with the same
    // values.
    const std::string shared = PresetText(*preset.values, preset.name);
    const PresetValues imported = ReadDeliveredText(shared, SharedProblems::Refuse);
    ASSERT_TRUE(imported.values.has_value()) << Said(imported.problems);
    EXPECT_EQ("Night", imported.name);
    EXPECT_EQ(std::vector<std::string>{}, Differences(Read(settings), *imported.values));
    // Cut off under the other language, it is told as cut off by the count it carries.
    const PresetValues cut = ReadDeliveredText(shared.substr(0, shared.rfind("PickupColor_5")), SharedProblems::Refuse);
    ASSERT_EQ(1u, cut.problems.size());
    EXPECT_EQ(Facts(PresetProblem{.kind = PresetProblemKind::ShareCutOff, .count = 2, .limit = 3}), Facts(cut.problems.front()));
}

}  // namespace
