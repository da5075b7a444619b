/*
 * Turns a game folder into the remarks a report shows before the settings file is read: which
 * executables are a supported build, a first-run copy of the release file, and which settings file
 * the plug-in reads. Each step that needs the search runs SearchSettingsFile afresh, so a copy
 * made by MakeFirstRunCopy is seen by a DescribeSearch called after it. NarrowPathProblem serves
 * both the report and the note that follows a change.
 */
#include "program/GameFolderReport.h"

#include <vector>

#include "checker/ExecutableBuild.h"
#include "program/GameFolder.h"
#include "words/ReportWords.h"
#include "src/settings/SettingsLocation.h"

// True whenever the folder holds any .exe, even when none of them is a supported build; false,
// with a NoGame remark, only when it holds none.
bool DescribeBuilds(const std::filesystem::path& folder, Report& report) {
    const auto executables = ExecutablesIn(folder);
    if (executables.empty()) {
        report.remarks.push_back({.kind = RemarkKind::NoGame, .path = folder});
        return false;
    }
    // Remarks on executables that are not a supported build are held here and added after
    // NoSupportedBuild only when no executable is supported; otherwise they are dropped.
    std::vector<Remark> others;
    bool supported = false;
    for (const std::filesystem::path& executable : executables) {
        const ExecutableBuild build = ProbeExecutable(executable);
        if (!build.readable) {
            others.push_back({.kind = RemarkKind::NotTheGame, .path = executable, .problem = build.problem});
        } else if (build.version == Host::UnknownVersion) {
            others.push_back({.kind = RemarkKind::UnsupportedBuild, .path = executable});
        } else {
            supported = true;
            report.remarks.push_back({.kind = RemarkKind::SupportedBuild, .path = executable, .build = build.version});
        }
    }
    if (!supported) {
        report.remarks.push_back({.kind = RemarkKind::NoSupportedBuild, .path = folder});
        report.remarks.insert(report.remarks.end(), others.begin(), others.end());
    }
    return true;
}

void MakeFirstRunCopy(const std::filesystem::path& folder, bool hasGame, Report& report) {
    const SettingsSearch search = SearchSettingsFile(folder);
    // Copies only into a folder with a game where no candidate exists at all.
    if (!hasGame || !search.found.empty()) return;
    const std::filesystem::path release = FindReleaseSettingsFile(folder);
    if (release.empty()) return;
    // The copy goes beside the release file, in whichever of the plug-in's folders that file was
    // found.
    const std::filesystem::path target = release.parent_path() / PathFromText(SettingsFileName);
    if (const CopyFailure failed = CopyToNewFile(release, target); failed != CopyFailure::None) {
        report.remarks.push_back({.kind = RemarkKind::CopyFailed, .path = release, .other = target, .copy = failed});
        return;
    }
    // Where the folder's path does not reach the plug-in whole, the copy is no file it reads.
    report.remarks.push_back({.kind = search.narrow.held ? RemarkKind::Copied : RemarkKind::CopiedUnread, .path = release, .other = target});
}

std::filesystem::path DescribeSearch(const std::filesystem::path& folder, Report& report) {
    const SettingsSearch search = SearchSettingsFile(folder);
    // The one problem that makes every other line moot comes first.
    if (std::optional<Remark> unread = NarrowPathProblem(folder, search)) report.remarks.insert(report.remarks.begin(), *unread);
    // When no candidate fits, the plug-in reads nothing, so no chosen or shadowed file is named.
    if (search.tooLong) {
        report.remarks.push_back({.kind = RemarkKind::TooLong, .path = folder});
        return {};
    }
    if (search.found.empty()) {
        report.remarks.push_back({.kind = RemarkKind::NoneFound});
    } else if (!search.narrow.held) {
        report.remarks.push_back({.kind = RemarkKind::ChosenUnread, .path = search.chosen});
    } else {
        report.remarks.push_back({.kind = RemarkKind::Chosen, .path = search.chosen});
        // found[0] is the chosen file, so the rest are shadowed by it: three found give two
        // Shadowed remarks.
        for (std::size_t i = 1; i < search.found.size(); ++i) {
            report.remarks.push_back({.kind = RemarkKind::Shadowed, .path = search.found[i], .other = search.chosen});
        }
    }
    for (const std::filesystem::path& similar : NearSettingsFiles(folder)) report.remarks.push_back({.kind = RemarkKind::NearName, .path = similar});
    // Not always `chosen`: with a narrow path that loses letters it is the look-alike folder's
    // file, or empty.
    return search.pluginReads;
}

std::optional<Remark> NarrowPathProblem(const std::filesystem::path& folder, const SettingsSearch& search) {
    const NarrowPath& narrow = search.narrow;
    if (narrow.held) return std::nullopt;
    return Remark{.kind = RemarkKind::NarrowPath,
                  .path = folder,
                  .other = search.pluginReads,
                  .letters = narrow.lost,
                  .codePage = narrow.codePage};
}

std::string PluginPassesOver(const Words& words, const std::filesystem::path& folder) {
    const std::optional<Remark> unread = NarrowPathProblem(folder, SearchSettingsFile(folder));
    return unread ? words(Msg::ReportNote, {{"note", RemarkText(words, *unread)}}) : std::string();
}
