// What chat programs and web pages do to a plain text on its way, undone only where undoing
// it cannot change what the text says. A pure function of bytes: UTF-8 where they are valid,
// and left as they stand where they are not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ShareRepair : std::uint8_t {
    NonBreakingSpace,    // U+00A0, U+2007, U+202F: made a space
    OtherSpace,          // U+1680, U+2000 to U+200A but U+2007, U+205F, U+3000: made a space
    ZeroWidth,           // U+200B, U+200C, U+200D, U+2060, and U+FEFF after the first character: dropped
    ByteOrderMark,       // U+FEFF as the first character: dropped
    MinusSign,           // U+2212: made "-"
    LoneCarriageReturn,  // a CR without an LF after it: made an LF
    QuoteMarker,         // ">" and one space after it, before every line that is not blank: dropped
    CodeFence,           // a fence (``` or ~~~) around the text, or only before it when cut off
};

struct ShareRepairCount {
    ShareRepair kind;
    std::size_t count;  // characters, line ends, quote markers; 1 for a fence

    bool operator==(const ShareRepairCount&) const = default;
};

struct RepairedShareText {
    std::string text;
    std::vector<ShareRepairCount> repairs;  // those made, in ShareRepair's order
};

// `text` with what chats and web pages did to it undone, and what was undone. A CR LF becomes
// an LF as well, unlisted: it is a Windows line end, which every reader of a settings file
// takes as one. A fence's lines become blank, so that the lines keep their numbers. Quote
// markers are dropped only when every line that is not blank has one (as often as that holds,
// for a quote in a quote); a fence only when the first line that is not blank opens one with
// nothing after it but a language's name, and its closing fence only when it is the last line
// that is not blank.
RepairedShareText RepairShareText(std::string_view text);
