#include "words/Languages.h"

#include <algorithm>
#include <cctype>

#include "basis/Text.h"
#include "files/FileSystem.h"

namespace {

// "pt_BR.UTF-8@euro" as "pt-br": the code alone, one separator, one case.
std::string Normalised(std::string_view code) {
    code = code.substr(0, std::min(code.find('.'), code.find('@')));
    std::string out = AsciiLowered(code);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

}  // namespace

const Catalog& EnglishCatalog() { return *Catalogs().front(); }

const Catalog* CatalogForCode(std::string_view code) {
    const std::string wanted = Normalised(code);
    if (wanted == "c" || wanted == "posix") return &EnglishCatalog();
    if (wanted.empty()) return nullptr;
    for (const Catalog* catalog : Catalogs()) {
        if (Normalised(catalog->code) == wanted) return catalog;
    }
    // Only a catalog without a region can stand for its language's regions, so a
    // pseudo-language ("en-XA") is never taken for another region's English.
    const std::string language = wanted.substr(0, wanted.find('-'));
    for (const Catalog* catalog : Catalogs()) {
        if (Normalised(catalog->code) == language) return catalog;
    }
    return nullptr;
}

const Catalog& PreferredCatalog(std::span<const std::string> preferences) {
    for (const std::string& preference : preferences) {
        if (const Catalog* catalog = CatalogForCode(preference)) return *catalog;
    }
    return EnglishCatalog();
}

const Catalog& SystemCatalog() { return PreferredCatalog(PreferredLanguages()); }

std::string CatalogCodes() {
    std::string codes;
    for (const Catalog* catalog : Catalogs()) {
        if (!codes.empty()) codes += ", ";
        codes += catalog->code;
    }
    return codes;
}
