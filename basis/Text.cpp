/*
 * Shared text helpers: ASCII case folding through AsciiLower, fixed-width hex and channel
 * formatting, and checking the UTF-8 character at a text's start.
 */
#include "basis/Text.h"

#include <algorithm>
#include <cstdio>

#include "src/settings/NumberScan.h"

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false for texts of different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), AsciiLower);
    return lowered;
}

std::string HexByte(unsigned value) {
    char text[8];
    // Only the low byte is printed: 0x1AB gives "AB".
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string ChannelText(const std::array<std::uint8_t, 4>& channels) {
    std::string text;
    for (const std::uint8_t c : channels) text += (text.empty() ? "" : " ") + std::to_string(c);
    return text;
}

std::size_t Utf8CharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // Lead bytes 80 to C1 and F5 to FF begin no sequence, so they give 0.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // After E0, a second byte below A0, or after F0 one below 90, is an overlong form; after ED,
    // one of A0 or more is a surrogate, and after F4, one of 90 or more passes U+10FFFF.
    const bool overlong = (lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xF0 && byte(1) < 0x90);
    const bool surrogateOrBeyond = (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF4 && byte(1) >= 0x90);
    return overlong || surrogateOrBeyond ? 0 : length;
}
