// Presets: named looks kept as plain settings files in the folder "Glimmerward-presets" beside
// the settings file in use, and the share text that passes one to another player. A preset
// holds the settings whose values differ from their defaults; applying it makes all 59
// settings its values, through the settings writer, as one new version of the settings file.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basis/FileProblem.h"
#include "edit/SettingsWriter.h"
#include "presets/PresetHeader.h"
#include "presets/PresetProblem.h"
#include "presets/ShareTextRepair.h"
#include "src/settings/PickupSettings.h"

inline constexpr std::string_view PresetFolderName = "Glimmerward-presets";
// A preset is a settings file, and named as one: a player opens it with the same editor.
inline constexpr std::string_view PresetExtension = ".ini";
// The largest shared text taken, and the largest preset file.
inline constexpr std::size_t LargestShareText = 64u << 10;

// The presets folder of the settings file at `settingsPath`: beside it.
std::filesystem::path PresetFolder(const std::filesystem::path& settingsPath);

// The header line after "# made by ...": "# 12 settings follow", "# 1 setting follows". It is
// a comment to every reader that does not look for it, older checkers' included.
inline constexpr std::string_view SettingsCountStart = "# ";
inline constexpr std::string_view SettingsCountMany = " settings follow";
inline constexpr std::string_view SettingsCountOne = " setting follows";
std::string SettingsCountLine(std::size_t count);

// The text of a preset, and the share text: a three-line comment header with the preset's name
// (none for the current settings), what made it and how many settings follow, then "key =
// value" for every setting whose value differs from its default, bit for bit, in the table's
// order, each value as SettingValueText writes it. No path, user or machine name. Lines end
// in LF. A preset's file with a key number has its line after the name's; a share text never.
std::string PresetText(const PickupValues& values, std::string_view name, std::optional<int> keyNumber = std::nullopt);

// What the listing of a presets folder found.
enum class PresetFolderState {
    Listed,      // read, with or without presets in it
    Missing,     // none yet (or no folder in its place, which a save names)
    Unreadable,  // there, but it may not be read
};

struct PresetListing {
    PresetFolderState state = PresetFolderState::Missing;
    std::vector<std::string> names;  // sorted without regard to case, then by their bytes
    // Each group of presets whose names differ only in case, as their files spell them: a name
    // in another case names none of them, and Windows keeps only one of such files.
    std::vector<std::vector<std::string>> clashes;
};

// The presets in `folder`: its regular files named "<NAME>.ini" (the extension in any case)
// whose NAME is a preset's name. None when the folder cannot be read, or is read only in part.
PresetListing ListPresetFolder(const std::filesystem::path& folder);

// Their names alone.
std::vector<std::string> ListPresets(const std::filesystem::path& folder);

// The presets of a folder with the key numbers their headers carry. A preset whose file cannot
// be read carries none.
struct PresetKeys {
    PresetListing listing;
    std::vector<std::optional<int>> numbers;  // each of listing.names' number, in its order
    // [N - 1]: the presets that carry number N, in the listing's order. Two or more for one
    // number (files edited by hand): a key press of it applies none of them.
    std::array<std::vector<std::string>, LastKeyNumber> carriers;

    // carriers[number - 1]
    const std::vector<std::string>& carrying(int number) const {
        return carriers[static_cast<std::size_t>(number - FirstKeyNumber)];
    }
};

PresetKeys ListPresetKeys(const std::filesystem::path& folder);

// The numbers that no preset carries, lowest first.
std::vector<int> FreeKeyNumbers(const PresetKeys& keys);

// The numbers that two presets or more carry, lowest first.
std::vector<int> KeyNumbersClaimedTwice(const PresetKeys& keys);

// Why SetPresetKeyNumber refused a number.
enum class KeyNumberRefusal {
    None,
    OutOfRange,  // not 1 to 9
    Taken,       // another preset carries it: `keyHolders` names them
};

// What a preset command did, or why it did nothing; the status is the command line's.
struct PresetOutcome {
    WriteStatus status = WriteStatus::Written;
    std::optional<PresetDone> done;       // what a save or a removal did
    std::vector<PresetProblem> problems;  // why nothing was written
    WriteObstacle obstacle = WriteObstacle::None;  // what kept a NotWritten preset from being written or removed
    bool exists = false;  // a save refused only because a preset of that name is there and `replace` was not given
    bool missing = false;  // a removal refused because there is no preset of that name
    KeyNumberRefusal keyRefusal = KeyNumberRefusal::None;
    std::vector<std::string> keyHolders;  // the other presets that carry a number refused as Taken
    std::optional<int> keyNumber;         // the number a written preset carries now
};

// Saves the values the plug-in takes from the settings file at `settingsPath` (every default
// when there is none) as preset `name`, made like the settings file: a temporary file, then
// one replacement, keeping a replaced preset's mode and attributes. A preset of that name in
// any case is replaced only with `replace`, and keeps its file's name and key number; a new
// one gets the lowest number that no preset carries, when there is one. Saves and removals in
// one presets folder take turns; `wait` says whether to wait for one. What a run as root
// makes (the folder, its lock, a new preset) is the owner's of the folder it is made in.
//
// Everywhere a preset is named, the one spelt exactly so is meant, else the one of that name
// in another case; a name that is neither, of presets differing only in case, is refused. A
// presets folder that cannot be read, like a settings file or preset, ends with NoFile.
PresetOutcome SavePreset(const std::filesystem::path& settingsPath, std::string_view name, bool replace,
                         TurnWait wait = TurnWait::WaitForTurn);

// The same for `values` instead of the settings file's.
PresetOutcome SavePresetValues(const std::filesystem::path& settingsPath, std::string_view name, const PickupValues& values,
                               bool replace, TurnWait wait = TurnWait::WaitForTurn);

// Removes preset `name` from the presets folder of the settings file at `settingsPath`: only
// the player's own regular file of that name (the folder owner's, to a run as root), never a
// link or what it leads to. A preset marked read-only is refused, as for a save over it.
PresetOutcome DeletePreset(const std::filesystem::path& settingsPath, std::string_view name,
                           TurnWait wait = TurnWait::WaitForTurn);

// Gives preset `name` key number `number`, or none: its header's key line alone is rewritten,
// as a save writes, in the same turn, keeping its file's mode and attributes. A number not 1
// to 9, or one that another preset carries, is refused as `keyRefusal` says, with no words;
// a missing preset as for a removal. A preset that has the number already is left as it is.
PresetOutcome SetPresetKeyNumber(const std::filesystem::path& settingsPath, std::string_view name, std::optional<int> number,
                                 TurnWait wait = TurnWait::WaitForTurn);

// The values of a preset or a shared text, or the problems that refuse it.
struct PresetValues {
    std::optional<PickupValues> values;
    // Why it is refused, or (from ReadSharedText) the checker's warnings, each with its line:
    // what the plug-in reads otherwise than the text seems to say.
    std::vector<PresetProblem> problems;
    // The preset's name as its file spells it; for a shared text, the name its header gives
    // when that is a preset's name, else empty.
    std::string name;
    WriteStatus status = WriteStatus::BadInput;  // when refused
    bool missing = false;  // refused because there is no preset of that name
    std::vector<ShareRepairCount> repairs;  // what ReadDeliveredText undid before reading
};

// The values that the plug-in reads from a shared text as it stands (ReadDeliveredText repairs
// one first), with the checker's warnings about its lines, refused only when it is no text at
// all: larger than 64 KiB, UTF-16, with NUL bytes or too many control bytes, or nothing but
// blanks. An infinity, NaN or denormal in exactly the text that a preset writes for it draws
// no warning: the text round-trips every bit, as the sender's game had it.
PresetValues ReadSharedText(std::string_view text);

// ReadSharedText's reading of a shared text or a preset's file, refused as well when the
// checker warns about any of its lines.
PresetValues ReadPresetText(std::string_view text);

// The name in the header that PresetText writes ("# Glimmerward preset: NAME"), on the first
// line that is not blank; empty when there is none or it is no preset's name.
std::string SharedTextName(std::string_view text);

// Preset `name` from the presets folder of the settings file at `settingsPath`, read as
// ReadPresetText reads a shared text. The file listed is opened without following a link: a
// link put in its place since is no preset.
PresetValues ReadPreset(const std::filesystem::path& settingsPath, std::string_view name);

// The values the plug-in takes from the settings file at `settingsPath` (through a link, as
// the plug-in reads it): every default when there is none; refused when it cannot be read.
PresetValues ReadSettingsValues(const std::filesystem::path& settingsPath);
