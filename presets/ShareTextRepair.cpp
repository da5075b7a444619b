#include "presets/ShareTextRepair.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::size_t KindCount = static_cast<std::size_t>(ShareRepair::CodeFence) + 1;
using Counts = std::array<std::size_t, KindCount>;

void Count(Counts& counts, ShareRepair kind, std::size_t more = 1) { counts[static_cast<std::size_t>(kind)] += more; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Character {
    char32_t code;
    std::size_t length;
};

// The character at the start of `rest` when it is valid UTF-8 of two or three bytes: every
// character repaired is one of those. Overlong forms and surrogates are no character.
std::optional<Character> TwoOrThreeByteCharacter(std::string_view rest) {
    const auto byte = [rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    if (rest.size() >= 2 && byte(0) >= 0xC2 && byte(0) <= 0xDF && IsContinuation(byte(1))) {
        return Character{static_cast<char32_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F)), 2};
    }
    if (rest.size() >= 3 && (byte(0) & 0xF0) == 0xE0 && IsContinuation(byte(1)) && IsContinuation(byte(2))) {
        const char32_t code = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) return Character{code, 3};
    }
    return std::nullopt;
}

std::optional<ShareRepair> RepairOf(char32_t code, bool first) {
    switch (code) {
        case 0x00A0: case 0x2007: case 0x202F: return ShareRepair::NonBreakingSpace;
        case 0x1680: case 0x205F: case 0x3000: return ShareRepair::OtherSpace;
        case 0x200B: case 0x200C: case 0x200D: case 0x2060: return ShareRepair::ZeroWidth;
        case 0xFEFF: return first ? ShareRepair::ByteOrderMark : ShareRepair::ZeroWidth;
        case 0x2212: return ShareRepair::MinusSign;
        default: break;
    }
    if (code >= 0x2000 && code <= 0x200A) return ShareRepair::OtherSpace;
    return std::nullopt;
}

std::string_view Replacement(ShareRepair kind) {
    switch (kind) {
        case ShareRepair::NonBreakingSpace:
        case ShareRepair::OtherSpace: return " ";
        case ShareRepair::MinusSign: return "-";
        default: return "";
    }
}

// The characters and line ends repaired; every other byte as it stands.
std::string RepairCharacters(std::string_view text, Counts& counts) {
    std::string repaired;
    repaired.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r') {
            const bool windows = i + 1 < text.size() && text[i + 1] == '\n';
            if (!windows) Count(counts, ShareRepair::LoneCarriageReturn);
            repaired += '\n';
            i += windows ? 2 : 1;
            continue;
        }
        const std::optional<Character> character = TwoOrThreeByteCharacter(text.substr(i));
        const std::optional<ShareRepair> kind = character ? RepairOf(character->code, i == 0) : std::nullopt;
        if (!kind) {
            repaired += text[i++];
            continue;
        }
        Count(counts, *kind);
        repaired += Replacement(*kind);
        i += character->length;
    }
    return repaired;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
        lines.push_back(text.substr(0, end));
    }
    lines.push_back(text);  // after the last LF; empty when the text ends in one
    return lines;
}

std::string Joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

std::string_view WithoutTrailingBlanks(std::string_view line) {
    const std::size_t end = line.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

bool IsBlankLine(std::string_view line) { return WithoutLeadingBlanks(line).empty(); }

// A chat's quote, or mail's quote in a quote. No setting's line starts with ">": the plug-in
// reads none of a text whose every line does, so dropping the markers loses nothing.
void DropQuoteMarkers(std::vector<std::string_view>& lines, Counts& counts) {
    for (;;) {
        std::size_t quoted = 0;
        for (const std::string_view line : lines) {
            if (IsBlankLine(line)) continue;
            if (!WithoutLeadingBlanks(line).starts_with('>')) return;
            ++quoted;
        }
        if (quoted == 0) return;
        for (std::string_view& line : lines) {
            if (IsBlankLine(line)) continue;
            line = WithoutLeadingBlanks(line).substr(1);
            if (line.starts_with(' ')) line.remove_prefix(1);
        }
        Count(counts, ShareRepair::QuoteMarker, quoted);
    }
}

struct Fence {
    char mark;
    std::size_t length;
};

// The fence that `line` opens: three or more backticks or tildes, and after them at most a
// language's name. Anything else after them may be a line of the text that a chat shows
// joined to its fence, and is not dropped with it.
std::optional<Fence> OpeningFence(std::string_view line) {
    line = WithoutTrailingBlanks(WithoutLeadingBlanks(line));
    if (line.empty() || (line.front() != '`' && line.front() != '~')) return std::nullopt;
    const Fence fence{line.front(), std::min(line.find_first_not_of(line.front()), line.size())};
    if (fence.length < 3) return std::nullopt;
    for (const char c : WithoutLeadingBlanks(line.substr(fence.length))) {
        const bool named = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '+' || c == '_' || c == '.';
        if (!named) return std::nullopt;
    }
    return fence;
}

bool ClosesFence(std::string_view line, const Fence& fence) {
    line = WithoutTrailingBlanks(WithoutLeadingBlanks(line));
    return line.size() >= fence.length && line.find_first_not_of(fence.mark) == std::string_view::npos;
}

void BlankCodeFence(std::vector<std::string_view>& lines, Counts& counts) {
    const auto notBlank = [](std::string_view line) { return !IsBlankLine(line); };
    const auto first = std::find_if(lines.begin(), lines.end(), notBlank);
    if (first == lines.end()) return;
    const std::optional<Fence> fence = OpeningFence(*first);
    if (!fence) return;
    *first = {};
    // A text cut off after its opening fence has no closing one.
    const auto last = std::find_if(lines.rbegin(), lines.rend(), notBlank);
    if (last != lines.rend() && ClosesFence(*last, *fence)) *last = {};
    Count(counts, ShareRepair::CodeFence);
}

}  // namespace

RepairedShareText RepairShareText(std::string_view text) {
    Counts counts{};
    const std::string characters = RepairCharacters(text, counts);
    std::vector<std::string_view> lines = Lines(characters);
    DropQuoteMarkers(lines, counts);
    BlankCodeFence(lines, counts);
    RepairedShareText repaired{Joined(lines), {}};
    for (std::size_t kind = 0; kind < counts.size(); ++kind) {
        if (counts[kind] > 0) repaired.repairs.push_back({static_cast<ShareRepair>(kind), counts[kind]});
    }
    return repaired;
}
