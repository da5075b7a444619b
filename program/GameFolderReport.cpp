#include "program/GameFolderReport.h"

#include <vector>

#include "basis/Text.h"
#include "checker/ExecutableBuild.h"
#include "program/GameFolder.h"
#include "src/settings/SettingsLocation.h"

bool DescribeBuilds(const std::filesystem::path& folder, Report& report) {
    const auto executables = ExecutablesIn(folder);
    if (executables.empty()) {
        report.remarks.push_back({true, "there is no game here: " + PathText(folder) + " holds no .exe file. Put " +
                                            "glimmerward-check.exe beside the game's executable and start it there"});
        return false;
    }
    std::vector<Remark> others;
    bool supported = false;
    for (const std::filesystem::path& executable : executables) {
        const ExecutableBuild build = ProbeExecutable(executable);
        if (!build.readable) {
            others.push_back({false, PathText(executable) + ": not the game (" + build.problem + ")"});
        } else if (build.version == Host::UnknownVersion) {
            others.push_back({false, PathText(executable) + ": not a build of the game that the plug-in supports"});
        } else {
            supported = true;
            report.remarks.push_back({false, PathText(executable) + ": build " + std::to_string(build.version) +
                                                 " of the game, which the plug-in supports"});
        }
    }
    if (!supported) {
        report.remarks.push_back({true, "no supported build of the game is in " + PathText(folder) +
                                            ": loaded into any other program, the plug-in changes nothing. The "
                                            "plug-in supports builds 100, 110 and 120"});
        report.remarks.insert(report.remarks.end(), others.begin(), others.end());
    }
    return true;
}

void MakeFirstRunCopy(const std::filesystem::path& folder, bool hasGame, Report& report) {
    const SettingsSearch search = SearchSettingsFile(folder);
    if (!hasGame || !search.found.empty()) return;
    const std::filesystem::path release = FindReleaseSettingsFile(folder);
    if (release.empty()) return;
    const std::filesystem::path target = release.parent_path() / PathFromText(SettingsFileName);
    if (const std::string failed = CopyToNewFile(release, target); !failed.empty()) {
        report.remarks.push_back({true, "no Glimmerward.ini yet, and the checker could not make one: " + failed +
                                            ". If the game lies in a protected folder such as Program Files, "
                                            "start the checker as administrator, or copy " + PathText(release) + " to " +
                                            PathText(target) + " yourself"});
        return;
    }
    // Where the folder's path does not reach the plug-in whole, the copy is no file it reads.
    report.remarks.push_back({false, "no Glimmerward.ini yet: copied " + PathText(release) + " to " + PathText(target) +
                                         (search.narrow.held ? ", the file the plug-in reads; edit that one"
                                                             : ", which the plug-in does not read in this folder (see above)")});
}

std::filesystem::path DescribeSearch(const std::filesystem::path& folder, Report& report) {
    const SettingsSearch search = SearchSettingsFile(folder);
    // The one problem that makes every other line moot comes first.
    if (const std::string unread = NarrowPathProblem(folder, search); !unread.empty()) {
        report.remarks.insert(report.remarks.begin(), {true, unread});
    }
    if (search.tooLong) {
        report.remarks.push_back({true, "the path of " + PathText(folder) + " is too long for the plug-in (259 "
                                        "characters at most, and letters outside A to Z may count twice): it reads no "
                                        "settings file there. Move the game to a shorter path"});
        return {};
    }
    if (search.found.empty()) {
        report.remarks.push_back({false, "the plug-in looks for Glimmerward.ini in plugins, then scripts, then the "
                                         "game folder itself, and finds none"});
    } else if (!search.narrow.held) {
        report.remarks.push_back({false, "settings file in this folder: " + PathText(search.chosen) +
                                             ", which the plug-in does not read (see above)"});
    } else {
        report.remarks.push_back({false, "settings file used by the plug-in: " + PathText(search.chosen)});
        for (std::size_t i = 1; i < search.found.size(); ++i) {
            report.remarks.push_back({true, PathText(search.found[i]) + " is never read: " + PathText(search.chosen) +
                                                " comes first and shadows it. Edit the first, or delete one"});
        }
    }
    for (const std::filesystem::path& similar : NearSettingsFiles(folder)) {
        report.remarks.push_back({true, PathText(similar) + " is probably a settings file saved under another name: the plug-in "
                                            "reads only a file named exactly " + std::string(SettingsFileName) +
                                            ". Rename it (turn on file name extensions in Explorer to see its whole name)"});
    }
    return search.pluginReads;
}

std::string NarrowPathProblem(const std::filesystem::path& folder, const SettingsSearch& search) {
    const NarrowPath& narrow = search.narrow;
    if (narrow.held) return {};
    const std::string letters = QuotedList(narrow.lost);
    const std::string language = "\"language for non-Unicode programs\" (code page " +
                                 std::to_string(narrow.codePage) + ")";
    std::string text = "the plug-in does not read the settings file in " + PathText(folder) +
                       ": Windows gives the plug-in this folder's path in its " + language + ", which has no " +
                       letters + ", so the plug-in looks in another folder. ";
    text += search.pluginReads.empty()
                ? "It finds no settings file there and writes every setting's default into the game. "
                : "It reads " + PathText(search.pluginReads) + " instead, the file of a folder whose name looks alike. ";
    return text + "Move the game to a folder whose path uses only letters that this language holds (A to Z always "
                  "do), or change that language in Windows' region settings to one that holds them";
}

std::string PluginPassesOver(const std::filesystem::path& folder) {
    const SettingsSearch search = SearchSettingsFile(folder);
    if (search.narrow.held) return {};
    return "note: " + NarrowPathProblem(folder, search);
}
