/*
 * Turns file and value problems into the player's sentences. A problem's kind picks a Msg, kinds
 * with no words of their own fall back to a general message, and the message's placeholders come
 * from the problem's fields. ChangeWords uses FileProblemText and ValueProblemText for the
 * writer's refusals, and ProblemLines puts a file problem ahead of other lines.
 */
#include "words/FileWords.h"

#include "files/FileSystem.h"
#include "src/settings/PickupSettings.h"

namespace {

// None and Unreadable share FileUnreadable, which is also returned for any value outside the enum.
Msg FileMessage(FileProblemKind kind) {
    switch (kind) {
        case FileProblemKind::None:
        case FileProblemKind::Unreadable: break;
        case FileProblemKind::Folder: return Msg::FileFolder;
        case FileProblemKind::NotAFile: return Msg::FileNotAFile;
        case FileProblemKind::Link: return Msg::FileLinkNotFollowed;
        case FileProblemKind::TooLarge: return Msg::FileTooLarge;
        case FileProblemKind::ReadFailed: return Msg::FileReadFailed;
        case FileProblemKind::LinkCircle: return Msg::FileLinkCircle;
        case FileProblemKind::FolderNotWritable: return Msg::FileFolderNotWritable;
        case FileProblemKind::ReadOnly: return Msg::FileReadOnly;
        case FileProblemKind::DiskFull: return Msg::FileDiskFull;
        case FileProblemKind::FolderInPlace: return Msg::FileFolderInPlace;
        case FileProblemKind::InUse: return Msg::FileInUse;
        case FileProblemKind::NotWritten: return Msg::FileNotWritten;
        case FileProblemKind::ChangedMeanwhile: return Msg::FileChangedMeanwhile;
        case FileProblemKind::RemovedMeanwhile: return Msg::FileRemovedMeanwhile;
        case FileProblemKind::Gone: return Msg::FileGone;
        case FileProblemKind::NotRemovable: return Msg::FileNotRemovable;
        case FileProblemKind::NotTheirs: return Msg::FileNotTheirs;
        case FileProblemKind::NotRemoved: return Msg::FileNotRemoved;
        case FileProblemKind::TurnTimedOut: return Msg::FileTurnTimedOut;
        case FileProblemKind::TurnTaken: return Msg::FileTurnTaken;
        case FileProblemKind::LockLink: return Msg::FileLockLink;
        case FileProblemKind::LockNotAFile: return Msg::FileLockNotAFile;
        case FileProblemKind::LockReadOnly: return Msg::FileLockReadOnly;
        case FileProblemKind::LockNotTheirs: return Msg::FileLockNotTheirs;
        case FileProblemKind::LockDiskFull: return Msg::FileLockDiskFull;
        case FileProblemKind::LockNotOpened: return Msg::FileLockNotOpened;
    }
    return Msg::FileUnreadable;
}

// None and NotDecimal share ValueNotDecimal; Spaces gets a colour or a number message depending on
// the value's shape.
Msg ValueMessage(const ValueProblem& problem) {
    switch (problem.refusal) {
        case ValueRefusal::None:
        case ValueRefusal::NotDecimal: break;
        case ValueRefusal::Empty: return Msg::ValueEmpty;
        case ValueRefusal::Spaces: return problem.shape == ValueShape::Color ? Msg::ValueColorSpaces : Msg::ValueNumberSpaces;
        case ValueRefusal::DecimalComma: return Msg::ValueDecimalComma;
        case ValueRefusal::TooLarge: return Msg::ValueTooLarge;
        case ValueRefusal::TooSmall: return Msg::ValueTooSmall;
        case ValueRefusal::HexLength: return Msg::ValueHexLength;
        case ValueRefusal::HexDigits: return Msg::ValueHexDigits;
        case ValueRefusal::ColorCommas: return Msg::ValueColorCommas;
        case ValueRefusal::FieldCount: return Msg::ValueFieldCount;
        case ValueRefusal::Channel: return Msg::ValueChannel;
    }
    return Msg::ValueNotDecimal;
}

}  // namespace

std::string FileProblemText(const Words& words, const FileProblem& problem) {
    // The system's error text is added only when the problem carries a failure; otherwise {system}
    // is empty.
    const std::string system = problem.failure ? SystemErrorText(problem.failure) : std::string();
    // The limit in bytes, shifted right by 20, rounds down to whole mebibytes: 8388608 gives 8,
    // and 1572864 gives 1.
    return words(FileMessage(problem.kind), {{"file", PathText(problem.path)},
                                             {"folder", PathText(problem.folder)},
                                             {"lock", PathText(problem.lock)},
                                             {"system", system},
                                             {"mebibytes", problem.limit >> 20}});
}

std::string ValueProblemText(const Words& words, const ValueProblem& problem) {
    // A colour value's advice names the first, third and fourth colour fields and a hex sample;
    // every other shape, ColorNumber included, gets the number advice.
    const std::string advice = problem.shape == ValueShape::Color ? words(Msg::ValueColorAdvice, {{"channel0", ColorFieldNames[0]},
                                                                                                  {"channel2", ColorFieldNames[2]},
                                                                                                  {"channel3", ColorFieldNames[3]},
                                                                                                  {"hex", "#FF8000"}})
                                                                  : words(Msg::ValueNumberAdvice);
    const Msg message = ValueMessage(problem);
    // A field-count refusal is counted by problem.count, so its plural form follows that count.
    // The others get the value given, the suggestion and the channel's field name, and a channel
    // index past ColorFieldNames gives an empty name instead of reading past the end.
    std::string text = message == Msg::ValueFieldCount
                           ? words.counted(message, problem.count, {{"advice", advice}})
                           : words(message, {{"advice", advice},
                                             {"given", problem.given},
                                             {"suggested", problem.suggested},
                                             {"channel", problem.channel < ColorFieldNames.size()
                                                             ? std::string(ColorFieldNames[problem.channel])
                                                             : std::string()}});
    // A ColorNumber shape wraps the whole reason, advice included, inside ValueColorNumber.
    if (problem.shape == ValueShape::ColorNumber) return words(Msg::ValueColorNumber, {{"reason", text}});
    return text;
}

// The file problem comes first, and only when the FileProblem tests true; the other lines follow
// in their own order. With neither, the list is empty.
std::vector<std::string> ProblemLines(const Words& words, const FileProblem& file, const std::vector<std::string>& others) {
    std::vector<std::string> lines;
    if (file) lines.push_back(FileProblemText(words, file));
    lines.insert(lines.end(), others.begin(), others.end());
    return lines;
}
