// The sentences for the player, from one catalog: each message a whole sentence whose named
// placeholders ("{file}") take the values given, so that a translation may order them as its
// grammar needs. A message the catalog lacks comes from English, that message alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "words/Catalog.h"

// A value for the placeholder "{name}": text as it stands, or a whole number.
struct Placeholder {
    Placeholder(std::string_view placeholder, std::string_view text) : name(placeholder), value(text) {}
    Placeholder(std::string_view placeholder, const std::string& text) : name(placeholder), value(text) {}
    Placeholder(std::string_view placeholder, const char* text) : name(placeholder), value(text) {}
    Placeholder(std::string_view placeholder, std::uint64_t number);
    Placeholder(std::string_view placeholder, int number)
        : Placeholder(placeholder, static_cast<std::uint64_t>(number)) {}

    std::string_view name;
    std::string value;
};

class Words {
public:
    explicit Words(const Catalog& catalog);

    const Catalog& catalog() const { return *catalog_; }

    // Message `message` with its placeholders filled.
    std::string operator()(Msg message, std::initializer_list<Placeholder> values = {}) const;
    // A counted message in the form the catalog's plural rule gives for `count`; its
    // placeholder "{count}" is the count itself.
    std::string counted(Msg message, std::uint64_t count, std::initializer_list<Placeholder> values = {}) const;

    // A whole number as the player reads it in this language.
    std::string number(std::uint64_t value) const;

private:
    const Catalog* catalog_;
};

// The English words.
const Words& EnglishWords();

// `text` with each "{name}" among `values` replaced by its value; other braces stay.
std::string FillPlaceholders(std::string_view text, std::span<const Placeholder> values);
