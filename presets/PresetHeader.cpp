#include "presets/PresetHeader.h"

#include <vector>

#include "src/settings/SettingsBytes.h"

namespace {

// A byte-order mark stays first: the checker takes it as harmless only before the first line.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// One line of a text, its end included.
struct Line {
    std::size_t start;
    std::size_t size;
};

// The lines a text starts with that are comments or blank: its header, however a player
// edited it. A line the plug-in would read a setting from, or any other, ends it.
std::vector<Line> HeaderLines(std::string_view text) {
    std::vector<Line> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t size = (end == std::string_view::npos ? text.size() : end + 1) - start;
        const std::string_view line = text.substr(start, size);
        const std::size_t first = line.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos && line[first] != '#' && line[first] != ';') break;
        lines.push_back({start, size});
        start += size;
    }
    return lines;
}

std::string_view Trimmed(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    std::size_t end = line.size();
    while (end > start && (IsBlank(line[end - 1]) || line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    return line.substr(start, end - start);
}

bool IsKeyLine(std::string_view line) { return Trimmed(line).starts_with(KeyNumberStart); }

std::optional<int> NumberOfKeyLine(std::string_view line) {
    const std::string_view rest = Trimmed(line).substr(KeyNumberStart.size());
    if (rest.size() != 1 || !IsKeyNumber(rest[0] - '0')) return std::nullopt;
    return rest[0] - '0';
}

// Where a text's key line goes: in place of the first one there is, else after the name's line
// when the first line that is not blank is one, else at the start.
std::size_t KeyLinePlace(std::string_view text, const std::vector<Line>& header) {
    for (const Line& line : header) {
        if (IsKeyLine(text.substr(line.start, line.size))) return line.start;
    }
    for (const Line& line : header) {
        const std::string_view bytes = text.substr(line.start, line.size);
        if (Trimmed(bytes).empty()) continue;
        return bytes.starts_with(NameLineStart) ? line.start + line.size : 0;
    }
    return 0;
}

}  // namespace

std::string KeyNumberLine(int number) { return std::string(KeyNumberStart) + std::to_string(number); }

std::optional<int> KeyNumberOf(std::string_view text) {
    if (text.starts_with(Utf8Bom)) text.remove_prefix(Utf8Bom.size());
    for (const Line& line : HeaderLines(text)) {
        const std::string_view bytes = text.substr(line.start, line.size);
        if (IsKeyLine(bytes)) return NumberOfKeyLine(bytes);
    }
    return std::nullopt;
}

std::string WithKeyNumber(std::string_view text, std::optional<int> number) {
    if (text.starts_with(Utf8Bom)) return std::string(Utf8Bom) + WithKeyNumber(text.substr(Utf8Bom.size()), number);
    const std::vector<Line> header = HeaderLines(text);
    const std::size_t at = KeyLinePlace(text, header);
    const std::size_t firstEnd = text.find('\n');
    const bool crlf = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
    const std::string_view lineEnd = crlf ? "\r\n" : "\n";
    std::string result;
    const auto put = [&] {
        // A name's line that ends the text without a line end gets one first.
        if (!result.empty() && result.back() != '\n') result += lineEnd;
        result += KeyNumberLine(*number);
        result += lineEnd;
    };
    std::size_t headerEnd = 0;
    for (const Line& line : header) {
        const std::string_view bytes = text.substr(line.start, line.size);
        if (number && line.start == at) put();
        if (!IsKeyLine(bytes)) result += bytes;
        headerEnd = line.start + line.size;
    }
    if (number && at == headerEnd) put();
    result += text.substr(headerEnd);
    return result;
}
