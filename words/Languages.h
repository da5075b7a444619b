// Which catalog speaks to the player: the one asked for by its code, or the first of the
// player's preferred languages that the tools carry, else English.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "words/Catalog.h"

const Catalog& EnglishCatalog();

// The catalog for a language code as players and systems write it: "pt-BR", "pt_BR" and
// "PT-br" alike, with an encoding or modifier after it ("de_DE.UTF-8@euro") left aside; "C"
// and "POSIX" mean English. A code the tools carry only without its region ("de-AT") gives
// that language; a pseudo-language is given only by its whole code. None when no catalog fits.
const Catalog* CatalogForCode(std::string_view code);

// The first of `preferences`, most preferred first, for which there is a catalog; English
// when there is none.
const Catalog& PreferredCatalog(std::span<const std::string> preferences);

// The catalog of the player's own languages, as the system tells them (PreferredLanguages).
const Catalog& SystemCatalog();

// The codes of every catalog, English first: "en, en-XA, ar-XB".
std::string CatalogCodes();
