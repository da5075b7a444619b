// The tools' one door to the system's files, folders, console and command line. Everything
// above it is portable: a path is a std::filesystem::path (on Windows built from wide text, so
// that a folder named in any alphabet stays itself), and text for the player is UTF-8. Each
// system's calls live in a source of their own beside this header.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A path from UTF-8 text (on Windows) or from the system's own bytes (natively, where a file
// name need not be UTF-8). The command line's arguments and the page's JSON give such text.
std::filesystem::path PathFromText(std::string_view text);

// A path as UTF-8 text for the player. Natively, bytes of a name that are no UTF-8 are shown as
// \xNN, never dropped; on Windows a lone surrogate is shown as \uDXXX.
std::string PathText(const std::filesystem::path& path);

// The program's arguments after its own name: on Windows read from the wide command line as
// UTF-8; natively as the system gives them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The running program's own file.
std::filesystem::path OwnExecutable();

// Writes UTF-8 `text` to `stream` (stdout or stderr) so that every character shows: through the
// console's wide output when the stream is a console window, else as UTF-8 bytes.
void WriteText(std::FILE* stream, std::string_view text);

// Standard input as bytes, with no line ends or Ctrl-Z turned into anything else.
void ReadInputAsBytes();

// Whether this process is the only one on its console window (started by a double click).
bool OwnsConsole();

// Whether `path` exists, as a file or a folder, as the plug-in's existence test sees it.
bool PathExists(const std::filesystem::path& path);

// What the plug-in's narrow path makes of `path`: it takes the executable's path through the
// system's ANSI code page and forms each settings path in a 260-byte buffer.
struct NarrowPath {
    unsigned codePage = 0;       // the ANSI code page judged by
    bool held = true;            // converted to the code page and back, it comes out unchanged
    std::vector<std::string> lost;  // the letters that do not come back unchanged, each once, in order
    std::size_t bytes = 0;       // the length of its narrow form, in bytes
    // The path the narrow calls name instead, where the code page swaps letters for look-alikes
    // (Windows); none when they give "?" (never a file's name) or it cannot be told.
    std::optional<std::filesystem::path> seenAs;
};
NarrowPath PluginNarrowPath(const std::filesystem::path& path);
