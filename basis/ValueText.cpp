/*
 * Parses a player's text into a float or a colour entry and writes values back as settings-file
 * text. Parsing checks a number's shape with CheckDecimal, converts it with ReadAsPlugin as the
 * plug-in would for the setting's kind, and reports refusals as a ValueProblem. Writing searches
 * with ToCharsText for the fewest digits that ReadsBack to the same bits. A colour is four
 * channels and one such number.
 */
#include "basis/ValueText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "src/settings/NumberScan.h"

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the plug-in makes of a value's text for a setting of this kind. The texts given here
// are whole decimals, which the colour scan always reads; NaN stands for a failed scan.
float ReadAsPlugin(std::string_view text, SettingKind kind) {
    // A Float setting narrows ConvertFloatPrefix's result to float; any other kind takes
    // ScanFloatField's value from offset 0.
    if (kind == SettingKind::Float) return static_cast<float>(ConvertFloatPrefix(text));
    const auto scanned = ScanFloatField(text, 0);
    return scanned ? scanned->value : std::numeric_limits<float>::quiet_NaN();
}

bool ReadsBack(std::string_view text, SettingKind kind, float value) {
    // Bits are compared, not values, so "0" does not read back for -0.
    return std::bit_cast<std::uint32_t>(ReadAsPlugin(text, kind)) == std::bit_cast<std::uint32_t>(value);
}

// to_chars's text, shortest or with `precision` significant digits in the style of "%g",
// with its exponent written without "+" and leading zeros ("1e-7" for "1e-07", "1.5e10"
// for "1.5e+10").
std::string ToCharsText(float value, std::optional<int> precision) {
    std::array<char, 64> buffer;
    char* const end = buffer.data() + buffer.size();
    const auto written = precision ? std::to_chars(buffer.data(), end, value, std::chars_format::general, *precision)
                                   : std::to_chars(buffer.data(), end, value);
    std::string text(buffer.data(), written.ptr);
    // "1e+07" loses the '+' and then its leading zero, giving "1e7"; in "1e-07" the '-' is stepped
    // over, giving "1e-7". The min with size - 1 keeps one digit when all are zeros.
    if (const std::size_t mark = text.find('e'); mark != std::string::npos) {
        std::size_t p = mark + 1;
        if (text[p] == '+') text.erase(p, 1);
        if (text[p] == '-') ++p;
        const std::size_t zeros = std::min(text.find_first_not_of('0', p), text.size() - 1) - p;
        text.erase(p, zeros);
    }
    return text;
}

// Whether a text is a whole decimal number and nothing else, and whether its mantissa has a
// digit other than 0.
struct DecimalCheck {
    bool whole;
    bool nonzero;
};

// Walks sign, mantissa and exponent in turn and is whole only if nothing follows: "-1.5e3" is
// whole and nonzero, "0.0e5" is whole but not nonzero, while ".", "1e" and "1.2.3" are not whole.
DecimalCheck CheckDecimal(std::string_view text) {
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    std::size_t digits = 0;
    bool point = false;
    bool nonzero = false;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (IsDigit(c)) {
            ++digits;
            nonzero = nonzero || c != '0';
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return {false, nonzero};
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        ++p;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
        const std::size_t exponentDigits = p;
        while (p < text.size() && IsDigit(text[p])) ++p;
        if (p == exponentDigits) return {false, nonzero};
    }
    return {p == text.size(), nonzero};
}

// What separates a colour's fields: blanks within the line.
constexpr std::string_view Blanks = " \t";

template <class T>
ValueParse<T> Refuse(ValueRefusal refusal, ValueShape shape) {
    return {std::nullopt, {.refusal = refusal, .shape = shape}};
}

template <class T>
ValueParse<T> Refuse(ValueProblem problem) {
    return {std::nullopt, std::move(problem)};
}

// A channel: decimal digits only, 0 to 255.
std::optional<std::uint8_t> ParseChannel(std::string_view field) {
    // Stops as soon as the value passes 255, so a long run of digits cannot overflow; leading
    // zeros pass ("007" is 7) and a sign does not.
    if (field.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : field) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::uint8_t> HexDigit(char c) {
    if (IsDigit(c)) return static_cast<std::uint8_t>(c - '0');
    if (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') return static_cast<std::uint8_t>(AsciiLower(c) - 'a' + 10);
    return std::nullopt;
}

// Starts from `current` so that channel 3 and the number stay as they were; the 7 counts the '#'.
// "#FF8000" sets channels 0 to 2 to 255, 128 and 0.
ValueParse<PickupColorEntry> ParseHexColor(std::string_view text, const PickupColorEntry& current) {
    PickupColorEntry entry = current;
    if (text.size() != 7) return Refuse<PickupColorEntry>(ValueRefusal::HexLength, ValueShape::Color);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto high = HexDigit(text[1 + 2 * i]);
        const auto low = HexDigit(text[2 + 2 * i]);
        if (!high || !low) return Refuse<PickupColorEntry>(ValueRefusal::HexDigits, ValueShape::Color);
        entry.channels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
    }
    return {entry, {}};
}

}  // namespace

std::string ShortestDecimal(float value, SettingKind kind) {
    if (std::isnan(value)) return {};
    // Beyond the largest float by far more than half a step: both conversions overflow.
    if (std::isinf(value)) return std::signbit(value) ? "-1e39" : "1e39";
    // First comes the shortest round-trip text from to_chars. When the kind's conversion misses
    // it, the loop below tries 1 to 8 significant digits, and 9 are used when none reads back.
    if (std::string text = ToCharsText(value, std::nullopt); ReadsBack(text, kind, value)) return text;
    // The float kind rounds to double first, which may carry the shortest text to the midpoint
    // between two floats and on to the other one: then the fewest digits that read back. Nine
    // always do: they lie within 5e-9 of the value, relatively, deep inside its rounding
    // interval of 3e-8.
    constexpr int MostDigits = std::numeric_limits<float>::max_digits10;
    for (int digits = 1; digits < MostDigits; ++digits) {
        if (std::string text = ToCharsText(value, digits); ReadsBack(text, kind, value)) return text;
    }
    return ToCharsText(value, MostDigits);
}

std::string NumberText(float value, SettingKind kind) {
    // The sign bit picks "-nan" or "nan", since ShortestDecimal gives NaN no text.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return ShortestDecimal(value, kind);
}

std::string BitsText(float value) {
    char text[16];
    // Eight upper-case hex digits padded with zeros; 16 bytes hold "0x", the digits and the
    // terminating null.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(std::bit_cast<std::uint32_t>(value)));
    return text;
}

std::string NumberAndBitsText(float value, SettingKind kind) {
    return NumberText(value, kind) + " (" + BitsText(value) + ")";
}

namespace {

ValueParse<float> ParseNumber(std::string_view text, SettingKind kind, ValueShape shape) {
    // The checks run in order: empty, blanks at either end (by IsCSpace), shape, then the
    // converted value's range, so "" is Empty and " 1" is Spaces before any shape is judged.
    if (text.empty()) return Refuse<float>(ValueRefusal::Empty, shape);
    if (IsCSpace(text.front()) || IsCSpace(text.back())) return Refuse<float>(ValueRefusal::Spaces, shape);
    const DecimalCheck check = CheckDecimal(text);
    if (!check.whole) {
        // Exactly one comma that makes the text whole as a point: "1,5" is refused as DecimalComma
        // suggesting "1.5", while "1,000,5" is just NotDecimal.
        if (std::count(text.begin(), text.end(), ',') == 1) {
            std::string withPoint(text);
            std::replace(withPoint.begin(), withPoint.end(), ',', '.');
            if (CheckDecimal(withPoint).whole) {
                return Refuse<float>({.refusal = ValueRefusal::DecimalComma, .shape = shape, .given = std::string(text),
                                      .suggested = std::move(withPoint)});
            }
        }
        return Refuse<float>(ValueRefusal::NotDecimal, shape);
    }
    const float value = ReadAsPlugin(text, kind);
    // So "1e39", which ShortestDecimal writes for infinity, is refused when a player gives it.
    if (std::isinf(value)) return Refuse<float>(ValueRefusal::TooLarge, shape);
    // Only a nonzero mantissa counts: "0e-50" is taken as 0, while "1e-50" and "-1e-50", which
    // convert to 0 and -0, and a denormal such as the one from "1e-40", are TooSmall.
    if (check.nonzero && (value == 0 || std::fpclassify(value) == FP_SUBNORMAL)) {
        return Refuse<float>(ValueRefusal::TooSmall, shape);
    }
    return {value, {}};
}

}  // namespace

ValueParse<float> ParseFloatValue(std::string_view text, SettingKind kind) {
    return ParseNumber(text, kind, ValueShape::Number);
}

ValueParse<PickupColorEntry> ParseColorValue(std::string_view text, const PickupColorEntry& current) {
    // '#' is tested first because a hex colour has its own length and digit rules; the empty and
    // blank checks below never apply to it.
    if (!text.empty() && text.front() == '#') return ParseHexColor(text, current);
    if (text.empty()) return Refuse<PickupColorEntry>(ValueRefusal::Empty, ValueShape::Color);
    if (IsCSpace(text.front()) || IsCSpace(text.back())) return Refuse<PickupColorEntry>(ValueRefusal::Spaces, ValueShape::Color);
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    // Splits at runs of spaces and tabs, storing at most five fields but counting all, so "1 2 3 4
    // 5 6" reports 6. When end is npos, find_first_not_of also returns npos, ending the loop.
    for (std::size_t p = 0; p != std::string_view::npos;) {
        const std::size_t end = text.find_first_of(Blanks, p);
        if (count < fields.size()) fields[count] = text.substr(p, end - p);
        ++count;
        p = text.find_first_not_of(Blanks, end);
    }
    const auto refuseCommas = [] { return Refuse<PickupColorEntry>(ValueRefusal::ColorCommas, ValueShape::Color); };
    if (count != fields.size()) {
        // A wrong count with a comma anywhere, such as "255,0,0,255,1" (one field), is reported as
        // commas rather than as a field count.
        if (text.find(',') != std::string_view::npos) return refuseCommas();
        return Refuse<PickupColorEntry>({.refusal = ValueRefusal::FieldCount, .shape = ValueShape::Color, .count = count});
    }
    PickupColorEntry entry{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto channel = ParseChannel(fields[i]);
        if (!channel) {
            // Five fields can still hold commas, as in "255, 0, 0, 255, 1": the failing channel
            // "255," is reported as ColorCommas.
            if (fields[i].find(',') != std::string_view::npos) return refuseCommas();
            return Refuse<PickupColorEntry>(
                {.refusal = ValueRefusal::Channel, .shape = ValueShape::Color, .given = std::string(fields[i]), .channel = i});
        }
        entry.channels[i] = *channel;
    }
    // The fifth field parses as the Color kind's number with shape ColorNumber, and its problem is
    // passed on unchanged.
    ValueParse<float> number = ParseNumber(fields[4], SettingKind::Color, ValueShape::ColorNumber);
    if (!number.value) return Refuse<PickupColorEntry>(std::move(number.problem));
    entry.value = *number.value;
    return {entry, {}};
}

std::string ColorValueText(const PickupColorEntry& entry) {
    std::string text;
    for (const std::uint8_t channel : entry.channels) text += std::to_string(channel) + ' ';
    return text + NumberText(entry.value, SettingKind::Color);
}

std::string SettingValueText(std::size_t setting, const PickupValues& values) {
    // Indices below FloatSettingCount are floats; the rest index colors from 0, so index
    // FloatSettingCount is colors[0].
    if (setting < FloatSettingCount) return NumberText(values.floats[setting], SettingKind::Float);
    return ColorValueText(values.colors[setting - FloatSettingCount]);
}

bool SameSettingValue(std::size_t setting, const PickupValues& a, const PickupValues& b) {
    if (setting < FloatSettingCount) {
        return std::bit_cast<std::uint32_t>(a.floats[setting]) == std::bit_cast<std::uint32_t>(b.floats[setting]);
    }
    const PickupColorEntry& first = a.colors[setting - FloatSettingCount];
    const PickupColorEntry& second = b.colors[setting - FloatSettingCount];
    return first.channels == second.channels &&
           std::bit_cast<std::uint32_t>(first.value) == std::bit_cast<std::uint32_t>(second.value);
}
