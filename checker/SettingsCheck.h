// What the plug-in makes of a settings text: a verdict for every piece of it that the
// plug-in reads, and the values it then writes into the game. Portable: no file system,
// no Windows; the text comes through the same source type as the plug-in's reader.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/settings/PickupSettings.h"
#include "src/settings/SettingsFile.h"

enum class Finding : std::uint8_t {
    Blank,
    Comment,
    Ignored,
    Sets,
    HarmlessByteOrderMark,
    Replaced,
    UnknownKey,
    NotANumber,
    StopsEarly,
    TextAfterNumber,
    DecimalComma,
    ChannelWraps,
    CutAt255,
    NulByte,
    AfterCtrlZ,
    ByteOrderMark,
    MissingEquals,
    NotText,
    NotFinite,
    TooSmall,
    Hexadecimal,
};

// What is known of each kind of finding: whether it warns or only says what a piece is. Its
// short name ("decimal comma") and its sentences are the words layer's.
struct FindingRow {
    Finding kind;
    bool warning;
};

// Every kind, in the order of Finding.
inline constexpr auto Findings = std::to_array<FindingRow>({
    {Finding::Blank, false},
    {Finding::Comment, false},
    {Finding::Ignored, false},  // no "="
    {Finding::Sets, false},
    // Before a comment or blank line, where nothing is lost.
    {Finding::HarmlessByteOrderMark, false},
    {Finding::Replaced, true},
    {Finding::UnknownKey, true},
    {Finding::NotANumber, true},
    {Finding::StopsEarly, true},
    {Finding::TextAfterNumber, true},
    {Finding::DecimalComma, true},
    {Finding::ChannelWraps, true},
    {Finding::CutAt255, true},
    {Finding::NulByte, true},
    {Finding::AfterCtrlZ, true},
    {Finding::ByteOrderMark, true},
    {Finding::MissingEquals, true},
    {Finding::NotText, true},
    {Finding::NotFinite, true},
    {Finding::TooSmall, true},     // a number other than 0 that becomes 0 or a denormal
    {Finding::Hexadecimal, true},  // read as a hexadecimal number
});
inline constexpr std::size_t FindingCount = Findings.size();

constexpr bool EveryFindingInItsRow() {
    for (std::size_t i = 0; i < Findings.size(); ++i) {
        if (static_cast<std::size_t>(Findings[i].kind) != i) return false;
    }
    return static_cast<std::size_t>(Finding::Hexadecimal) + 1 == Findings.size();
}
static_assert(EveryFindingInItsRow());

constexpr bool IsWarning(Finding kind) { return Findings[static_cast<std::size_t>(kind)].warning; }

// Why a key is unknown, as far as the nearest known key tells.
enum class KeyHintKind : std::uint8_t {
    CaseDiffers,       // the known key in other case: `key` is it
    LeadingZeros,      // a colour entry's number with leading zeros: `key` is the entry's key
    NoSuchColourEntry, // a colour entry's number beyond the last: `key` is empty
    Nearest,           // a near spelling of `key`, only a guess
    NoneClose,
};

struct KeyHint {
    KeyHintKind kind;
    std::string key;  // the known key it names
};

// Which of a finding's sentences applies, where its kind has more than one.
enum class NoteForm : std::uint8_t {
    Plain,
    Utf16,              // Ignored: the whole file is UTF-16. NotText: UTF-16, else control bytes
    OnEntry,            // ByteOrderMark: glued to an entry's key, `key` and `bareKey` given
    GluedByteOrderMark, // UnknownKey: a known key behind a byte-order mark
    Percent,            // TextAfterNumber: "%" follows the number
    CommentMark,        // TextAfterNumber: "#" or ";" follows it
    Spelled,            // NotFinite: written as "nan" or "inf", not a number too large
};

// Where a colour entry's reading stops, for StopsEarly.
enum class ColourStop : std::uint8_t {
    End,          // nothing follows
    Comma,        // a comma between the fields
    Hexadecimal,  // "x", "X" or "#" where a channel should be
    NotAChannel,
    NotANumber,   // in the fifth field
};

// A finding with the facts its sentence needs; which fields hold them depends on the kind.
// Texts taken from the file are as the report shows them (non-printable bytes as \xNN,
// long ones shortened).
struct Note {
    Finding kind = Finding::Blank;
    NoteForm form = NoteForm::Plain;
    // MissingEquals, Replaced, Sets: the setting's key. UnknownKey, ByteOrderMark: the key as
    // the file spells it; `bareKey` without the byte-order mark.
    std::string key;
    std::string bareKey;
    // NotANumber: the value (empty: none). DecimalComma, TextAfterNumber, NotFinite, TooSmall,
    // Hexadecimal: the number the plug-in reads.
    std::string read;
    // DecimalComma, TextAfterNumber: the text ignored. StopsEarly: where the reading stops.
    std::string rest;
    // Replaced: the line and piece that win. CutAt255, AfterCtrlZ: the line.
    std::uint64_t line = 0;
    std::uint32_t piece = 0;
    // AfterCtrlZ: the bytes never read. NotText (binary): the control bytes among `of` looked at.
    std::uint64_t count = 0;
    std::uint64_t of = 0;
    // Sets, NotANumber, NotFinite, TooSmall, Hexadecimal: the setting's kind and the value the
    // plug-in writes; Sets of a colour entry: its channels too.
    SettingKind setting = SettingKind::Float;
    float value = 0;
    std::array<std::uint8_t, 4> channels{};
    // ChannelWraps: the field (0 to 3), the number written and the channel the plug-in takes.
    // StopsEarly: `field` is how many fields were read.
    int field = 0;
    std::int32_t number = 0;
    std::uint8_t taken = 0;
    // StopsEarly: what every field gets, and this entry's default, and why it stopped.
    PickupColorEntry given{};
    PickupColorEntry usual{};
    ColourStop stop = ColourStop::End;
    // UnknownKey, without a byte-order mark glued to a known key.
    KeyHint hint{KeyHintKind::NoneClose, {}};
};

struct PieceVerdict {
    std::uint64_t line;
    std::uint32_t piece;  // from 1: a line longer than 255 bytes is read in several pieces
    std::string shown;    // the piece's text, non-printable bytes as \xNN, long ones shortened
    std::string key;      // the known setting it sets or surely means to set; empty when none
    std::vector<Note> notes;  // what the piece is first, then its warnings
    // Set on the last piece shown of a kind that repeats too often to show in full.
    std::uint64_t summarisedMore = 0;
    std::uint64_t summarisedLastLine = 0;
    // An infinity, NaN or denormal given in exactly the text that the tools write for it
    // (SettingValueText), which reads back to every bit of it: meant, where a preset holds it.
    bool toolsText = false;
};

// One of the 59 values the plug-in writes, as it writes it, in the order of its table.
struct FinalSetting {
    std::string key;
    bool color;
    float value;                          // the float, or the colour entry's float
    std::array<std::uint8_t, 4> channels; // a colour entry's bytes
    std::uint64_t line;                   // where the file set it; 0 for the built-in default
    std::uint32_t piece;

    SettingKind kind() const { return color ? SettingKind::Color : SettingKind::Float; }
};

struct SettingsCheck {
    std::vector<PieceVerdict> pieces;  // in file order; repeated kinds summarised
    std::vector<Note> fileNotes;       // findings about the text as a whole
    std::vector<FinalSetting> finals;  // the 15 float settings, then the 44 colour entries
    PickupValues values;               // the same values, as the plug-in holds them
    std::uint64_t warnings = 0;        // every warning, the summarised ones included
};

// A kind that occurs more often than this is shown for its first few pieces only.
inline constexpr std::uint64_t ShownInFull = 100;
inline constexpr std::uint64_t ShownWhenSummarised = 5;

// Checks the text that `open` delivers. It is called twice, once for the values and once for
// the verdicts, and must give the same bytes each time.
SettingsCheck CheckSettings(const std::function<SettingsSource()>& open);
SettingsCheck CheckSettingsText(std::string_view text);

// What no piece set: the values the plug-in writes without a settings file.
std::vector<FinalSetting> DefaultFinals();

// The known setting that an unknown key surely means (its index in PickupSettings): the same
// key in other case, with a byte-order mark glued to it, or a colour entry's number with
// leading zeros. A near spelling is only a guess and means none.
std::optional<std::size_t> MeantSetting(std::string_view key);

// A hint for a key the plug-in does not know: the nearest known key and why it differs.
KeyHint KeyHintFor(std::string_view key);
