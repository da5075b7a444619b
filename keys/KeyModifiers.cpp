/*
 * Reads a "+"-joined list of modifier words into KeyModifiers flags, one piece at a time: each
 * piece between plus signs is trimmed of spaces and tabs, matched case-insensitively against the
 * four names, and its flag set. The first empty, unknown or repeated word ends the read with that
 * problem and default modifiers.
 */
#include "keys/KeyModifiers.h"

#include <array>
#include <cctype>

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameWord(std::string_view given, std::string_view name) {
    if (given.size() != name.size()) return false;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // Only `given` is lowered, because each `name` in Named is already lowercase: "CTRL"
        // matches "ctrl".
        if (std::tolower(static_cast<unsigned char>(given[i])) != name[i]) return false;
    }
    return true;
}

// The modifier a word names, or null.
bool* Named(KeyModifiers& modifiers, std::string_view word) {
    const std::array<std::pair<std::string_view, bool*>, 4> names = {{
        {"ctrl", &modifiers.ctrl},
        {"alt", &modifiers.alt},
        {"shift", &modifiers.shift},
        {"win", &modifiers.win},
    }};
    for (const auto& [name, flag] : names) {
        if (SameWord(word, name)) return flag;
    }
    return nullptr;
}

}  // namespace

ModifiersRead ReadKeyModifiers(std::string_view text) {
    // A text that is all blanks is Empty, not MissingWord, because it is tested before the loop.
    if (Trimmed(text).empty()) return {{}, ModifiersProblem::Empty, {}};
    ModifiersRead read;
    for (;;) {
        const std::size_t plus = text.find('+');
        const std::string_view word = Trimmed(text.substr(0, plus));
        // A "+" at either end or doubled gives an empty piece: "ctrl+" leaves "" after "ctrl+" is
        // removed.
        if (word.empty()) return {{}, ModifiersProblem::MissingWord, {}};
        bool* flag = Named(read.modifiers, word);
        if (!flag) return {{}, ModifiersProblem::UnknownWord, std::string(word)};
        // An already-set flag means the word came twice: "ctrl+CTRL" is Repeated, with the word
        // "CTRL" as given.
        if (*flag) return {{}, ModifiersProblem::Repeated, std::string(word)};
        *flag = true;
        if (plus == std::string_view::npos) return read;
        text.remove_prefix(plus + 1);
    }
}
