// Files the checker carries in itself, put in at build time by cmake/Embed.cmake.
#pragma once

#include <span>
#include <string_view>

// A carried file: its path relative to the folder it came from, and its bytes.
struct EmbeddedFile {
    std::string_view path;
    std::string_view bytes;
};

// The settings page's files, by their paths under page/: index.html, page.css and the scripts.
std::span<const EmbeddedFile> SettingsPageFiles();
