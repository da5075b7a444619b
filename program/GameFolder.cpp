/*
 * Finds the game's settings file and the paths around it. MatchIn and FindPath look up names
 * exactly, then without regard to case where the system does not already ignore it.
 * SearchSettingsFile tries each folder of SettingsFolders in order. It records which files exist,
 * which one the checker uses, and which one the plug-in reads given its fixed buffer for narrow
 * paths. NearSettingsFiles finds files with nearly the right name. SettingsFileToChange decides
 * which file an edit writes, possibly a new one copied from the release file by CopyToNewFile.
 */
#include "program/GameFolder.h"

#include <algorithm>
#include <system_error>

#include "basis/FileRead.h"
#include "basis/Text.h"
#include "edit/FileReplace.h"
#include "src/settings/NumberScan.h"
#include "src/settings/SettingsLocation.h"

namespace fs = std::filesystem;

namespace {

// Builds the path with the names' exact case and checks nothing, since it is used only to measure
// the narrow path.
fs::path Joined(const fs::path& folder, std::string_view subfolder, std::string_view name) {
    const fs::path within = subfolder.empty() ? folder : folder / PathFromText(subfolder);
    return within / PathFromText(name);
}

std::vector<fs::path> EntriesIn(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // An unreadable folder, or an error partway through, yields the entries read so far. Sorting
    // makes the match without case choose the same entry each run.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The entry of `folder` named `name`: the exact name first, else the first that differs only
// in case, as a game under Wine finds it. Windows itself matches without regard to case.
fs::path MatchIn(const fs::path& folder, std::string_view name) {
    const fs::path exact = folder / PathFromText(name);
    if (PathExists(exact)) return exact;
    // Where the separator is a backslash, the exact lookup has already matched without regard to
    // case, so a miss is final.
    if (fs::path::preferred_separator == '\\') return {};
    for (const fs::path& entry : EntriesIn(folder)) {
        // Example: looking for "glimmerward.ini" with only "Glimmerward.INI" present returns that
        // entry.
        if (EqualsIgnoringCase(PathText(entry.filename()), name)) return entry;
    }
    return {};
}

}  // namespace

PathKind KindOf(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Any error counts as missing. fs::status follows links, so a link to nothing is Missing.
    if (error || !fs::exists(status)) return PathKind::Missing;
    return fs::is_directory(status) ? PathKind::Folder : PathKind::File;
}

fs::path FindPath(const fs::path& folder, std::string_view subfolder, std::string_view name) {
    fs::path within = folder;
    if (!subfolder.empty()) {
        // The subfolder is matched without regard to case as well; an empty one means the folder
        // itself.
        within = MatchIn(folder, subfolder);
        if (within.empty()) return {};
    }
    return MatchIn(within, name);
}

SettingsSearch SearchSettingsFile(const fs::path& gameFolder) {
    SettingsSearch search;
    search.narrow = PluginNarrowPath(gameFolder);
    std::size_t fitting = 0;
    for (const std::string_view subfolder : SettingsFolders) {
        const NarrowPath narrow = PluginNarrowPath(Joined(gameFolder, subfolder, SettingsFileName));
        // The plug-in passes over a path whose narrow form does not fit its buffer.
        if (narrow.bytes >= SettingsPathSize) continue;
        ++fitting;
        const fs::path found = FindPath(gameFolder, subfolder, SettingsFileName);
        if (!found.empty()) search.found.push_back(found);
        // Once the plug-in's file is known, later folders are only added to `found`.
        if (!search.pluginReads.empty()) continue;
        if (narrow.held && !found.empty()) search.pluginReads = found;
        // Where the narrow calls swap letters for look-alikes, the plug-in tests another folder.
        if (!narrow.held && narrow.seenAs && PathExists(*narrow.seenAs)) search.pluginReads = *narrow.seenAs;
    }
    search.tooLong = fitting == 0;
    // The chosen file is the first found in SettingsFolders' order. With none, it is the file's
    // name in the game folder, which need not exist.
    search.chosen = search.found.empty() ? gameFolder / PathFromText(SettingsFileName) : search.found.front();
    // No file anywhere: it reads the last candidate all the same, and finds nothing there.
    if (search.pluginReads.empty() && search.narrow.held && !search.tooLong) search.pluginReads = search.chosen;
    return search;
}

bool IsNearSettingsFileName(std::string_view name) {
    // Examples: "glimmerward .ini" and "GLIMMERWARD.TXT" are near. "Glimmerward.INI" is not,
    // because it has no blanks and is taken as the file itself.
    std::string bare;  // lower case, without blanks
    for (const char c : name) {
        if (c != ' ' && c != '\t') bare += AsciiLower(c);
    }
    const std::string settings = AsciiLowered(SettingsFileName);  // "glimmerward.ini"
    const std::string stem = settings.substr(0, settings.rfind('.'));
    if (bare == settings) return bare.size() != name.size();  // blanks in the name; else it is the file itself
    for (const std::string_view extension : {".txt", ".ini", ".text"}) {
        if (bare == settings + std::string(extension) || bare == stem + std::string(extension)) return true;
    }
    return bare == stem;
}

std::vector<fs::path> NearSettingsFiles(const fs::path& gameFolder) {
    std::vector<fs::path> similar;
    for (const std::string_view subfolder : SettingsFolders) {
        // Subfolders are found without regard to case. The exact file name never counts as near,
        // so the settings file itself is not listed.
        const fs::path folder = subfolder.empty() ? gameFolder : FindPath(gameFolder, "", subfolder);
        if (folder.empty() || KindOf(folder) != PathKind::Folder) continue;
        for (const fs::path& entry : EntriesIn(folder)) {
            if (IsNearSettingsFileName(PathText(entry.filename())) && KindOf(entry) == PathKind::File) {
                similar.push_back(entry);
            }
        }
    }
    return similar;
}

fs::path FindReleaseSettingsFile(const fs::path& gameFolder) {
    for (const std::string_view subfolder : SettingsFolders) {
        // The first release file in SettingsFolders' order wins; a folder under that name is
        // passed over.
        const fs::path found = FindPath(gameFolder, subfolder, ReleaseSettingsFileName);
        if (!found.empty() && KindOf(found) == PathKind::File) return found;
    }
    return {};
}

FileToChange SettingsFileToChange(const fs::path& folder, bool hasGame) {
    const SettingsSearch search = SearchSettingsFile(folder);
    // An existing file is changed in place, with nothing to copy.
    if (!search.found.empty()) return {search.chosen, {}};
    if (search.tooLong || !hasGame) return {};
    const fs::path release = FindReleaseSettingsFile(folder);
    if (release.empty()) return {};
    // The new file goes beside the release file, and the release file is given as its source.
    return {release.parent_path() / PathFromText(SettingsFileName), release};
}

CopyFailure CopyToNewFile(const fs::path& from, const fs::path& to) {
    // Read as the writer reads: a pipe or a device planted under the release file's name is refused, not waited on.
    const FileRead release = ReadWholeFile(from, LargestSettingsFile);
    // A file that is missing or that ReadWholeFile could not read is reported as CannotRead before
    // any file is created.
    if (!release.exists || release.problem) return CopyFailure::CannotRead;
    // Made by a run as root in a player's folder, it is the player's.
    switch (CreateNewFile(to, release.bytes, NewFileTraits(AbsolutePath(to).parent_path()))) {
        case NewFile::Made: return CopyFailure::None;
        case NewFile::NotMade: return CopyFailure::CannotCreate;
        case NewFile::NotWritten: break;
    }
    return CopyFailure::NotWritten;
}

std::vector<fs::path> ExecutablesIn(const fs::path& folder) {
    std::vector<fs::path> executables;
    for (const fs::path& entry : EntriesIn(folder)) {
        const std::string name = PathText(entry.filename());
        // The size check keeps substr in range. The ".exe" ending is compared without regard to
        // case.
        if (name.size() < 4 || !EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".exe")) continue;
        if (EqualsIgnoringCase(name, "glimmerward-check.exe")) continue;
        if (KindOf(entry) == PathKind::File) executables.push_back(entry);
    }
    return executables;
}

fs::path AbsolutePath(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // On error the path is returned as given, without normalizing.
    return error ? path : absolute.lexically_normal();
}

fs::path CheckerFolder() { return ParentFolder(OwnExecutable()); }

fs::path FolderName(const fs::path& folder) {
    fs::path path(folder);
    // A trailing separator leaves no filename, so it is dropped first. "/games/glimmer/" gives
    // "glimmer" here and "/games" in ParentFolder.
    if (!path.has_filename()) path = path.parent_path();
    return path.filename();
}

fs::path ParentFolder(const fs::path& folder) {
    fs::path path(folder);
    if (!path.has_filename()) path = path.parent_path();
    return path.parent_path();
}
