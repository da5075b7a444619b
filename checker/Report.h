// The checker's report as data: what it found out about the game folder and the settings
// file. The words layer makes the text for the console and the web page from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "basis/ExitStatus.h"
#include "checker/ExecutableBuild.h"
#include "checker/SettingsCheck.h"

// What the checker tells of the game folder and the file search before the file's verdicts.
enum class RemarkKind : std::uint8_t {
    NoGame,            // `path`: the folder, which holds no executable
    NotTheGame,        // `path`: an executable that cannot be read as one; `problem` says why
    UnsupportedBuild,  // `path`: an executable of no build the plug-in knows
    SupportedBuild,    // `path`: an executable of build `build`
    NoSupportedBuild,  // `path`: the folder
    CopyFailed,        // the first-run copy of `path` to `other` failed as `copy` says
    Copied,            // `path` copied to `other`, the file the plug-in reads
    CopiedUnread,      // the same, to a file the plug-in does not read in this folder
    NarrowPath,        // `path`: the folder whose narrow path loses `letters` in `codePage`;
                       // `other`: the look-alike folder's file the plug-in reads instead, if any
    TooLong,           // `path`: the folder, too long for the plug-in
    NoneFound,         // no settings file in the plug-in's folders
    ChosenUnread,      // `path`: the folder's settings file, which the plug-in does not read
    Chosen,            // `path`: the settings file the plug-in reads
    Shadowed,          // `path`: a settings file never read, as `other` comes first
    NearName,          // `path`: a file saved under a name near the settings file's
    FileMissing,       // `path`: the settings file, which does not exist
    FileIsFolder,      // `path`: a folder in the settings file's place
    FileNotAFile,      // `path`: a device or pipe there
    FileUnreadable,    // `path`: the settings file, which cannot be read
    NoFileRead,        // so every default is written
    Version,           // `version`: the version of the settings file read
};

// Why the first-run copy was not made.
enum class CopyFailure : std::uint8_t { None, CannotRead, CannotCreate, NotWritten };

struct Remark {
    RemarkKind kind = {};
    std::filesystem::path path = {};
    std::filesystem::path other = {};
    HostVersion build = Host::UnknownVersion;
    ExecutableProblem problem = ExecutableProblem::None;
    CopyFailure copy = CopyFailure::None;
    std::vector<std::string> letters = {};
    unsigned codePage = 0;
    std::string version = {};
};

// Whether a remark warns; the others only tell.
bool IsWarning(const Remark& remark);

// What the report is about: a game folder, or a settings file given by itself.
struct ReportSubject {
    enum Kind : std::uint8_t { GameFolder, SettingsFile } kind = SettingsFile;
    std::filesystem::path path;
};

struct Report {
    ReportSubject subject;
    std::vector<Remark> remarks;   // the game's build, then the file search and the first-run copy
    bool read = false;             // whether a settings file was read
    SettingsCheck check;           // its verdicts; only the final values when none was read
};

enum class ReportDetail {
    Summary,  // fits a console window
    All,      // also every line's verdict and the values of all 59 settings
};

// Nothing wrong, warnings, or no settings file read.
ExitStatus ReportStatus(const Report& report);

// The summary's parts, which every form of the report shows in the same words.
// The problems in the order they are listed: notes on the file that must come first (it is no
// text at all), the pieces with a warning, then the other notes on the file as a whole.
struct ReportProblems {
    std::vector<const Note*> leading;
    std::vector<const PieceVerdict*> pieces;
    std::vector<const Note*> trailing;
};
ReportProblems Problems(const Report& report);

// Every warning: the file's and the remarks'.
std::uint64_t Warnings(const Report& report);

// How many of the final values the file sets.
std::size_t FromFile(const Report& report);

// The final values that differ from their defaults, in the table's order.
std::vector<const FinalSetting*> Differing(const Report& report);
