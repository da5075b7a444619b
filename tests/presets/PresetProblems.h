// The presets' tests compare refusals by their kinds and facts; their words only explain a
// failure.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "presets/PresetProblem.h"
#include "words/PresetWords.h"

// The facts of a refusal that a case states, as one comparable value.
inline auto Facts(const PresetProblem& p) {
    return std::make_tuple(p.kind, p.name, p.names, p.count, p.limit, p.character, p.byte, p.spacesDropped, p.file.kind);
}

// A refusal of a text: its kind and, for a checker warning, the finding and its line (0 for the
// text as a whole).
struct TextProblem {
    PresetProblemKind kind;
    Finding finding = Finding::Blank;
    std::uint64_t line = 0;
    bool operator==(const TextProblem&) const = default;
};

inline TextProblem Warned(Finding finding, std::uint64_t line) { return {PresetProblemKind::TextWarning, finding, line}; }

inline TextProblem TextProblemOf(const PresetProblem& p) {
    if (p.kind != PresetProblemKind::TextWarning || !p.warning) return {p.kind};
    return {p.kind, p.warning->note.kind, p.warning->piece ? p.warning->piece->line : 0};
}

inline std::ostream& operator<<(std::ostream& out, const TextProblem& p) {
    return out << "{kind " << static_cast<int>(p.kind) << ", finding " << static_cast<int>(p.finding) << ", line " << p.line << "}";
}

// In English, for a failure's message.
inline std::string Said(const PresetProblem& problem) { return PresetProblemText(EnglishWords(), problem); }
inline std::string Said(const std::vector<PresetProblem>& problems) {
    std::string said;
    for (const PresetProblem& problem : problems) said += Said(problem) + "; ";
    return said;
}
