/*
 * Runs --keys: a KeysForSettings listener prints each line it gets, the start lines and preset
 * keys follow, then the call blocks until the console closes.
 */
#include "program/KeysCommand.h"

#include <cstdio>
#include <string>

#include "basis/Text.h"
#include "page/KeysForSettings.h"
#include "presets/Presets.h"
#include "words/KeyWords.h"

namespace {

// Flushed at once, so each line shows while the listener waits.
void Say(const std::string& text) {
    WriteText(stdout, text);
    std::fflush(stdout);
}

}  // namespace

ExitStatus ListenForKeys(const Words& words, const std::filesystem::path& settings, const std::filesystem::path& defaults,
                         KeyModifiers modifiers) {
    KeysForSettings keys(settings, defaults, modifiers, [](const std::string& line) { Say(line + "\n"); },
                         [&words] { return words; });
    const std::vector<std::string> lines = KeysStartLines(words, keys.started(), modifiers, ListPresetKeys(PresetFolder(settings)));
    Say("\n");
    for (const std::string& line : lines) Say(line + "\n");
    // When listening did not start, the start lines above have already said why.
    if (keys.started().kind != SystemKeysStart::Listening) return ExitStatus::UsageError;
    keys.untilConsoleCloses([&words] { Say(words(Msg::KeysWorking) + "\n"); });
    Say(words(Msg::KeysOff) + "\n");
    return ExitStatus::NothingWrong;
}
