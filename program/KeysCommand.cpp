#include "program/KeysCommand.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <mutex>
#include <string>

#include "basis/Text.h"
#include "keys/KeyPress.h"
#include "keys/SystemKeys.h"
#include "page/KeyWords.h"
#include "presets/Presets.h"

namespace {

void Say(const std::string& text) {
    WriteText(stdout, text);
    std::fflush(stdout);
}

// "14:03:12", the computer's local time.
std::string ClockText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

struct KeysForSettings::Listening {
    std::filesystem::path settings;
    std::filesystem::path defaults;
    KeyModifiers modifiers;
    KeyMemory memory;  // the keys' own thread's alone
    SystemKeys keys;

    Listening(std::filesystem::path settingsPath, std::filesystem::path defaultsPath, KeyModifiers chosen)
        : settings(std::move(settingsPath)),
          defaults(std::move(defaultsPath)),
          modifiers(chosen),
          keys(chosen, [this](const SystemKey& key) { press(key); }) {}

    // On the keys' thread, one press at a time: the writer answers a busy file at once.
    void press(const SystemKey& key) {
        const PressOutcome outcome = PressKey(settings, defaults, key, memory);
        PlayKeySound(PressSound(outcome));
        Say(ClockText() + "  " + PressLine(outcome, modifiers) + "\n");
    }
};

KeysForSettings::KeysForSettings(std::filesystem::path settings, std::filesystem::path defaults, KeyModifiers modifiers)
    : listening_(std::make_unique<Listening>(std::move(settings), std::move(defaults), modifiers)) {
    const SystemKeysStarted& started = listening_->keys.started();
    switch (started.kind) {
        case SystemKeysStart::NoSystemKeys:
            Say("\nThere are no system-wide keys here: only the Windows checker, glimmerward-check.exe, has them. For a game "
                "run with Wine, start that checker with Wine in the game's own Wine prefix (the same WINEPREFIX), with "
                "--keys.\n");
            return;
        case SystemKeysStart::Failed:
            Say("\nThe keys could not be started (Windows error " + std::to_string(started.error) + ").\n");
            return;
        case SystemKeysStart::Listening: break;
    }
    Say("\nKeys, while the game has the focus (each press changes the settings file once):\n");
    const PresetKeys presets = ListPresetKeys(PresetFolder(listening_->settings));
    for (const std::string& line : KeyListLines(started, modifiers, presets)) Say(line + "\n");
}

KeysForSettings::~KeysForSettings() = default;

bool KeysForSettings::listening() const { return listening_->keys.started().kind == SystemKeysStart::Listening; }

void KeysForSettings::untilConsoleCloses() { listening_->keys.untilConsoleCloses(); }

ExitStatus ListenForKeys(const std::filesystem::path& settings, const std::filesystem::path& defaults, KeyModifiers modifiers) {
    KeysForSettings keys(settings, defaults, modifiers);
    if (!keys.listening()) return ExitStatus::UsageError;
    Say("The keys work until you close this window or press Ctrl+C in it.\n");
    keys.untilConsoleCloses();
    return ExitStatus::NothingWrong;
}
