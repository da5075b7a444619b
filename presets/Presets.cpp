#include "presets/Presets.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "basis/FileRead.h"
#include "basis/Text.h"
#include "basis/ValueText.h"
#include "checker/Report.h"
#include "checker/SettingsCheck.h"
#include "edit/FileReplace.h"
#include "files/FileSystem.h"
#include "presets/PresetName.h"
#include "src/settings/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

PresetOutcome Refused(WriteStatus status, PresetProblem problem, WriteObstacle obstacle = WriteObstacle::None) {
    PresetOutcome outcome;
    outcome.status = status;
    outcome.problems.push_back(std::move(problem));
    outcome.obstacle = obstacle;
    return outcome;
}

PresetValues RefusedValues(WriteStatus status, PresetProblem problem) {
    PresetValues read;
    read.status = status;
    read.problems.push_back(std::move(problem));
    return read;
}

// What the file layer met, passed on as it is.
PresetProblem LowerProblem(FileProblem file) { return {.kind = PresetProblemKind::FileProblem, .file = std::move(file)}; }

PresetProblem Missing(const fs::path& folder, std::string_view name) {
    return {.kind = PresetProblemKind::NoSuchPreset, .name = std::string(name), .path = folder};
}

PresetOutcome NoSuchPreset(const fs::path& folder, std::string_view name) {
    PresetOutcome outcome = Refused(WriteStatus::BadInput, Missing(folder, name));
    outcome.missing = true;
    return outcome;
}

PresetOutcome ReadOnlyRefusal(const fs::path& path) {
    return Refused(WriteStatus::NotWritten, {.kind = PresetProblemKind::ReadOnly, .path = path}, WriteObstacle::ReadOnly);
}

fs::path PathIn(const fs::path& folder, std::string_view name) {
    return folder / PathFromText(std::string(name) + std::string(PresetExtension));
}

// The preset that `name` names in a listing, as the folder spells it: the one spelt exactly
// so, else the one of that name in another case.
struct FoundPreset {
    std::string file;                // empty when none
    std::vector<std::string> alike;  // two or more differing from `name` only in case, none spelt so
};

FoundPreset FindPreset(const PresetListing& listing, std::string_view name) {
    FoundPreset found;
    for (const std::string& listed : listing.names) {
        if (listed == name) return {listed, {}};
        if (EqualsIgnoringCase(listed, name)) found.alike.push_back(listed);
    }
    if (found.alike.size() == 1) found.file = std::move(found.alike.front());
    if (found.alike.size() < 2) found.alike.clear();
    return found;
}

PresetProblem Alike(std::string_view name, std::vector<std::string> alike) {
    return {.kind = PresetProblemKind::NamesSeveral, .name = std::string(name), .names = std::move(alike)};
}

PresetProblem FolderUnreadable(const std::filesystem::path& folder) {
    return {.kind = PresetProblemKind::FolderUnreadable, .path = folder};
}

// The writers' turn of a presets folder told about the folder: the path its lock is named
// after is no file of its own.
PresetProblem TurnProblem(const WriterTurn& turn, const std::filesystem::path& folder, TurnWait wait) {
    switch (turn.obstacle()) {
        case WriteObstacle::FolderNotWritable: return {.kind = PresetProblemKind::FolderNotWritable, .path = folder};
        case WriteObstacle::AnotherWriter:
            return {.kind = wait == TurnWait::WaitForTurn ? PresetProblemKind::FolderBusy : PresetProblemKind::FolderTurnTaken,
                    .path = folder};
        default: return LowerProblem(turn.problem());
    }
}

// Infinities, NaNs and denormals in exactly the text a preset writes for them are meant, and
// read back to every bit of the value that was saved.
bool ExcusedWhenExact(Finding kind) { return kind == Finding::NotFinite || kind == Finding::TooSmall; }

// Findings after which nothing read from a text is what its sender meant: it was saved in
// another encoding, or is no text at all.
bool MeansNoText(Finding kind) { return kind == Finding::NotText || kind == Finding::NulByte; }

// The checker's warnings on a text it checked, each with its line, in the order its report
// lists them.
std::vector<PresetTextWarning> Warnings(SettingsCheck check) {
    Report report;
    report.read = true;
    report.check = std::move(check);
    const ReportProblems listed = Problems(report);
    std::vector<PresetTextWarning> warnings;
    for (const Note* note : listed.leading) warnings.push_back({*note, std::nullopt});
    for (const PieceVerdict* piece : listed.pieces) {
        for (const Note& note : piece->notes) {
            if (!IsWarning(note.kind) || (piece->toolsText && ExcusedWhenExact(note.kind))) continue;
            warnings.push_back({note, *piece});
        }
        // A summary stands for more pieces of this one's kind: that of its first warning.
        if (piece->summarisedMore > 0) {
            const auto first = std::find_if(piece->notes.begin(), piece->notes.end(),
                                            [](const Note& note) { return IsWarning(note.kind); });
            warnings.push_back({*first, *piece, true});
        }
    }
    for (const Note* note : listed.trailing) warnings.push_back({*note, std::nullopt});
    return warnings;
}

// The settings whose values differ from their defaults, by their index in PickupSettings.
std::vector<std::size_t> Differing(const PickupValues& values) {
    const PickupValues defaults = DefaultPickupReading().values;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
        if (!SameSettingValue(i, values, defaults)) differing.push_back(i);
    }
    return differing;
}

// A presets folder while this process holds its turn: the preset that `name` names there, or
// why nothing may be done (no turn, a folder that cannot be read, a name of several presets).
struct HeldFolder {
    HeldFolder(const fs::path& folder, std::string_view name, TurnWait wait) : player(NewFileTraits(folder)) {
        // Never through a link: the presets and their lock would land wherever it leads.
        if (const FileKind kind = LookAtPathAsItIs(folder).kind; kind != FileKind::Folder) {
            refusal = Refused(WriteStatus::NotWritten,
                              {.kind = kind == FileKind::Link ? PresetProblemKind::FolderIsLink : PresetProblemKind::NotAFolder,
                               .path = folder});
            return;
        }
        turn.emplace(folder / "presets", wait, player);
        if (!turn->locked()) {
            refusal = Refused(WriteStatus::NotWritten, TurnProblem(*turn, folder, wait), turn->obstacle());
            return;
        }
        listing = ListPresetFolder(folder);
        if (listing.state == PresetFolderState::Unreadable) {
            refusal = Refused(WriteStatus::NoFile, FolderUnreadable(folder));
            return;
        }
        found = FindPreset(listing, name);
        if (!found.alike.empty()) refusal = Refused(WriteStatus::BadInput, Alike(name, found.alike));
    }

    FileTraits player;  // whose files the folder's are, to a run as root
    std::optional<WriterTurn> turn;  // held once the folder is seen to be a folder
    PresetListing listing;
    FoundPreset found;
    std::optional<PresetOutcome> refusal;
};

// The key number in the header of preset `name`'s file; none when it cannot be read, or is a
// link or no file. Only as much as a preset may hold is read.
std::optional<int> KeyNumberOfFile(const fs::path& folder, const std::string& name) {
    const FileRead file = ReadWholeFile(PathIn(folder, name), LargestShareText, LinkRule::NotFollowed);
    if (!file.exists || file.link || file.problem) return std::nullopt;
    return KeyNumberOf(file.bytes);
}

PresetKeys KeysOf(const fs::path& folder, PresetListing listing) {
    PresetKeys keys;
    keys.listing = std::move(listing);
    for (const std::string& name : keys.listing.names) {
        const std::optional<int> number = KeyNumberOfFile(folder, name);
        keys.numbers.push_back(number);
        if (number) keys.carriers[static_cast<std::size_t>(*number - FirstKeyNumber)].push_back(name);
    }
    return keys;
}

// The number a preset saved as `existing` (empty for a new one) is to carry: its own, else
// the lowest free one.
std::optional<int> KeyNumberToSave(const fs::path& folder, const PresetListing& listing, const std::string& existing) {
    const PresetKeys keys = KeysOf(folder, listing);
    if (!existing.empty()) {
        const auto at = std::find(keys.listing.names.begin(), keys.listing.names.end(), existing);
        return keys.numbers[static_cast<std::size_t>(at - keys.listing.names.begin())];
    }
    const std::vector<int> free = FreeKeyNumbers(keys);
    if (free.empty()) return std::nullopt;
    return free.front();
}

// The key numbers, in order, whose count of presets that carry them `counts`.
template <class Counts>
std::vector<int> KeyNumbersWhere(const PresetKeys& keys, Counts counts) {
    std::vector<int> numbers;
    for (int number = FirstKeyNumber; number <= LastKeyNumber; ++number) {
        if (counts(keys.carrying(number).size())) numbers.push_back(number);
    }
    return numbers;
}

PresetOutcome KeyRefused(KeyNumberRefusal refusal, std::vector<std::string> holders = {}) {
    PresetOutcome outcome;
    outcome.status = WriteStatus::BadInput;
    outcome.keyRefusal = refusal;
    outcome.keyHolders = std::move(holders);
    return outcome;
}

}  // namespace

fs::path PresetFolder(const fs::path& settingsPath) {
    return settingsPath.parent_path() / PathFromText(PresetFolderName);
}

std::string SettingsCountLine(std::size_t count) {
    return std::string(SettingsCountStart) + std::to_string(count) +
           std::string(count == 1 ? SettingsCountOne : SettingsCountMany);
}

std::string PresetText(const PickupValues& values, std::string_view name, std::optional<int> keyNumber) {
    const std::vector<std::size_t> differing = Differing(values);
    std::string text = name.empty() ? "# Glimmerward settings\n" : std::string(NameLineStart) + std::string(name) + "\n";
    if (keyNumber) text += KeyNumberLine(*keyNumber) + "\n";
    text += "# made by glimmerward-check " GLIMMERWARD_VERSION "; every setting not listed has its default\n";
    text += SettingsCountLine(differing.size()) + "\n";
    for (const std::size_t i : differing) {
        text += std::string(PickupSettings[i].key) + " = " + SettingValueText(i, values) + "\n";
    }
    return text;
}

PresetListing ListPresetFolder(const std::filesystem::path& folder) {
    PresetListing listing;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        // A link or a folder under a preset's name is no preset of this folder.
        std::error_code unknown;
        if (it->symlink_status(unknown).type() != fs::file_type::regular) continue;
        const std::string file = PathText(it->path().filename());
        if (file.size() <= PresetExtension.size()) continue;
        const std::string_view extension = std::string_view(file).substr(file.size() - PresetExtension.size());
        const std::string_view name = std::string_view(file).substr(0, file.size() - PresetExtension.size());
        if (EqualsIgnoringCase(extension, PresetExtension) && !PresetNameProblem(name)) listing.names.emplace_back(name);
    }
    if (error) {
        // A listing cut short would show presets missing that are there.
        std::error_code unknown;
        listing.state = fs::is_directory(folder, unknown) ? PresetFolderState::Unreadable : PresetFolderState::Missing;
        listing.names.clear();
        return listing;
    }
    listing.state = PresetFolderState::Listed;
    std::sort(listing.names.begin(), listing.names.end(), [](const std::string& a, const std::string& b) {
        const std::string lowerA = AsciiLowered(a), lowerB = AsciiLowered(b);
        return lowerA != lowerB ? lowerA < lowerB : a < b;
    });
    for (std::size_t i = 0; i < listing.names.size();) {
        std::size_t next = i + 1;
        while (next < listing.names.size() && EqualsIgnoringCase(listing.names[next], listing.names[i])) ++next;
        if (next - i > 1) listing.clashes.emplace_back(listing.names.begin() + i, listing.names.begin() + next);
        i = next;
    }
    return listing;
}

std::vector<std::string> ListPresets(const std::filesystem::path& folder) { return ListPresetFolder(folder).names; }

PresetKeys ListPresetKeys(const fs::path& folder) { return KeysOf(folder, ListPresetFolder(folder)); }

std::vector<int> FreeKeyNumbers(const PresetKeys& keys) {
    return KeyNumbersWhere(keys, [](std::size_t carriers) { return carriers == 0; });
}

std::vector<int> KeyNumbersClaimedTwice(const PresetKeys& keys) {
    return KeyNumbersWhere(keys, [](std::size_t carriers) { return carriers > 1; });
}

PresetValues ReadSharedText(std::string_view text) {
    if (text.size() > LargestShareText) {
        return RefusedValues(WriteStatus::BadInput,
                             {.kind = PresetProblemKind::TextTooLarge, .count = text.size(), .limit = LargestShareText});
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return RefusedValues(WriteStatus::BadInput, {.kind = PresetProblemKind::TextBlank});
    }
    // One check gives both the values and the warnings.
    SettingsCheck check = CheckSettingsText(text);
    const PickupValues values = check.values;
    std::vector<PresetTextWarning> warnings = Warnings(std::move(check));
    const bool noText =
        std::any_of(warnings.begin(), warnings.end(), [](const PresetTextWarning& w) { return MeansNoText(w.note.kind); });
    PresetValues read;
    for (PresetTextWarning& warning : warnings) {
        if (!noText || MeansNoText(warning.note.kind)) {
            read.problems.push_back({.kind = PresetProblemKind::TextWarning, .warning = std::move(warning)});
        }
    }
    if (noText) return read;
    read.values = values;
    read.name = SharedTextName(text);
    read.status = WriteStatus::Written;
    return read;
}

PresetValues ReadPresetText(std::string_view text) {
    PresetValues read = ReadSharedText(text);
    if (read.problems.empty()) return read;
    read.values.reset();
    read.status = WriteStatus::BadInput;
    return read;
}

std::string SharedTextName(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!line.starts_with(NameLineStart)) return {};
        const std::string_view name = line.substr(NameLineStart.size());
        return PresetNameProblem(name) ? std::string() : std::string(name);
    }
    return {};
}

PresetValues ReadPreset(const fs::path& settingsPath, std::string_view name) {
    if (std::optional<PresetProblem> problem = PresetNameProblem(name)) return RefusedValues(WriteStatus::BadInput, std::move(*problem));
    const fs::path folder = PresetFolder(settingsPath);
    const PresetListing listing = ListPresetFolder(folder);
    if (listing.state == PresetFolderState::Unreadable) return RefusedValues(WriteStatus::NoFile, FolderUnreadable(folder));
    const FoundPreset found = FindPreset(listing, name);
    if (!found.alike.empty()) return RefusedValues(WriteStatus::BadInput, Alike(name, found.alike));
    const auto missing = [&] {
        PresetValues none = RefusedValues(WriteStatus::BadInput, Missing(folder, name));
        none.missing = true;
        return none;
    };
    if (found.file.empty()) return missing();
    const fs::path path = PathIn(folder, found.file);
    // Gone since the listing, or a link, a folder or a pipe put in its place: no preset of this folder.
    const FileRead file = ReadWholeFile(path, LargestSettingsFile, LinkRule::NotFollowed);
    if (!file.exists || file.link || file.folder || file.notAFile) return missing();
    if (file.problem) return RefusedValues(file.tooLarge ? WriteStatus::BadInput : WriteStatus::NoFile, LowerProblem(file.problem));
    PresetValues read = ReadPresetText(file.bytes);
    for (PresetProblem& problem : read.problems) problem.path = path;
    read.name = found.file;
    return read;
}

PresetValues ReadSettingsValues(const fs::path& settingsPath) {
    const FileRead file = ReadWholeFile(settingsPath, LargestSettingsFile);
    if (file.problem) {
        return RefusedValues(file.folder || file.notAFile || file.tooLarge ? WriteStatus::BadInput : WriteStatus::NoFile,
                             LowerProblem(file.problem));
    }
    PresetValues read;
    read.values = file.exists ? ReadPickupSettings(TextSource(file.bytes)).values : DefaultPickupReading().values;
    read.status = WriteStatus::Written;
    return read;
}

PresetOutcome SavePreset(const fs::path& settingsPath, std::string_view name, bool replace, TurnWait wait) {
    if (std::optional<PresetProblem> problem = PresetNameProblem(name)) return Refused(WriteStatus::BadInput, std::move(*problem));
    PresetValues current = ReadSettingsValues(settingsPath);
    if (!current.values) return Refused(current.status, std::move(current.problems.front()));
    return SavePresetValues(settingsPath, name, *current.values, replace, wait);
}

PresetOutcome SavePresetValues(const fs::path& settingsPath, std::string_view name, const PickupValues& values,
                               bool replace, TurnWait wait) {
    if (std::optional<PresetProblem> problem = PresetNameProblem(name)) return Refused(WriteStatus::BadInput, std::move(*problem));
    const fs::path folder = PresetFolder(settingsPath);
    std::error_code error;
    if (!MakeFolder(folder) && !fs::is_directory(folder, error)) {
        const bool there = fs::exists(fs::symlink_status(folder, error));
        if (there) return Refused(WriteStatus::NotWritten, {.kind = PresetProblemKind::NotAFolder, .path = folder});
        return Refused(WriteStatus::NotWritten, LowerProblem(FolderNotWritable(folder)), WriteObstacle::FolderNotWritable);
    }
    // The presets of one folder take turns, so that two saves of one name cannot both see none.
    const HeldFolder held(folder, name, wait);
    if (held.refusal) return *held.refusal;
    const FileTraits& player = held.player;
    const std::string& existing = held.found.file;
    if (!existing.empty() && !replace) {
        PresetOutcome outcome = Refused(WriteStatus::BadInput, {.kind = PresetProblemKind::Exists, .name = existing});
        outcome.exists = true;
        return outcome;
    }
    const std::string filed = existing.empty() ? std::string(name) : existing;
    const fs::path path = PathIn(folder, filed);
    FileTraits traits;
    if (!existing.empty()) {
        if (IsReadOnly(path)) return ReadOnlyRefusal(path);
        traits = ReadableFile(path, LinkRule::NotFollowed).traits();
    }
    if (!traits.known) traits = player;
    RemoveDeadTemporaries(path, player);
    const std::optional<int> keyNumber = KeyNumberToSave(folder, held.listing, existing);
    const std::string text = PresetText(values, filed, keyNumber);
    const ReplaceResult replaced = ReplaceFileContents(path, text, traits);
    if (!replaced.replaced) return Refused(WriteStatus::NotWritten, LowerProblem(replaced.problem), replaced.obstacle);

    PresetOutcome outcome;
    outcome.keyNumber = keyNumber;
    outcome.done = PresetDone{existing.empty() ? PresetDoneKind::Saved : PresetDoneKind::Replaced, filed, path,
                              Differing(values).size()};
    return outcome;
}

PresetOutcome DeletePreset(const fs::path& settingsPath, std::string_view name, TurnWait wait) {
    const fs::path folder = PresetFolder(settingsPath);
    if (PresetNameProblem(name)) return NoSuchPreset(folder, name);
    // Saves and removals of one folder take turns: a preset saved meanwhile is not taken away unseen.
    std::error_code error;
    if (!fs::is_directory(folder, error)) return NoSuchPreset(folder, name);
    const HeldFolder held(folder, name, wait);
    if (held.refusal) return *held.refusal;
    const FoundPreset& found = held.found;
    if (found.file.empty()) return NoSuchPreset(folder, name);
    const fs::path path = PathIn(folder, found.file);
    if (IsReadOnly(path)) return ReadOnlyRefusal(path);
    const RemoveResult removed = RemoveOwnFile(path, held.player);
    if (!removed.removed) return Refused(WriteStatus::NotWritten, LowerProblem(removed.problem), removed.obstacle);
    PresetOutcome outcome;
    outcome.done = PresetDone{PresetDoneKind::Deleted, found.file, path};
    return outcome;
}

PresetOutcome SetPresetKeyNumber(const fs::path& settingsPath, std::string_view name, std::optional<int> number, TurnWait wait) {
    if (number && !IsKeyNumber(*number)) return KeyRefused(KeyNumberRefusal::OutOfRange);
    const fs::path folder = PresetFolder(settingsPath);
    std::error_code error;
    if (PresetNameProblem(name) || !fs::is_directory(folder, error)) return NoSuchPreset(folder, name);
    // In the saves' turn: a save meanwhile cannot give the same number to another preset.
    const HeldFolder held(folder, name, wait);
    if (held.refusal) return *held.refusal;
    const std::string& filed = held.found.file;
    if (filed.empty()) return NoSuchPreset(folder, name);
    if (number) {
        std::vector<std::string> holders = KeysOf(folder, held.listing).carrying(*number);
        std::erase(holders, filed);
        if (!holders.empty()) return KeyRefused(KeyNumberRefusal::Taken, std::move(holders));
    }
    const fs::path path = PathIn(folder, filed);
    const FileRead file = ReadWholeFile(path, LargestSettingsFile, LinkRule::NotFollowed);
    if (!file.exists || file.link || file.folder || file.notAFile) return NoSuchPreset(folder, name);
    if (file.problem) return Refused(file.tooLarge ? WriteStatus::BadInput : WriteStatus::NoFile, LowerProblem(file.problem));
    PresetOutcome outcome;
    outcome.keyNumber = number;
    const std::string text = WithKeyNumber(file.bytes, number);
    if (text == file.bytes) return outcome;
    if (IsReadOnly(path)) return ReadOnlyRefusal(path);
    RemoveDeadTemporaries(path, held.player);
    const ReplaceResult replaced = ReplaceFileContents(path, text, file.traits.known ? file.traits : held.player);
    if (!replaced.replaced) return Refused(WriteStatus::NotWritten, LowerProblem(replaced.problem), replaced.obstacle);
    return outcome;
}
