/*
 * Turns the counts of repaired characters in a shared text into one sentence. Each repair kind
 * maps to its counted message, the items are folded left to right into a list, and ShareRepaired
 * wraps the whole list.
 */
#include "words/ShareRepairWords.h"

namespace {

Msg MessageOf(ShareRepair kind) {
    switch (kind) {
        case ShareRepair::NonBreakingSpace: return Msg::ShareNonBreakingSpace;
        case ShareRepair::OtherSpace: return Msg::ShareOtherSpace;
        case ShareRepair::ZeroWidth: return Msg::ShareZeroWidth;
        case ShareRepair::ByteOrderMark: return Msg::ShareByteOrderMark;
        case ShareRepair::MinusSign: return Msg::ShareMinusSign;
        case ShareRepair::LoneCarriageReturn: return Msg::ShareLoneCarriageReturn;
        case ShareRepair::QuoteMarker: return Msg::ShareQuoteMarker;
        case ShareRepair::CodeFence: return Msg::ShareCodeFence;
    }
    // Reached only by a value outside the listed kinds, which then reads as a code fence.
    return Msg::ShareCodeFence;
}

}  // namespace

std::string ShareRepairLine(const Words& words, const std::vector<ShareRepairCount>& repairs) {
    if (repairs.empty()) return {};
    std::string list;
    for (std::size_t i = 0; i < repairs.size(); ++i) {
        const std::string item = words.counted(MessageOf(repairs[i].kind), repairs[i].count);
        if (i == 0) {
            list = item;
        } else {
            // With items a, b and c: at i=1 ShareListMore joins "a" and "b"; at i=2 ShareListLast
            // joins that list and "c". Only the final join uses ShareListLast, so a language can
            // put its "and" there alone.
            list = words(i + 1 == repairs.size() ? Msg::ShareListLast : Msg::ShareListMore, {{"list", list}, {"item", item}});
        }
    }
    return words(Msg::ShareRepaired, {{"repairs", list}});
}
