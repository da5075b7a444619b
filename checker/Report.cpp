/*
 * Derives figures from a finished Report: whether each remark warns, the total of warnings, how
 * many final values the file set, which ones differ from their defaults, the problems grouped for
 * listing, and the exit status. Functions returning pointers point into the report, which must
 * outlive them.
 */
#include "checker/Report.h"

#include <cstring>

#include "src/settings/PickupSettings.h"

namespace {

bool HasWarning(const PieceVerdict& piece) {
    for (const Note& note : piece.notes) {
        if (IsWarning(note.kind)) return true;
    }
    return false;
}

// A file that is no text at all is said first: nothing after it makes sense without it.
bool SaidFirst(const Note& note) { return note.kind == Finding::NotText; }

bool DiffersFromDefault(const FinalSetting& setting, const PickupSetting& model) {
    // Bit patterns are compared, not float values, so a NaN equal to a NaN default counts as the
    // same, while 0.0 against a -0.0 default differs.
    const bool sameValue = std::memcmp(&setting.value, &model.defaultValue, sizeof(float)) == 0;
    return !sameValue || (setting.color && setting.channels != model.defaultChannels);
}

}  // namespace

bool IsWarning(const Remark& remark) {
    switch (remark.kind) {
        case RemarkKind::NoGame:
        case RemarkKind::NoSupportedBuild:
        case RemarkKind::CopyFailed:
        case RemarkKind::NarrowPath:
        case RemarkKind::TooLong:
        case RemarkKind::Shadowed:
        case RemarkKind::NearName:
        case RemarkKind::FileIsFolder:
        case RemarkKind::FileNotAFile:
        case RemarkKind::FileUnreadable: return true;
        case RemarkKind::NotTheGame:
        case RemarkKind::UnsupportedBuild:
        case RemarkKind::SupportedBuild:
        case RemarkKind::Copied:
        case RemarkKind::CopiedUnread:
        case RemarkKind::NoneFound:
        case RemarkKind::ChosenUnread:
        case RemarkKind::Chosen:
        case RemarkKind::FileMissing:
        case RemarkKind::NoFileRead:
        case RemarkKind::Version: return false;
    }
    // This is reached only for a value outside the listed kinds, which then does not warn.
    return false;
}

std::uint64_t Warnings(const Report& report) {
    // The file's warnings were already counted note by note during the check; the remarks'
    // warnings are added to them.
    std::uint64_t warnings = report.check.warnings;
    for (const Remark& remark : report.remarks) warnings += IsWarning(remark) ? 1 : 0;
    return warnings;
}

std::size_t FromFile(const Report& report) {
    std::size_t fromFile = 0;
    // A value whose line is 0 was not set by the file.
    for (const FinalSetting& setting : report.check.finals) fromFile += setting.line != 0 ? 1 : 0;
    return fromFile;
}

std::vector<const FinalSetting*> Differing(const Report& report) {
    std::vector<const FinalSetting*> differing;
    for (std::size_t i = 0; i < report.check.finals.size(); ++i) {
        // Finals are matched to the table by position, so they must stay in the table's order.
        if (DiffersFromDefault(report.check.finals[i], PickupSettings[i])) differing.push_back(&report.check.finals[i]);
    }
    return differing;
}

ReportProblems Problems(const Report& report) {
    ReportProblems problems;
    if (!report.read) return problems;
    // Notes keep their order within each list; only NotText goes in front.
    for (const Note& note : report.check.fileNotes) (SaidFirst(note) ? problems.leading : problems.trailing).push_back(&note);
    for (const PieceVerdict& piece : report.check.pieces) {
        if (HasWarning(piece)) problems.pieces.push_back(&piece);
    }
    return problems;
}

ExitStatus ReportStatus(const Report& report) {
    // An unread file decides the status even when remarks warn.
    if (!report.read) return ExitStatus::NoSettingsFile;
    return Warnings(report) > 0 ? ExitStatus::Warnings : ExitStatus::NothingWrong;
}
