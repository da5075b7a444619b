// The command line's words in English: each option's help text, the usage's headings and the
// refusals, whole sentences keyed as the option table names them, with named placeholders such
// as {option}. The one place that holds them, until catalogs take their place.
#pragma once

#include <string_view>

// The sentence under `key`; empty when there is none.
std::string_view OptionWords(std::string_view key);
