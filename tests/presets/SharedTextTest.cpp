// Shared texts as chats and web pages deliver them: repaired, then read to exactly the values
// of the text as it was made, or refused in words when cut off; a preset's file beside them
// read as it stands.
#include "presets/SharedText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "basis/ValueText.h"
#include "tests/presets/PresetProblems.h"
#include "tests/support/TempFolder.h"

// A repair as a reader of a failed test wants it: its kind's number and its count.
void PrintTo(const ShareRepairCount& repair, std::ostream* out) {
    *out << "{kind " << static_cast<int>(repair.kind) << ", " << repair.count << "}";
}

namespace {

std::vector<std::string> Differences(const PickupValues& a, const PickupValues& b) {
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
        if (!SameSettingValue(i, a, b)) differing.push_back(std::string(PickupSettings[i].key));
    }
    return differing;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// `text` up to and including the end of `through`.
std::string Through(const std::string& text, std::string_view through) {
    return text.substr(0, text.find(through) + through.size());
}

// Every line that is not empty with `marker` before it, as a chat quotes a text.
std::string Quoted(const std::string& text, std::string_view marker) {
    std::string quoted;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) quoted += marker;
        quoted += text.substr(start, end + 1 - start);
    }
    return quoted + text.substr(start);
}

PickupValues Look() {
    PickupValues values = DefaultPickupReading().values;
    values.floats[*FindPickupSetting("PickupSize")] = 3.0f;
    values.floats[*FindPickupSetting("TurnSpeed")] = -0.5f;
    values.floats[*FindPickupSetting("TextMoveY")] = -2.0f;
    TakePickupValue(values, *FindPickupSetting("PickupColor_5"), "255 0 0 255 2");
    return values;
}

constexpr std::string_view CountLine = "# 4 settings follow\n";

TEST(DeliveredTexts, ReadAsTheTextWasMadeOrAreRefusedAsCutOff) {
    const PickupValues look = Look();
    const std::string clean = PresetText(look, "Night look");
    ASSERT_TRUE(clean.starts_with("# Glimmerward preset: Night look\n# made by glimmerward-check ")) << clean;
    const std::string header = "; every setting not listed has its default\n" + std::string(CountLine) + "PickupSize = 3\n";
    ASSERT_NE(std::string::npos, clean.find(header)) << clean;
    // Thin spaces around one "=", a word joiner after each "Pickup", in a fence of tildes,
    // quoted without a space, with CR LF.
    const std::string joined = Replaced(Replaced(clean, " = 3", "\xE2\x80\x89=\xE2\x80\x89" "3"), "Pickup", "Pickup\xE2\x81\xA0");
    const std::string combined = Replaced(Quoted("~~~\n" + joined + "~~~\n", ">"), "\n", "\r\n");
    const std::string beforeCounts = Replaced(clean, CountLine, "");
    // The limits judge the text as it came: repaired, this one would be under 64 KiB.
    std::string oversized = "#";
    while (oversized.size() <= LargestShareText) oversized += "\xC2\xA0";
    oversized += "\n" + clean;
    using enum ShareRepair;
    struct Case {
        const char* what;
        std::string text;
        std::vector<ShareRepairCount> repairs;
        std::optional<PresetProblem> refusal;  // the one problem; none for a text read as made
    };
    const auto cutOff = [](std::uint64_t found, std::uint64_t counted) {
        return PresetProblem{.kind = PresetProblemKind::ShareCutOff, .count = found, .limit = counted};
    };
    const Case cases[] = {
        {"as made", clean, {}, {}},
        {"a non-breaking space before =", Replaced(clean, "PickupSize =", "PickupSize\xC2\xA0="), {{NonBreakingSpace, 1}}, {}},
        {"a zero-width space in a key", Replaced(clean, "TurnSpeed", "Turn\xE2\x80\x8BSpeed"), {{ZeroWidth, 1}}, {}},
        {"minus signs", Replaced(clean, "= -", "= \xE2\x88\x92"), {{MinusSign, 2}}, {}},
        {"a byte-order mark", "\xEF\xBB\xBF" + clean, {{ByteOrderMark, 1}}, {}},
        {"fenced", "```\n" + clean + "```\n", {{CodeFence, 1}}, {}},
        {"fenced with a language's name, no line end after it", "\n```ini\n" + clean + "```", {{CodeFence, 1}}, {}},
        {"quoted", Quoted(clean, "> "), {{QuoteMarker, 7}}, {}},
        {"CR LF", Replaced(clean, "\n", "\r\n"), {}, {}},
        {"lone CR", Replaced(clean, "\n", "\r"), {{LoneCarriageReturn, 7}}, {}},
        {"all at once", combined, {{OtherSpace, 2}, {ZeroWidth, 2}, {QuoteMarker, 9}, {CodeFence, 1}}, {}},
        {"cut off mid-way", Through(clean, "TurnSpeed = -0.5\nTextMo"), {},
         cutOff(2, 4)},
        {"cut off at a line end", Through(clean, "TextMoveY = -2\n"), {},
         cutOff(3, 4)},
        {"cut off in a fence, with lone CR", "```\r" + Replaced(Through(clean, "PickupSize = 3\n"), "\n", "\r"),
         {{LoneCarriageReturn, 5}, {CodeFence, 1}}, cutOff(1, 4)},
        {"cut off before its settings", Through(clean, CountLine), {},
         cutOff(0, 4)},
        {"made before counts", beforeCounts, {}, {}},
        {"made before counts, quoted, non-breaking spaces", Quoted(Replaced(beforeCounts, " = ", " =\xC2\xA0"), "> "),
         {{NonBreakingSpace, 4}, {QuoteMarker, 6}}, {}},
        {"over 64 KiB before repairs", oversized, {},
         PresetProblem{.kind = PresetProblemKind::TextTooLarge, .count = oversized.size(), .limit = LargestShareText}},
    };
    for (const Case& c : cases) {
        for (const SharedProblems problems : {SharedProblems::Listed, SharedProblems::Refuse}) {
            const PresetValues read = ReadDeliveredText(c.text, problems);
            EXPECT_EQ(c.repairs, read.repairs) << c.what;
            if (c.refusal) {
                EXPECT_FALSE(read.values.has_value()) << c.what;
                EXPECT_EQ(WriteStatus::BadInput, read.status) << c.what;
                ASSERT_EQ(1u, read.problems.size()) << c.what << ": " << Said(read.problems);
                EXPECT_EQ(Facts(*c.refusal), Facts(read.problems.front())) << c.what << ": " << Said(read.problems);
                continue;
            }
            ASSERT_TRUE(read.values.has_value()) << c.what << ": " << Said(read.problems);
            EXPECT_TRUE(read.problems.empty()) << c.what << ": " << Said(read.problems);
            EXPECT_EQ(std::vector<std::string>{}, Differences(look, *read.values)) << c.what;
            EXPECT_EQ("Night look", read.name) << c.what;
        }
    }
}

// More settings than the header counts lose nothing, but the text is not as it was made: the
// page shows that beside the values, the command line refuses it.
TEST(DeliveredTexts, MoreSettingsThanTheHeaderCountsAreAProblem) {
    const std::string text = PresetText(Look(), "Night look") + "EffectStrength = 4\n";
    const PresetProblem problem{.kind = PresetProblemKind::ShareMoreThanCounted, .count = 5, .limit = 4};
    const PresetValues shown = ReadDeliveredText(text, SharedProblems::Listed);
    ASSERT_TRUE(shown.values.has_value());
    ASSERT_EQ(1u, shown.problems.size());
    EXPECT_EQ(Facts(problem), Facts(shown.problems.front()));
    PickupValues expected = Look();
    expected.floats[*FindPickupSetting("EffectStrength")] = 4.0f;
    EXPECT_EQ(std::vector<std::string>{}, Differences(expected, *shown.values));
    const PresetValues refused = ReadDeliveredText(text, SharedProblems::Refuse);
    EXPECT_FALSE(refused.values.has_value());
    ASSERT_EQ(1u, refused.problems.size());
    EXPECT_EQ(Facts(problem), Facts(refused.problems.front()));
}

// A preset's file is the player's own settings file: what a text editor left in it is read as
// it stands, neither repaired nor held to the count in its header.
TEST(DeliveredTexts, APresetsFileIsNeitherRepairedNorHeldToItsCount) {
    TempFolder game;
    const std::string settings = game.write("Glimmerward.ini", "").string();
    const std::string clean = PresetText(Look(), "Night look");
    game.write("Glimmerward-presets/Shortened.ini", Through(clean, "TurnSpeed = -0.5\n"));
    game.write("Glimmerward-presets/Spaced.ini", Replaced(clean, "PickupSize =", "PickupSize\xC2\xA0="));

    const PresetValues shortened = ReadPreset(settings, "Shortened");
    ASSERT_TRUE(shortened.values.has_value()) << Said(shortened.problems);
    PickupValues expected = DefaultPickupReading().values;
    expected.floats[*FindPickupSetting("PickupSize")] = 3.0f;
    expected.floats[*FindPickupSetting("TurnSpeed")] = -0.5f;
    EXPECT_EQ(std::vector<std::string>{}, Differences(expected, *shortened.values));

    const PresetValues spaced = ReadPreset(settings, "Spaced");
    EXPECT_FALSE(spaced.values.has_value());
    EXPECT_EQ(std::vector<ShareRepairCount>{}, spaced.repairs);
    ASSERT_EQ(1u, spaced.problems.size());
    EXPECT_EQ(Warned(Finding::UnknownKey, 4), TextProblemOf(spaced.problems.front())) << Said(spaced.problems);
    EXPECT_EQ(std::filesystem::path(settings).parent_path() / "Glimmerward-presets" / "Spaced.ini", spaced.problems.front().path);
}

TEST(DeliveredTexts, TheCountLineIsReadOnlyWhole) {
    struct Case {
        std::string line;
        std::optional<std::size_t> count;
    };
    const Case cases[] = {
        {SettingsCountLine(12) + "\r", 12}, {SettingsCountLine(1), 1},    {SettingsCountLine(0), 0},
        {"  # 59 settings follow  ", 59},   {"# 5", std::nullopt},        {"# 12 settings fol", std::nullopt},
        {"# 1 settings follow", std::nullopt}, {"# settings follow", std::nullopt}, {"## 3 settings follow", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.count, SettingsCountIn(c.line)) << c.line;
    EXPECT_EQ("# 12 settings follow", SettingsCountLine(12));
    EXPECT_EQ("# 1 setting follows", SettingsCountLine(1));
}

}  // namespace
