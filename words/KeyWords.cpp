/*
 * Turns the outcomes of the system-wide keys into the player's lines through the `Words` catalog.
 * A press becomes one line: `KeyName` for the key pressed, then `PressText`, which picks a
 * sentence for each `PressResult`. `PressSound` picks the sound for the same press. When the keys
 * start, `KeysStartLines` gives either the single reason there are no keys, or a heading followed
 * by `KeyListLines`. That list shows every key's problem first, then each working key with what it
 * does now. Nothing is stored between calls, so the functions can be called in any order.
 */
#include "words/ReportWords.h"
#include "words/KeyWords.h"

#include <cstdint>

#include "basis/Text.h"
#include "words/PresetWords.h"

namespace {

// Widens a size to the 64-bit count that `words.counted` and the message arguments take.
std::uint64_t Number(std::size_t value) { return static_cast<std::uint64_t>(value); }

// Several problems on one line of the window, joined as the catalog joins them.
std::string ProblemList(const Words& words, std::span<const std::string> problems) {
    std::string list;
    for (const std::string& problem : problems) {
        list = list.empty() ? problem : words(Msg::KeysProblemList, {{"list", list}, {"item", problem}});
    }
    return list;
}

// `wentBack` is checked before the key's action, so a press that went back uses the back sentence
// even on the defaults key. The count is the number of changes the write made and picks the plural
// form.
std::string ChangedText(const Words& words, const PressOutcome& outcome) {
    const std::uint64_t count = Number(outcome.write.changes.size());
    if (outcome.wentBack) return words.counted(Msg::KeysPressedBack, count);
    if (outcome.key.action == KeyAction::Defaults) return words.counted(Msg::KeysPressedDefaults, count);
    return words.counted(Msg::KeysPressedPreset, count, {{"preset", outcome.preset}});
}

std::string PressText(const Words& words, const PressOutcome& outcome, std::span<const std::string> writeProblems) {
    // The key's preset number. Only the NoPreset and NumberTwice sentences use it; `next` marks
    // the key that steps to the next numbered preset.
    const std::uint64_t number = Number(static_cast<std::size_t>(outcome.key.preset));
    const bool next = outcome.key.action == KeyAction::NextPreset;
    switch (outcome.result) {
        case PressResult::Changed: return ChangedText(words, outcome);
        case PressResult::NoPreset:
            // For the next-preset key there are no numbered presets at all; for a numbered key,
            // only that number is missing.
            return next ? words(Msg::KeysPressedNoNumbers) : words(Msg::KeysPressedNoPreset, {{"key", number}});
        case PressResult::LookOnAlready: return words(next ? Msg::KeysPressedNextOn : Msg::KeysPressedLookOn);
        case PressResult::NumberTwice:
            // Every preset that claims the key's number is quoted and listed, so the player can
            // see which names to renumber.
            return words(Msg::KeysPressedNumberTwice, {{"presets", QuotedListText(words, outcome.claimants)}, {"key", number}});
        case PressResult::PresetRefused: {
            // The preset's problems are made into sentences and then joined by `ProblemList` onto
            // the press's single line.
            const std::vector<std::string> problems = PresetProblemLines(words, outcome.problems);
            return words(Msg::KeysPressedPresetRefused, {{"preset", outcome.preset}, {"problems", ProblemList(words, problems)}});
        }
        case PressResult::Busy: return words(Msg::KeysPressedBusy);
        case PressResult::NotWritten:
            // Without the writer's own words the plain sentence is used, never an empty "because".
            if (writeProblems.empty()) return words(Msg::KeysPressedNotWritten);
            return words(Msg::KeysPressedNotWrittenBecause, {{"problems", ProblemList(words, writeProblems)}});
    }
    // Reached only for a result outside the listed cases, and gives an empty text.
    return {};
}

}  // namespace

// Modifier names always come in the fixed order Ctrl, Alt, Shift, Win, whatever order they were
// set in, and they come from no catalog. For example, ctrl and shift with function key 2 give
// "Ctrl+Shift+F2".
std::string KeyName(const SystemKey& key, KeyModifiers modifiers) {
    std::string name;
    if (modifiers.ctrl) name += "Ctrl+";
    if (modifiers.alt) name += "Alt+";
    if (modifiers.shift) name += "Shift+";
    if (modifiers.win) name += "Win+";
    return name + "F" + std::to_string(key.functionKey);
}

std::string KeyMeaning(const Words& words, const SystemKey& key) {
    switch (key.action) {
        case KeyAction::Preset: return words(Msg::KeysMeansPreset, {{"key", key.preset}});
        case KeyAction::Defaults: return words(Msg::KeysMeansDefaults);
        case KeyAction::NextPreset: return words(Msg::KeysMeansNext);
    }
    return {};
}

std::string ModifiersProblemText(const Words& words, const ModifiersRead& read) {
    switch (read.problem) {
        case ModifiersProblem::None: return {};
        case ModifiersProblem::Empty: return words(Msg::KeysModifiersEmpty);
        case ModifiersProblem::MissingWord: return words(Msg::KeysModifiersMissingWord);
        case ModifiersProblem::UnknownWord: return words(Msg::KeysModifiersUnknownWord, {{"word", read.word}});
        case ModifiersProblem::Repeated: return words(Msg::KeysModifiersRepeated, {{"word", read.word}});
    }
    return {};
}

std::string PressLine(const Words& words, const PressOutcome& outcome, KeyModifiers modifiers,
                      std::span<const std::string> writeProblems) {
    // Two columns: the key pressed, then what it did.
    return KeyName(outcome.key, modifiers) + "  " + PressText(words, outcome, writeProblems);
}

// Only Changed and Busy have sounds of their own. Every other result, including a refused preset
// or a write that failed, sounds as NothingToDo.
KeySound PressSound(const PressOutcome& outcome) {
    switch (outcome.result) {
        case PressResult::Changed: return KeySound::Changed;
        case PressResult::Busy: return KeySound::Busy;
        default: return KeySound::NothingToDo;
    }
}

std::string KeyDoes(const Words& words, const SystemKey& key, const PresetKeys& presets) {
    // The defaults key and the next-preset key do not depend on the presets, so they read the same
    // as their fixed meaning.
    if (key.action != KeyAction::Preset) return KeyMeaning(words, key);
    const std::vector<std::string>& carriers = presets.carrying(key.preset);
    // The number of presets carrying the key's number picks the sentence. With none, the number is
    // free; with more than one, all are listed, because the press cannot choose; with exactly one,
    // it is named.
    if (carriers.empty()) return words(Msg::KeysDoesNoPreset, {{"key", key.preset}});
    if (carriers.size() > 1) return words(Msg::KeysDoesSeveral, {{"key", key.preset}, {"presets", QuotedListText(words, carriers)}});
    return words(Msg::KeysDoesPreset, {{"key", key.preset}, {"preset", carriers.front()}});
}

std::string KeyProblem(const Words& words, const KeyRegistration& key, KeyModifiers modifiers) {
    switch (key.state) {
        case KeyState::On: return {};
        // Both problem sentences name the key with its modifiers, as the player would press it.
        case KeyState::Taken: return words(Msg::KeysHeldElsewhere, {{"key", KeyName(key.key, modifiers)}});
        case KeyState::Failed:
            // The registration's error code is shown as a plain unsigned number.
            return words(Msg::KeysNotTaken, {{"key", KeyName(key.key, modifiers)}, {"error", static_cast<std::uint64_t>(key.error)}});
    }
    return {};
}

std::string NoKeysText(const Words& words, const SystemKeysStarted& started) {
    // Empty while listening, so callers can test the text for emptiness.
    switch (started.kind) {
        case SystemKeysStart::Listening: return {};
        case SystemKeysStart::NoSystemKeys: return words(Msg::KeysNoneHere);
        case SystemKeysStart::Failed: return words(Msg::KeysNotStarted, {{"error", static_cast<std::uint64_t>(started.error)}});
    }
    return {};
}

// Two passes over the same keys put every problem line before every working key. A Taken or Failed
// key appears only in the first pass, and an On key only in the second.
std::vector<std::string> KeyListLines(const Words& words, const SystemKeysStarted& started, KeyModifiers modifiers,
                                      const PresetKeys& presets) {
    std::vector<std::string> lines;
    for (const KeyRegistration& key : started.keys) {
        if (const std::string problem = KeyProblem(words, key, modifiers); !problem.empty()) lines.push_back(problem);
    }
    for (const KeyRegistration& key : started.keys) {
        // Two columns, indented under the list's head.
        if (key.state == KeyState::On) lines.push_back("  " + KeyName(key.key, modifiers) + "  " + KeyDoes(words, key.key, presets));
    }
    return lines;
}

std::vector<std::string> KeysStartLines(const Words& words, const SystemKeysStarted& started, KeyModifiers modifiers,
                                        const PresetKeys& presets) {
    // When not listening there is exactly one line, the reason. When listening, the heading always
    // comes first, even when every key failed and only problems follow it.
    if (started.kind != SystemKeysStart::Listening) return {NoKeysText(words, started)};
    std::vector<std::string> lines{words(Msg::KeysListHead)};
    for (std::string& line : KeyListLines(words, started, modifiers, presets)) lines.push_back(std::move(line));
    return lines;
}
