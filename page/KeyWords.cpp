/*
 * Words for the system-wide function keys: a key's name with its modifiers, what it does, why a
 * --key-modifiers text was refused, the line and sound that answer a press, and the list shown
 * once the keys start. The functions only read what they are given and keep no state.
 * KeysStartLines builds on KeyListLines. KeyListLines uses KeyProblem and KeyDoes, and those in
 * turn use KeyName and KeyMeaning.
 */
#include "page/KeyWords.h"

#include "basis/Text.h"
#include "words/ChangeWords.h"
#include "words/FileWords.h"

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string SettingsChanged(const PressOutcome& outcome) {
    const std::size_t count = outcome.write.changes.size();
    // Only exactly one is singular; zero reads "0 settings changed".
    return count == 1 ? "1 setting changed" : std::to_string(count) + " settings changed";
}

}  // namespace

std::string KeyName(const SystemKey& key, KeyModifiers modifiers) {
    std::string name;
    // Modifiers always come in the order Ctrl, Alt, Shift, Win, whatever order they were chosen
    // in; for example, shift and ctrl with function key 2 give "Ctrl+Shift+F2".
    if (modifiers.ctrl) name += "Ctrl+";
    if (modifiers.alt) name += "Alt+";
    if (modifiers.shift) name += "Shift+";
    if (modifiers.win) name += "Win+";
    return name + "F" + std::to_string(key.functionKey);
}

std::string KeyMeaning(const SystemKey& key) {
    switch (key.action) {
        case KeyAction::Preset: return "preset " + std::to_string(key.preset);
        case KeyAction::Defaults: return "every setting at its default";
        case KeyAction::NextPreset: return "the next numbered preset";
    }
    // Only an action outside the listed ones falls through to an empty meaning.
    return {};
}

std::string ModifiersProblemText(const ModifiersRead& read) {
    // The same hint ends every refusal, so each one shows the accepted form.
    const std::string hint = ": give modifiers such as ctrl+alt+shift (ctrl, alt, shift and win, joined by +)";
    switch (read.problem) {
        // None gives an empty string, meaning the text was accepted.
        case ModifiersProblem::None: return {};
        case ModifiersProblem::Empty: return "--key-modifiers names no modifier" + hint;
        case ModifiersProblem::MissingWord: return "--key-modifiers has a + with nothing beside it" + hint;
        case ModifiersProblem::UnknownWord: return "--key-modifiers: \"" + read.word + "\" is no modifier" + hint;
        case ModifiersProblem::Repeated: return "--key-modifiers names " + read.word + " twice" + hint;
    }
    return {};
}

std::string PressLine(const PressOutcome& outcome, KeyModifiers modifiers) {
    // Two spaces separate the key's name from what the press did.
    const std::string key = KeyName(outcome.key, modifiers) + "  ";
    // The number is shown only in the lines for a numbered preset; other actions ignore it.
    const std::string number = std::to_string(outcome.key.preset);
    switch (outcome.result) {
        case PressResult::Changed:
            // wentBack is checked before the action, so a press that brought back the earlier look
            // says so, even for a preset or defaults key.
            if (outcome.wentBack) return key + "back to the look before its last press: " + SettingsChanged(outcome);
            if (outcome.key.action == KeyAction::Defaults) return key + "every setting at its default: " + SettingsChanged(outcome);
            return key + "preset " + Quoted(outcome.preset) + ": " + SettingsChanged(outcome);
        case PressResult::NoPreset:
            // NextPreset has no number of its own, so its line speaks of key numbers in general.
            if (outcome.key.action == KeyAction::NextPreset) {
                return key + "no preset has a key number, so nothing changed: save a preset, or give one a number on the "
                             "settings page";
            }
            return key + "no preset has the number " + number + ", so nothing changed: give a preset that number on the "
                                                                 "settings page";
        case PressResult::LookOnAlready:
            if (outcome.key.action == KeyAction::NextPreset) return key + "that look is on already: nothing changed";
            // For other keys, the line also says that this key has no earlier change to go back
            // to.
            return key + "that look is on already, and this key has changed nothing yet to go back to: nothing changed";
        case PressResult::NumberTwice:
            // claimants lists every preset sharing the number; rather than pick one of them, none
            // is applied.
            return key + "the presets " + QuotedList(outcome.claimants) + " all have the number " + number +
                   ", so none was applied: give all but one of them another number on the settings page";
        case PressResult::PresetRefused: {
            std::string line = key + "preset " + Quoted(outcome.preset) + " was not applied, as the plug-in would misread it";
            // Each problem found in the preset's file is added after a semicolon, in English
            // words.
            for (const std::string& problem : ProblemLines(EnglishWords(), outcome.file, outcome.problems)) line += "; " + problem;
            return line + ": correct it in its file, or save it again";
        }
        case PressResult::Busy:
            return key + "the settings file was being changed right then, so nothing changed: press it again";
        case PressResult::NotWritten: {
            std::string line = key + "nothing changed";
            // Each write problem is added after a colon, with no file path given.
            for (const std::string& problem : WriteProblemLines(EnglishWords(), outcome.write.problems, {})) line += ": " + problem;
            return line;
        }
    }
    return key;
}

KeySound PressSound(const PressOutcome& outcome) {
    // Only Changed and Busy have sounds of their own; every other result, refusals included, plays
    // NothingToDo.
    switch (outcome.result) {
        case PressResult::Changed: return KeySound::Changed;
        case PressResult::Busy: return KeySound::Busy;
        default: return KeySound::NothingToDo;
    }
}

std::string KeyDoes(const SystemKey& key, const PresetKeys& presets) {
    std::string does = KeyMeaning(key);
    // Only numbered preset keys look up which presets carry their number; defaults and next-preset
    // keys are described by their meaning alone.
    if (key.action != KeyAction::Preset) return does;
    const std::vector<std::string>& carriers = presets.carrying(key.preset);
    // No carrier, several carriers or exactly one give three different endings; with several
    // carriers, all are named and none applies.
    if (carriers.empty()) return does + ": no preset has this number yet";
    if (carriers.size() > 1) return does + ": " + QuotedList(carriers) + " all have it, so it applies none";
    return does + ": " + Quoted(carriers.front());
}

std::string KeyProblem(const KeyRegistration& key, KeyModifiers modifiers) {
    switch (key.state) {
        // A key that is on has no problem line.
        case KeyState::On: return {};
        case KeyState::Taken:
            return KeyName(key.key, modifiers) + " is held by another program, which keeps it: close that program and start "
                                                 "the keys again, or choose other modifiers with --key-modifiers";
        case KeyState::Failed:
            // Failed shows the registration's error as a bare number.
            return KeyName(key.key, modifiers) + " could not be taken (Windows error " + std::to_string(key.error) + ")";
    }
    return {};
}

std::string NoKeysText(const SystemKeysStarted& started) {
    switch (started.kind) {
        case SystemKeysStart::Listening: return {};
        case SystemKeysStart::NoSystemKeys:
            // The text says where the keys can be had instead: started with Wine, the checker must
            // use the game's own prefix.
            return "There are no system-wide keys here: only the Windows checker, glimmerward-check.exe, has them. For a "
                   "game run with Wine, start that checker with Wine in the game's own Wine prefix (the same WINEPREFIX), "
                   "with --keys.";
        case SystemKeysStart::Failed: return "The keys could not be started (Windows error " + std::to_string(started.error) + ").";
    }
    return {};
}

std::vector<std::string> KeyListLines(const SystemKeysStarted& started, KeyModifiers modifiers, const PresetKeys& presets) {
    std::vector<std::string> lines;
    // Two passes put every problem before every working key, whatever their order in started.keys.
    for (const KeyRegistration& key : started.keys) {
        if (const std::string problem = KeyProblem(key, modifiers); !problem.empty()) lines.push_back(problem);
    }
    for (const KeyRegistration& key : started.keys) {
        // Keys that are not On are left out here; Taken and Failed keys were reported in the first
        // pass.
        if (key.state == KeyState::On) lines.push_back("  " + KeyName(key.key, modifiers) + "  " + KeyDoes(key.key, presets));
    }
    return lines;
}

std::vector<std::string> KeysStartLines(const SystemKeysStarted& started, KeyModifiers modifiers, const PresetKeys& presets) {
    // When the keys are not listening, the single reason replaces both the heading and the list.
    if (started.kind != SystemKeysStart::Listening) return {NoKeysText(started)};
    std::vector<std::string> lines{"Keys, while the game has the focus (each press changes the settings file once):"};
    for (std::string& line : KeyListLines(started, modifiers, presets)) lines.push_back(std::move(line));
    return lines;
}
