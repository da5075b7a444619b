#include "program/KeysCommand.h"

#include <cstdio>
#include <string>

#include "basis/Text.h"
#include "page/KeyWords.h"
#include "page/KeysForSettings.h"
#include "presets/Presets.h"

namespace {

void Say(const std::string& text) {
    WriteText(stdout, text);
    std::fflush(stdout);
}

}  // namespace

ExitStatus ListenForKeys(const std::filesystem::path& settings, const std::filesystem::path& defaults, KeyModifiers modifiers) {
    KeysForSettings keys(settings, defaults, modifiers, [](const std::string& line) { Say(line + "\n"); });
    const std::vector<std::string> lines = KeysStartLines(keys.started(), modifiers, ListPresetKeys(PresetFolder(settings)));
    Say("\n");
    for (const std::string& line : lines) Say(line + "\n");
    if (keys.started().kind != SystemKeysStart::Listening) return ExitStatus::UsageError;
    keys.untilConsoleCloses([] { Say("The keys work until you close this window or press Ctrl+C in it.\n"); });
    Say("The keys are off.\n");
    return ExitStatus::NothingWrong;
}
