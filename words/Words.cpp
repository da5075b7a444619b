/*
 * Looks each message up in the chosen catalog and falls back to English for that message alone
 * when the catalog gives it no forms. counted then picks a plural form through the catalog's rule
 * and adds "{count}". FillPlaceholders scans the chosen text for brace pairs from left to right
 * and replaces the names it is given.
 */
#include "words/Words.h"

#include <vector>

#include "words/Languages.h"

namespace {

// The forms of `message` in `catalog`, or in English where the catalog lacks it.
struct Forms {
    const Catalog* catalog;
    CatalogMessage message;
};

// Zero forms marks a message as absent. The same Msg index is used in the English catalog, so both
// arrays must be laid out in one order.
Forms FormsOf(const Catalog& catalog, Msg message) {
    const auto index = static_cast<std::size_t>(message);
    const CatalogMessage own = catalog.messages[index];
    if (own.forms > 0) return {&catalog, own};
    const Catalog& english = EnglishCatalog();
    return {&english, english.messages[index]};
}

}  // namespace

Placeholder::Placeholder(std::string_view placeholder, std::uint64_t number)
    : name(placeholder), value(std::to_string(number)) {}

Words::Words(const Catalog& catalog) : catalog_(&catalog) {}

std::string Words::operator()(Msg message, std::initializer_list<Placeholder> values) const {
    const Forms found = FormsOf(*catalog_, message);
    // An uncounted message uses only its first form.
    return FillPlaceholders(found.catalog->forms[found.message.first], std::span(values.begin(), values.size()));
}

std::string Words::counted(Msg message, std::uint64_t count, std::initializer_list<Placeholder> values) const {
    const Forms found = FormsOf(*catalog_, message);
    unsigned long form = found.catalog->plural(static_cast<unsigned long>(count));
    // A rule that gives a form the catalog does not have is refused by the build; this keeps a
    // count beyond the rule's reach on the last form all the same.
    if (form >= found.message.forms) form = found.message.forms - 1u;
    // A form is an offset from the message's first entry in the catalog's shared forms array.
    const std::string_view text = found.catalog->forms[found.message.first + form];
    std::vector<Placeholder> all(values);
    // This is appended last, and FillPlaceholders keeps the last match for a name, so it overrides
    // any "count" the caller passed.
    all.emplace_back("count", number(count));
    return FillPlaceholders(text, all);
}

std::string Words::number(std::uint64_t value) const { return std::to_string(value); }

const Words& EnglishWords() {
    // Built once, on the first call, and shared by every caller after that.
    static const Words english(EnglishCatalog());
    return english;
}

std::string FillPlaceholders(std::string_view text, std::span<const Placeholder> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        // A '{' with no '}' after it ends the scan, and the rest of the text is copied as it
        // stands.
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        // In "Read {file} ok" with file=a.txt: open=5, close=10, name "file"; out becomes "Read
        // a.txt", at=11, and " ok" is copied after the loop.
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const Placeholder* given = nullptr;
        for (const Placeholder& value : values) {
            if (value.name == name) given = &value;
        }
        out.append(text.substr(at, open - at));
        if (given != nullptr) {
            out += given->value;
        } else {
            // A name with no value keeps its braces, so the gap stays visible.
            out.append(text.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}
