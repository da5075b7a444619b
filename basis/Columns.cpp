/*
 * Measures how many console columns UTF-8 text takes and wraps text to a width by that measure.
 * TextColumns splits text into characters with Utf8CharacterLength, decodes each with Decoded and
 * sizes it through CharacterColumns' two range tables. WrapToColumns measures each word with
 * TextColumns to decide where its lines end.
 */
#include "basis/Columns.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "basis/Text.h"

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks and the characters that steer text without showing: the console draws them
// on or between their neighbours.
constexpr std::array ZeroWidth{
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489}, Range{0x0591, 0x05BD}, Range{0x05BF, 0x05BF}, Range{0x05C1, 0x05C2},
    Range{0x05C4, 0x05C5}, Range{0x05C7, 0x05C7}, Range{0x0610, 0x061A}, Range{0x061C, 0x061C}, Range{0x064B, 0x065F},
    Range{0x0670, 0x0670}, Range{0x06D6, 0x06DC}, Range{0x06DF, 0x06E4}, Range{0x06E7, 0x06E8}, Range{0x06EA, 0x06ED},
    Range{0x0E31, 0x0E31}, Range{0x0E34, 0x0E3A}, Range{0x0E47, 0x0E4E}, Range{0x1160, 0x11FF}, Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF}, Range{0x200B, 0x200F}, Range{0x202A, 0x202E}, Range{0x2060, 0x2064}, Range{0x2066, 0x206F},
    Range{0x20D0, 0x20FF}, Range{0x302A, 0x302D}, Range{0x3099, 0x309A}, Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F},
    Range{0xFEFF, 0xFEFF}, Range{0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters, and the pictographs consoles draw as wide.
constexpr std::array Wide{
    Range{0x1100, 0x115F}, Range{0x2E80, 0x3029}, Range{0x302E, 0x303E}, Range{0x3041, 0x3098}, Range{0x309B, 0x33FF},
    Range{0x3400, 0x4DBF}, Range{0x4E00, 0x9FFF}, Range{0xA000, 0xA4CF}, Range{0xA960, 0xA97F}, Range{0xAC00, 0xD7A3},
    Range{0xF900, 0xFAFF}, Range{0xFE10, 0xFE19}, Range{0xFE30, 0xFE6F}, Range{0xFF00, 0xFF60}, Range{0xFFE0, 0xFFE6},
    Range{0x1F300, 0x1F64F}, Range{0x1F900, 0x1F9FF}, Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
};

template <std::size_t N>
bool Within(const std::array<Range, N>& ranges, char32_t character) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [character](const Range& range) { return range.first <= character && character <= range.last; });
}

// The character that the `length` bytes at the start of `text` encode, as checked by
// Utf8CharacterLength.
char32_t Decoded(std::string_view text, std::size_t length) {
    const auto byte = [text](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    if (length == 1) return byte(0);
    // The lead byte keeps only its payload bits, then each later byte adds six: C3 A9 gives 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    char32_t character = byte(0) & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) character = (character << 6) | (byte(i) & 0x3Fu);
    return character;
}

}  // namespace

std::size_t CharacterColumns(char32_t character) {
    // A code point in neither table, such as 'A', takes one column.
    if (Within(ZeroWidth, character)) return 0;
    return Within(Wide, character) ? 2 : 1;
}

std::size_t TextColumns(std::string_view text) {
    std::size_t columns = 0;
    while (!text.empty()) {
        const std::size_t length = Utf8CharacterLength(text);
        // A length of 0 means the text starts with no valid UTF-8 character: that byte counts one
        // column and only it is skipped, so "a\xFFb" gives 3.
        columns += length == 0 ? 1 : CharacterColumns(Decoded(text, length));
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return columns;
}

std::vector<std::string> WrapToColumns(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // With no '\n', find returns npos, which min turns into the text's size.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string line;
        std::size_t columns = 0;
        std::string_view rest = text.substr(0, end);
        while (!rest.empty()) {
            const std::size_t start = rest.find_first_not_of(' ');
            // Only spaces remain, so the scan stops: trailing spaces are dropped, and a line of
            // spaces alone becomes an empty string.
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            const std::string_view word = rest.substr(0, std::min(rest.find(' '), rest.size()));
            rest.remove_prefix(word.size());
            const std::size_t wordColumns = TextColumns(word);
            // A word goes to a new line only when the line already holds one, so a word wider than
            // `width` still lands whole. "one two three" at width 7 gives "one two" (3 + 1 + 3 =
            // 7, not over) and "three".
            if (!line.empty() && columns + 1 + wordColumns > width) {
                lines.push_back(std::move(line));
                // A moved-from string's contents are unspecified, hence the clear.
                line.clear();
                columns = 0;
            }
            if (!line.empty()) {
                line += ' ';
                ++columns;
            }
            line += word;
            columns += wordColumns;
        }
        lines.push_back(std::move(line));
        // Skips the '\n' as well; min keeps the last line, which has none, from stepping past the
        // end, and a trailing '\n' therefore adds no empty line.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}
