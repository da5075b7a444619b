// Columns as a console shows them, and text wrapped to a width counted in such columns: one
// table of texts and their widths, one of texts wrapped.
#include "basis/Columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One case: a text, the console columns it should take, and a name printed when the case fails.
struct ColumnsCase {
    const char* name;
    std::string text;
    std::size_t columns;
};

// Texts are split into adjacent literals, as in "\xFF" "b", because a hex escape would otherwise
// swallow a following hex digit such as b or c.
const ColumnsCase ColumnsCases[] = {
    {"ASCII", "--set KEY=VALUE", 15},
    {"accented Latin, two bytes a letter", "Jörg José Łódź", 14},
    {"CJK ideographs, two columns each", "遊戲", 4},
    {"kana and Hangul", "ゲーム 게임", 11},
    {"fullwidth forms", "ＡＢ１", 6},
    {"a combining mark takes none", "e\xCC\x81t\xC3\xA9", 3},  // e + U+0301, t, é
    {"zero-width and bidi controls take none", "a\xE2\x80\x8B" "b\xE2\x80\x8F" "c\xE2\x81\xA6", 3},
    {"a byte of no UTF-8 takes one", "a\xFF" "b", 3},
    {"Cyrillic", "Игры", 4},
    {"empty", "", 0},
};

TEST(Columns, CountsWhatTheConsoleShowsNotBytes) {
    // EXPECT_EQ keeps going after a failure, so one run reports every failing case by name.
    for (const ColumnsCase& c : ColumnsCases) EXPECT_EQ(c.columns, TextColumns(c.text)) << c.name;
}

struct WrapCase {
    const char* name;
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
};

// Trailing and repeated spaces vanish rather than making empty lines, and an empty text gives no
// lines at all, not one empty line.
const WrapCase WrapCases[] = {
    {"ASCII at spaces", "show the page in your web browser", 12, {"show the", "page in your", "web browser"}},
    {"fits whole", "all 59 settings", 15, {"all 59 settings"}},
    {"accented letters count one column", "éé éé éé", 5, {"éé éé", "éé"}},
    {"CJK counts two columns", "遊戲 遊戲 ab", 9, {"遊戲 遊戲", "ab"}},
    {"a combining mark counts none", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81 xx", 6, {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81 xx"}},
    {"a word wider than the width stays whole on its own line", "a Glimmerward-presets b", 8,
     {"a", "Glimmerward-presets", "b"}},
    {"runs of spaces break once", "one   two  ", 20, {"one two"}},
    {"line breaks are kept", "first\nsecond third", 7, {"first", "second", "third"}},
    {"empty", "", 10, {}},
};

TEST(Columns, WrapsAtSpacesToTheWidthInColumns) {
    // Whole vectors are compared, so the number of lines, their order and their exact bytes all
    // count.
    for (const WrapCase& c : WrapCases) EXPECT_EQ(c.lines, WrapToColumns(c.text, c.width)) << c.name;
}

}  // namespace
