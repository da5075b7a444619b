// The comment lines at the head of a preset's file that the tools read back: the one that
// names the preset, and its key number. Every reader that does not look for them, the plug-in
// and older checkers among them, takes them for the comments they are. Text alone here; the
// files are Presets'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The header's first line: "# Glimmerward preset: NAME".
inline constexpr std::string_view NameLineStart = "# Glimmerward preset: ";

// A preset's key number, 1 to 9, on a line of its own right after the name: "# key number: 3".
// The numbers belong to one presets folder: no share text carries one.
inline constexpr int FirstKeyNumber = 1;
inline constexpr int LastKeyNumber = 9;
inline constexpr std::string_view KeyNumberStart = "# key number: ";

constexpr bool IsKeyNumber(int number) { return number >= FirstKeyNumber && number <= LastKeyNumber; }

// "# key number: N", without its line end.
std::string KeyNumberLine(int number);

// The number that a text's header carries: the first line among the comment and blank lines it
// starts with that begins with KeyNumberStart (blanks before it aside) decides, and gives a
// number only when one digit from 1 to 9 follows, with nothing after it but blanks.
std::optional<int> KeyNumberOf(std::string_view text);

// `text` with `number` as its key number, or with none: every key line of its header removed,
// and the new one put where the first of them was, else right after the line that names the
// preset when the text starts with one, else before everything. Every other byte stays, and
// the new line ends as the text's first line does. A byte-order mark stays the first bytes.
std::string WithKeyNumber(std::string_view text, std::optional<int> number);
