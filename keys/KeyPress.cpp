/*
 * Carries out one key press. It reads the settings file as it is now and works out the look the
 * key asks for: the defaults, a numbered preset, or the preset after the look on now. It then
 * refuses the press, answers that the look is already on, goes back to the version the key's last
 * press replaced, or writes the new values through WriteSettings, expecting the version it read.
 * The writer's status is mapped to a PressResult, and KeyMemory remembers the replaced version
 * only after a real write.
 */
#include "keys/KeyPress.h"

#include <algorithm>
#include <optional>

#include "basis/FileRead.h"
#include "edit/SettingsHistory.h"
#include "presets/PresetHeader.h"
#include "presets/Presets.h"
#include "src/settings/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

// The settings file as the press finds it: its values (every default where there is no file
// yet) and its version, which the write then expects.
struct Now {
    std::optional<PickupValues> values;
    bool file = false;
    std::string version;
    FileProblem problem;
};

Now ReadNow(const fs::path& settingsPath) {
    const FileRead file = ReadWholeFile(settingsPath, LargestSettingsFile);
    if (file.exists && !file.problem) return {ValuesOfText(file.bytes), true, SettingsVersion(file.bytes), {}};
    // No file and nothing else at the path: every default, with `file` false so that the write
    // expects there to be no file.
    if (!file.exists && !file.folder && !file.notAFile) return {DefaultPickupReading().values, false, {}, {}};
    // A folder, a non-file or a failed read leaves no values, and the press ends NotWritten.
    return {std::nullopt, false, {}, file.problem};
}

bool SameLook(const PickupValues& a, const PickupValues& b) { return SettingDeltas(a, b).empty(); }

// The look a key asks for, or why there is none.
struct Look {
    std::optional<PickupValues> values;
    std::string preset;
    PressResult refusal = PressResult::NoPreset;
    std::vector<std::string> claimants;
    std::vector<PresetProblem> problems;
};

Look PresetLook(const fs::path& settingsPath, const PresetKeys& keys, int number) {
    Look look;
    const std::vector<std::string>& carriers = keys.carrying(number);
    // No preset carries the number: the refusal stays NoPreset.
    if (carriers.empty()) return look;
    if (carriers.size() > 1) {
        look.refusal = PressResult::NumberTwice;
        look.claimants = carriers;
        return look;
    }
    look.preset = carriers.front();
    PresetValues read = ReadPreset(settingsPath, look.preset);
    // A missing preset keeps the default refusal, NoPreset, but still has its name.
    if (read.missing) return look;  // removed since it was listed
    if (!read.values) {
        look.refusal = PressResult::PresetRefused;
        look.problems = std::move(read.problems);
        return look;
    }
    look.preset = read.name;
    look.values = std::move(read.values);
    return look;
}

// The look of the numbered preset after the one whose look is on now, wrapping round; of the
// lowest number from a look that is no numbered preset's. Each preset is read once.
Look NextPresetLook(const fs::path& settingsPath, const PresetKeys& keys, const PickupValues& now) {
    std::vector<Look> looks;
    for (int number = FirstKeyNumber; number <= LastKeyNumber; ++number) {
        // Each carried number is read once, so a number carried twice adds a refused look.
        if (!keys.carrying(number).empty()) looks.push_back(PresetLook(settingsPath, keys, number));
    }
    if (looks.empty()) return {};
    // The look on now is the first readable one whose values match the file's.
    const auto on = std::find_if(looks.begin(), looks.end(), [&now](const Look& look) { return look.values && SameLook(*look.values, now); });
    // With looks for 2, 5 and 7: now matching 5 gives 7, matching 7 wraps to 2, and matching none
    // gives 2. A refused front look is returned as it is.
    return on == looks.end() || on + 1 == looks.end() ? looks.front() : *(on + 1);
}

PressOutcome Refused(PressOutcome outcome, const Look& look) {
    outcome.result = look.refusal;
    outcome.preset = look.preset;
    outcome.claimants = look.claimants;
    outcome.problems = look.problems;
    return outcome;
}

}  // namespace

PressOutcome PressKey(const fs::path& settingsPath, const fs::path& defaults, const SystemKey& key, KeyMemory& memory) {
    PressOutcome outcome;
    outcome.key = key;
    const Now now = ReadNow(settingsPath);
    if (!now.values) {
        outcome.write.status = WriteStatus::NotWritten;
        outcome.write.problems.push_back({.file = now.problem});
        return outcome;
    }

    Look look;
    if (key.action == KeyAction::Defaults) {
        look.values = DefaultPickupReading().values;
    } else {
        const PresetKeys keys = ListPresetKeys(PresetFolder(settingsPath));
        if (key.action == KeyAction::NextPreset) {
            look = NextPresetLook(settingsPath, keys, *now.values);
        } else if (IsKeyNumber(key.preset)) {
            look = PresetLook(settingsPath, keys, key.preset);
        }
        if (!look.values) return Refused(std::move(outcome), look);
    }
    outcome.preset = look.preset;

    SettingsWrite write;
    write.origin = {ChangeSource::Key, look.preset};
    // The expected version makes a file changed since the read come back as NotExpectedVersion,
    // which is answered as Busy.
    if (now.file) {
        write.expect = now.version;
    } else {
        write.expectNoFile = true;
    }
    if (!SameLook(*look.values, *now.values)) {
        write.values = look.values;
    } else if (const std::string& back = memory.replacedBy(key); key.action != KeyAction::NextPreset && !back.empty()) {
        write.restore = back;
        outcome.wentBack = true;
        outcome.preset.clear();
        write.origin.preset.clear();  // back to a version, not to the preset
    } else {
        outcome.result = PressResult::LookOnAlready;
        return outcome;
    }

    // AnswerAtOnce: a file held by another writer is answered at once, with no wait.
    outcome.write = WriteSettings(settingsPath, defaults, write, TurnWait::AnswerAtOnce);
    switch (outcome.write.status) {
        case WriteStatus::Written:
            outcome.result = outcome.write.written ? PressResult::Changed : PressResult::LookOnAlready;
            // The version read before this press is remembered. Where there was no file it is
            // empty, which replacedBy treats as nothing to go back to.
            if (outcome.write.written) memory.remember(key, now.version);
            break;
        case WriteStatus::NotExpectedVersion: outcome.result = PressResult::Busy; break;
        case WriteStatus::NotWritten:
            // Only another writer holding the turn is Busy; any other obstacle is NotWritten.
            outcome.result = outcome.write.obstacle == WriteObstacle::AnotherWriter ? PressResult::Busy : PressResult::NotWritten;
            break;
        case WriteStatus::NoFile:
        case WriteStatus::BadInput: outcome.result = PressResult::NotWritten; break;
    }
    return outcome;
}
