// The page's language: what the browser asks for, what the page's menu chooses, and how the
// page's state names them. The server decides which one a request is answered in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "words/Catalog.h"

// The languages of an Accept-Language header, most preferred first (by their q-values, the
// header's order among equals); those of q=0, "*" and broken entries left out.
std::vector<std::string> AcceptedLanguages(std::string_view header);

// {"language": {"code", "name", "dir"}, "languages": [{"code", "name", "dir"}...]}: `shown` and
// every catalog the tools carry, English first.
nlohmann::json LanguageJson(const Catalog& shown);

// The catalog a POST /api/language body {"code": CODE} chooses, by its whole code; none for
// a body that names no catalog.
const Catalog* ChosenLanguage(std::string_view body);
