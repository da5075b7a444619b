// The game folder as the plug-in sees it: where it finds the settings file, and the game's
// executables. Paths are found by their real names (on Windows through the wide calls), and
// then judged as the plug-in's narrow path forms them. Natively, file and folder names match
// without regard to case, as they do for a game under Wine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "checker/SettingsRead.h"
#include "files/FileSystem.h"


enum class PathKind { Missing, File, Folder };

PathKind KindOf(const std::filesystem::path& path);

// The existing path that `folder` + `subfolder` + `name` names, matched as the plug-in's file
// system would ("plugins/Glimmerward.ini" finds "Plugins/glimmerward.INI" natively); empty if none.
std::filesystem::path FindPath(const std::filesystem::path& folder, std::string_view subfolder, std::string_view name);

struct SettingsSearch {
    std::vector<std::filesystem::path> found;  // every candidate that exists, in the plug-in's order
    std::filesystem::path chosen;  // the player's file: the first found, else the last candidate
    bool tooLong = false;          // no candidate's narrow form fits the plug-in's 260 bytes
    NarrowPath narrow;             // the game folder's path as the plug-in's narrow calls hold it
    // What the plug-in reads: `chosen`, where the folder's path holds and fits; else the file of
    // the look-alike folder the narrow calls name, when there is one; empty when it reads none.
    std::filesystem::path pluginReads;
};

SettingsSearch SearchSettingsFile(const std::filesystem::path& gameFolder);

// Whether a file's name looks like the settings file's saved under another name, as an editor
// or a hidden extension leaves it: "Glimmerward.ini.txt", "Glimmerward .ini",
// "Glimmerward.ini.ini", "Glimmerward.txt". The settings file's own name in any case, the
// release's file and backups ("Glimmerward.ini.bak") are not.
bool IsNearSettingsFileName(std::string_view name);

// The files in the plug-in's three folders whose names are near the settings file's.
std::vector<std::filesystem::path> NearSettingsFiles(const std::filesystem::path& gameFolder);

// The first "Glimmerward-defaults.ini" in the plug-in's folders, or empty.
std::filesystem::path FindReleaseSettingsFile(const std::filesystem::path& gameFolder);

// The file that a change of the settings in a game folder goes to, and the release's file to
// make it from when there is none yet: where the first-run copy goes. `path` is empty when
// none can be made (no game in the folder, no release file, a path too long for the plug-in).
struct FileToChange {
    std::filesystem::path path;
    std::filesystem::path defaults;  // empty when the file exists
};
FileToChange SettingsFileToChange(const std::filesystem::path& folder, bool hasGame);

// Copies `from` to `to`, which must not exist yet: an existing file is never replaced.
// None on success, else what went wrong.
CopyFailure CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The .exe files directly in `folder`, by name, this checker excluded.
std::vector<std::filesystem::path> ExecutablesIn(const std::filesystem::path& folder);

std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// The folder the running checker's file lies in.
std::filesystem::path CheckerFolder();

// The folder's last name, and its parent.
std::filesystem::path FolderName(const std::filesystem::path& folder);
std::filesystem::path ParentFolder(const std::filesystem::path& folder);
