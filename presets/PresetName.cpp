#include "presets/PresetName.h"

#include <algorithm>
#include <array>

#include "basis/Text.h"

namespace {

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

std::optional<PresetProblem> PresetNameProblem(std::string_view name) {
    if (name.empty()) return PresetProblem{.kind = PresetProblemKind::NameEmpty};
    if (name.size() > LongestPresetName) {
        return PresetProblem{.kind = PresetProblemKind::NameTooLong, .count = name.size(), .limit = LongestPresetName};
    }
    if (const auto wrong = std::find_if_not(name.begin(), name.end(), Allowed); wrong != name.end()) {
        // A letter of another alphabet is named as the player typed it; only a byte of no text as a byte.
        const std::string_view rest = name.substr(static_cast<std::size_t>(wrong - name.begin()));
        const auto byte = static_cast<unsigned char>(*wrong);
        const std::size_t letter = byte >= 0x20 && byte != 0x7F ? Utf8CharacterLength(rest) : 0;
        return PresetProblem{.kind = PresetProblemKind::NameCharacter, .character = std::string(rest.substr(0, letter)), .byte = byte};
    }
    if (name.back() == '.' || name.back() == ' ') return PresetProblem{.kind = PresetProblemKind::NameEndsInDotOrSpace};
    // Windows drops the blanks that end the part before the dot, too: "con .ini" is CON.
    const std::string_view stem = name.substr(0, name.find('.'));
    const std::string_view device = stem.substr(0, stem.find_last_not_of(' ') + 1);
    if (DeviceName(device)) {
        return PresetProblem{.kind = PresetProblemKind::NameDevice, .name = std::string(device), .spacesDropped = device.size() < stem.size()};
    }
    return std::nullopt;
}
