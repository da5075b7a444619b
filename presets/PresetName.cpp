#include "presets/PresetName.h"

#include <algorithm>
#include <array>

#include "basis/Text.h"

namespace {

constexpr std::string_view NameAdvice =
    "a name is made of letters A to Z, digits, spaces and - _ ( ) ., such as \"Night look (v2)\"";

bool Allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" -_().").find(c) != std::string_view::npos;
}

// Windows opens the device, not a file, for these names with any extension ("nul.ini").
bool DeviceName(std::string_view stem) {
    constexpr std::array<std::string_view, 4> Plain{"con", "prn", "aux", "nul"};
    const std::string lowered = AsciiLowered(stem);
    if (std::find(Plain.begin(), Plain.end(), lowered) != Plain.end()) return true;
    return lowered.size() == 4 && (lowered.starts_with("com") || lowered.starts_with("lpt")) && lowered[3] >= '1' &&
           lowered[3] <= '9';
}

}  // namespace

std::string PresetNameProblem(std::string_view name) {
    if (name.empty()) return "the preset needs a name: " + std::string(NameAdvice);
    if (name.size() > LongestPresetName) {
        return "the name is " + std::to_string(name.size()) + " characters long, but a preset's name has at most " +
               std::to_string(LongestPresetName);
    }
    if (const auto wrong = std::find_if_not(name.begin(), name.end(), Allowed); wrong != name.end()) {
        // A letter of another alphabet is named as the player typed it; only a byte of no text as a byte.
        const std::string_view rest = name.substr(static_cast<std::size_t>(wrong - name.begin()));
        const auto byte = static_cast<unsigned char>(*wrong);
        const std::size_t letter = byte >= 0x20 && byte != 0x7F ? Utf8CharacterLength(rest) : 0;
        const std::string shown = letter ? "\"" + std::string(rest.substr(0, letter)) + "\"" : "the byte 0x" + HexByte(byte);
        return "a preset's name may not hold " + shown + ": " + std::string(NameAdvice);
    }
    if (name.back() == '.' || name.back() == ' ') {
        return "a preset's name may not end in a dot or a space, which Windows drops from file names";
    }
    // Windows drops the blanks that end the part before the dot, too: "con .ini" is CON.
    const std::string_view stem = name.substr(0, name.find('.'));
    const std::string_view device = stem.substr(0, stem.find_last_not_of(' ') + 1);
    if (DeviceName(device)) {
        return "\"" + std::string(device) + "\" is the name of a Windows device" +
               (device.size() < stem.size() ? " once Windows drops the spaces after it" : "") +
               ", which no file may have: choose another name";
    }
    return {};
}
