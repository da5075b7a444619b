// How wide text shows in a console, in columns, and text wrapped to a console's width. A
// UTF-8 character takes one column, an East Asian wide or fullwidth one (CJK ideographs, kana,
// Hangul, fullwidth forms) two, and a combining mark or a zero-width or bidi control none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The columns that one character takes: 0, 1 or 2.
std::size_t CharacterColumns(char32_t character);

// The columns that UTF-8 `text` takes; a byte that starts no UTF-8 character takes one, as the
// console's replacement for it does.
std::size_t TextColumns(std::string_view text);

// `text` as lines of at most `width` columns, broken at spaces (runs of spaces break once and
// are not kept at a line's ends). A word wider than `width` keeps a line of its own, whole. A
// line break in `text` is kept. No line for an empty text.
std::vector<std::string> WrapToColumns(std::string_view text, std::size_t width);
