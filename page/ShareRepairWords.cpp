/*
 * Turns a list of repair counts into one English phrase. Each repair kind has a phrase with its
 * article for a single repair, and a plural phrase that follows a number.
 */
#include "page/ShareRepairWords.h"

#include <string_view>

namespace {

struct Words {
    std::string_view one;   // with its article
    std::string_view many;  // after the count
};

Words WordsOf(ShareRepair kind) {
    switch (kind) {
        case ShareRepair::NonBreakingSpace: return {"a non-breaking space", "non-breaking spaces"};
        case ShareRepair::OtherSpace: return {"a wide or thin space", "wide or thin spaces"};
        case ShareRepair::ZeroWidth: return {"an invisible character", "invisible characters"};
        case ShareRepair::ByteOrderMark: return {"a byte-order mark", "byte-order marks"};
        case ShareRepair::MinusSign: return {"a typographic minus sign", "typographic minus signs"};
        case ShareRepair::LoneCarriageReturn: return {"a line end written as a lone CR", "line ends written as a lone CR"};
        case ShareRepair::QuoteMarker: return {"a quote marker (>)", "quote markers (>)"};
        case ShareRepair::CodeFence: return {"a code fence", "code fences"};
    }
    // Reached only for a value outside the cases above. Its empty phrases leave just the number
    // and a space when the count is not one.
    return {};
}

}  // namespace

std::string ShareRepairLine(const std::vector<ShareRepairCount>& repairs) {
    std::string line;
    for (std::size_t i = 0; i < repairs.size(); ++i) {
        // Three repairs give "repaired A, B and C", two give "repaired A and B", and an empty list
        // gives an empty line.
        line += i == 0 ? "repaired " : i + 1 == repairs.size() ? " and " : ", ";
        const Words words = WordsOf(repairs[i].kind);
        // A count of one uses the article form, so {NonBreakingSpace, 1} then {MinusSign, 3} gives
        // "repaired a non-breaking space and 3 typographic minus signs".
        line += repairs[i].count == 1 ? std::string(words.one) : std::to_string(repairs[i].count) + " " + std::string(words.many);
    }
    return line;
}
