#include "presets/SharedText.h"

#include <charconv>
#include <utility>

#include "basis/TextRule.h"
#include "presets/ShareTextRepair.h"
#include "src/settings/SettingsFile.h"

namespace {


// Whether today's limits may refuse the text as it came. They are judged again, with their
// kinds, by ReadSharedText: this only spares a text that passes them a reading of its own.
bool MayBeNoText(std::string_view text) {
    const std::string_view read = text.substr(0, text.find('\x1A'));
    return text.size() > LargestShareText || text.find_first_not_of(" \t\r\n") == std::string_view::npos ||
           JudgeText(text) != TextVerdict::Text || read.find('\0') != std::string_view::npos;
}

struct SettingsLines {
    std::optional<std::size_t> count;  // the header's
    std::size_t found = 0;             // lines the plug-in reads a setting from
};

// The count is taken from the comments before the first setting, where PresetText writes it;
// each line of settings counts once, however long.
SettingsLines CountSettingsLines(std::string_view text) {
    SettingsLines lines;
    ReadSettingsPieces(TextSource(text), [&lines](const SettingsPiece& piece) {
        if (piece.piece != 1) return;
        if (piece.kind == PieceKind::Entry) ++lines.found;
        if (piece.kind == PieceKind::Comment && lines.found == 0 && !lines.count) lines.count = SettingsCountIn(piece.text);
    });
    return lines;
}

void HoldToCount(const SettingsLines& lines, PresetValues& read) {
    if (!lines.count || lines.found == *lines.count) return;
    if (lines.found > *lines.count) {
        read.problems.push_back({.kind = PresetProblemKind::ShareMoreThanCounted, .count = lines.found, .limit = *lines.count});
        return;
    }
    // The rest of it is lost: what its lines say would be taken for the whole look.
    read.values.reset();
    read.status = WriteStatus::BadInput;
    read.problems = {{.kind = PresetProblemKind::ShareCutOff, .count = lines.found, .limit = *lines.count}};
}

}  // namespace

std::optional<std::size_t> SettingsCountIn(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = line.find_last_not_of(" \t\r");
    if (start == std::string_view::npos) return std::nullopt;
    line = line.substr(start, end + 1 - start);
    if (!line.starts_with(SettingsCountStart)) return std::nullopt;
    line.remove_prefix(SettingsCountStart.size());
    std::size_t count = 0;
    const auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (error != std::errc() || after == line.data()) return std::nullopt;
    const std::string_view rest(after, static_cast<std::size_t>(line.data() + line.size() - after));
    if (rest != (count == 1 ? SettingsCountOne : SettingsCountMany)) return std::nullopt;
    return count;
}

PresetValues ReadDeliveredText(std::string_view text, SharedProblems problems) {
    if (MayBeNoText(text)) {
        PresetValues refused = ReadSharedText(text);
        if (!refused.values) return refused;
    }
    RepairedShareText repaired = RepairShareText(text);
    PresetValues read = ReadSharedText(repaired.text);
    read.repairs = std::move(repaired.repairs);
    if (read.values) HoldToCount(CountSettingsLines(repaired.text), read);
    if (problems == SharedProblems::Refuse && !read.problems.empty()) {
        read.values.reset();
        read.status = WriteStatus::BadInput;
    }
    return read;
}
