// Small pieces of wording and text that the tools share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string AsciiLowered(std::string_view text);

// One byte as two upper-case hex digits: "0A".
std::string HexByte(unsigned value);

// A colour entry's four channels as the settings file writes them: "255 0 0 255".
std::string ChannelText(const std::array<std::uint8_t, 4>& channels);

// The length in bytes of the UTF-8 character that `text` starts with; 0 when it starts with
// none (a byte of another encoding, a sequence cut short, an overlong form, a surrogate).
std::size_t Utf8CharacterLength(std::string_view text);
