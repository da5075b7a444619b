// The modifiers held with the system-wide keys, and the text of `--key-modifiers` that
// chooses them: "ctrl", "alt", "shift" and "win" joined by "+", in any case, each once.
#pragma once

#include <string>
#include <string_view>

struct KeyModifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool win = false;

    friend constexpr bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

// Ctrl+Shift: not Ctrl+Alt, which is AltGr on many European keyboards.
inline constexpr KeyModifiers DefaultKeyModifiers{.ctrl = true, .shift = true};

enum class ModifiersProblem {
    None,
    Empty,        // no modifier at all
    MissingWord,  // a "+" with no word on one side
    UnknownWord,  // a word that names no modifier
    Repeated,     // a modifier named twice
};

struct ModifiersRead {
    KeyModifiers modifiers;  // when the problem is None
    ModifiersProblem problem = ModifiersProblem::None;
    std::string word;        // the unknown or repeated word, as given
};

// The modifiers that `text` names. Spaces around a word are allowed.
ModifiersRead ReadKeyModifiers(std::string_view text);
