/*
 * Builds the JSON that the settings page's script receives. PageState starts from a copy of the
 * folder report in PageFile, has the checker read the settings file into it, and StateJson turns
 * the result into remarks, problems, notes on the file as a whole, and one entry per setting.
 * After a write, the second PageState passes CheckSettingsInto the writer's bytes when the writer
 * read the file, and no bytes otherwise. It reads the file anew only when the writer did not read
 * it. UnchangedState carries only the version.
 */
#include "page/PageState.h"

#include <optional>
#include <string_view>

#include "checker/SettingsRead.h"
#include "basis/Text.h"
#include "edit/FileReplace.h"
#include "edit/SettingsEdit.h"
#include "edit/SettingsWriter.h"
#include "basis/ValueText.h"
#include "src/settings/PickupSettings.h"
#include "words/ReportWords.h"
#include "words/SettingWords.h"

using nlohmann::json;

namespace {

json SettingJson(const Words& words, std::size_t index, const FinalSetting& final) {
    // The one index picks both the setting's table entry and its description, so this holds only
    // while finals list the settings in PickupSettings' order.
    const PickupSetting& setting = PickupSettings[index];
    // English until the page is told the player's language.
    json entry = {{"key", final.key},
                  {"group", GroupName(setting.group)},
                  {"description", SettingDescription(words, index)},
                  {"kind", final.color ? "color" : "float"}};
    // A colour entry's value and default alike as its five fields in one text, as the writer
    // writes them and the page's fields show them.
    if (final.color) {
        entry["value"] = ColorValueText({final.channels, final.value});
        entry["default"] = ColorValueText({setting.defaultChannels, setting.defaultValue});
    } else {
        entry["value"] = NumberText(final.value, SettingKind::Float);
        entry["default"] = NumberText(setting.defaultValue, SettingKind::Float);
    }
    // What an arrow key adds in the setting's number field: a colour entry's number's step.
    entry["step"] = NumberText(setting.step, SettingKind::Float);
    // Sent as the checker found them, in the same terms as each problem's line and piece.
    entry["line"] = final.line;
    entry["piece"] = final.piece;
    return entry;
}

json ProblemJson(const Words& words, const PieceVerdict& piece) {
    json warnings = json::array();
    // Only warnings are sent; notes of any other kind are dropped here.
    for (const Note& note : piece.notes) {
        if (IsWarning(note.kind)) warnings.push_back(NoteText(words, note));
    }
    // A piece that stands for more repetitions than it lists gets one extra line that sums them
    // up.
    if (piece.summarisedMore > 0) warnings.push_back(SummaryText(words, piece));
    return {{"line", piece.line},  {"piece", piece.piece}, {"where", LineAndPieceText(words, piece.line, piece.piece)},
            {"shown", piece.shown}, {"key", piece.key},     {"warnings", std::move(warnings)}};
}

// The writer keeps the backup beside the file that a linked settings file leads to.
std::filesystem::path BackupPath(const std::filesystem::path& path) {
    // What LinkTarget puts in circle is not used. An empty target falls back to the path as given.
    FileProblem circle;
    std::filesystem::path backup = LinkTarget(path, circle);
    if (backup.empty()) backup = path;
    // Appends to the whole name, so settings.ini becomes settings.ini.bak rather than
    // settings.bak.
    return backup += ".bak";
}

}  // namespace

std::string CurrentVersion(const std::filesystem::path& path) {
    const FileRead file = ReadWholeFile(path, LargestSettingsFile);
    // A missing file and one that read with a problem both give the same empty version.
    return file.exists && !file.problem ? SettingsVersion(file.bytes) : std::string();
}

namespace {

json StateJson(const Words& words, const PageFile& file, const Report& report, const std::string& version) {
    json remarks = json::array();
    for (const Remark& remark : report.remarks) {
        remarks.push_back({{"warning", IsWarning(remark)}, {"text", RemarkText(words, remark)}});
    }
    // Notes that come before all pieces and notes that come after them both go to fileProblems,
    // with the leading ones first.
    const ReportProblems listed = Problems(report);
    json problems = json::array();
    for (const PieceVerdict* piece : listed.pieces) problems.push_back(ProblemJson(words, *piece));
    json fileProblems = json::array();
    for (const Note* note : listed.leading) fileProblems.push_back(NoteText(words, *note));
    for (const Note* note : listed.trailing) fileProblems.push_back(NoteText(words, *note));
    json settings = json::array();
    for (std::size_t i = 0; i < report.check.finals.size(); ++i) settings.push_back(SettingJson(words, i, report.check.finals[i]));

    // groups is always the full list of group names, whatever the report holds.
    return {{"version", version},
            {"file", PathText(file.path)},
            {"backup", PathText(BackupPath(file.path))},
            {"subject", SubjectText(words, report.subject)},
            {"remarks", std::move(remarks)},
            {"problems", std::move(problems)},
            {"fileProblems", std::move(fileProblems)},
            {"fromFile", FromFileText(words, report)},
            {"closing", ClosingText(words, report)},
            {"groups", SettingGroupNames},
            {"settings", std::move(settings)}};
}

}  // namespace

json PageState(const Words& words, const PageFile& file) {
    // A fresh copy each call, so the file's findings never build up on file.folder itself.
    Report report = file.folder;
    const std::string version = ReadSettingsInto(report, file.path);
    return StateJson(words, file, report, version);
}

json PageState(const Words& words, const PageFile& file, const WriteOutcome& written) {
    // The writer never read the file, so the file is read here in full, as for a first showing.
    if (written.seen == FileSeen::NotRead) return PageState(words, file);
    Report report = file.folder;
    const auto bytes = written.seen == FileSeen::Read ? std::optional<std::string_view>(written.bytes) : std::nullopt;
    const std::string version = CheckSettingsInto(report, file.path, bytes);
    return StateJson(words, file, report, version);
}

json UnchangedState(const std::string& version) { return {{"version", version}, {"unchanged", true}}; }
