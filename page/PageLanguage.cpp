/*
 * Reads an Accept-Language header into codes ordered by weight, lists the carried catalogs for the
 * page, and finds the catalog a language request names. Trimmed and Weight take one header entry
 * apart; LanguageEntry gives the shown catalog and each listed one the same shape.
 */
#include "page/PageLanguage.h"

#include <algorithm>
#include <charconv>

using json = nlohmann::json;

namespace {

// Trims spaces and tabs alone; " en-GB\t" gives "en-GB", and an all-blank text gives an empty
// view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // find_last_not_of cannot fail here, since `first` found a character that is not blank.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The weight of one entry's parameters ("q=0.8"); 1 without one, below 0 for a broken one.
double Weight(std::string_view parameters) {
    double weight = 1;
    // Parameters are split on ';' and any that is not a q-value is skipped; a later q-value
    // replaces an earlier one.
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const std::string_view parameter = Trimmed(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
        if (!parameter.starts_with("q=") && !parameter.starts_with("Q=")) continue;
        const std::string_view number = parameter.substr(2);
        // from_chars for double is locale-free; a q-value has at most three decimals.
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), weight);
        // The whole number must be read and lie in 0..1: "q=0.5" gives 0.5, while "q=0.5x" and
        // "q=2" give -1.
        if (error != std::errc() || end != number.data() + number.size() || weight < 0 || weight > 1) return -1;
    }
    return weight;
}

std::string_view DirectionName(TextDirection direction) {
    return direction == TextDirection::RightToLeft ? "rtl" : "ltr";
}

json LanguageEntry(const Catalog& catalog) {
    return {{"code", catalog.code}, {"name", catalog.name}, {"dir", DirectionName(catalog.direction)}};
}

}  // namespace

std::vector<std::string> AcceptedLanguages(std::string_view header) {
    struct Wanted {
        std::string code;
        double weight;
    };
    std::vector<Wanted> wanted;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const std::string_view entry = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto semicolon = entry.find(';');
        const std::string_view code = Trimmed(entry.substr(0, semicolon));
        // An entry without parameters weighs 1.
        const double weight = semicolon == std::string_view::npos ? 1 : Weight(entry.substr(semicolon + 1));
        // Both q=0 and a broken weight (-1) fall under `weight <= 0` and are dropped.
        if (code.empty() || code == "*" || weight <= 0) continue;
        wanted.push_back({std::string(code), weight});
    }
    // A stable sort keeps the header's order among equal weights: "fr;q=0.8, de, en;q=0.8" gives
    // de, fr, en.
    std::ranges::stable_sort(wanted, std::ranges::greater(), &Wanted::weight);
    std::vector<std::string> codes;
    for (Wanted& one : wanted) codes.push_back(std::move(one.code));
    return codes;
}

json LanguageJson(const Catalog& shown) {
    json languages = json::array();
    for (const Catalog* catalog : Catalogs()) languages.push_back(LanguageEntry(*catalog));
    return {{"language", LanguageEntry(shown)}, {"languages", std::move(languages)}};
}

const Catalog* ChosenLanguage(std::string_view body) {
    const json asked = json::parse(body, nullptr, false);
    // Broken JSON parses to a discarded value, which is no object, so it also gives null.
    if (!asked.is_object() || !asked.contains("code") || !asked["code"].is_string()) return nullptr;
    const std::string code = asked["code"].get<std::string>();
    for (const Catalog* catalog : Catalogs()) {
        // Codes must match whole: "en" does not choose a catalog coded "en-GB".
        if (catalog->code == code) return catalog;
    }
    return nullptr;
}
