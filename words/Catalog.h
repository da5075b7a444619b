// A catalog of the words the tools show, in one language: every message by its id, with the
// language's own plural rule. The build makes one from each PO file in words/catalogs; the
// sources are generated, this is their shape.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "words/Messages.h"

enum class TextDirection : std::uint8_t { LeftToRight, RightToLeft };

// Where a message's forms lie among the catalog's forms; no forms: not in this catalog.
struct CatalogMessage {
    std::uint32_t first;
    std::uint8_t forms;
};

struct Catalog {
    std::string_view code;  // "en", "pt-BR", "en-XA"
    std::string_view name;  // the language's name in itself
    TextDirection direction;
    unsigned plurals;        // how many forms a counted message has
    // The form for a count, from the catalog's Plural-Forms header as it stands.
    unsigned long (*plural)(unsigned long n);
    std::span<const CatalogMessage> messages;  // by Msg
    std::span<const std::string_view> forms;
};

// Every catalog the tools carry, English first.
std::span<const Catalog* const> Catalogs();
