/*
 * Owns the system-wide keys for one settings file, and turns each press into one write of that
 * file, a sound and a line stamped with the local time. The public class holds only a pointer to
 * Listening. Listening keeps the paths, the chosen modifiers, the two callbacks, the press memory
 * and the SystemKeys object, and the accessors read through that pointer. SystemKeys is handed a
 * callback into Listening::press, so every press goes through that one method.
 */
#include "page/KeysForSettings.h"

#include <chrono>
#include <ctime>

#include "keys/KeyPress.h"
#include "words/ChangeWords.h"
#include "words/KeyWords.h"

namespace {

// "14:03:12", the computer's local time.
std::string ClockText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    // localtime_s and localtime_r both fill the caller's own tm rather than a shared one, but
    // their arguments come in opposite order, hence the two calls.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    // "HH:MM:SS" is eight characters plus the terminator, so it fits the 16-byte buffer.
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

struct KeysForSettings::Listening {
    std::filesystem::path settings;
    std::filesystem::path defaults;
    KeyModifiers modifiers;
    std::function<void(const std::string&)> say;
    std::function<Words()> language;
    KeyMemory memory;  // the presses' alone, one at a time
    // Declared last, so keys is built after every member that press reads, and destroyed first,
    // before those members go.
    SystemKeys keys;

    Listening(std::filesystem::path settingsPath, std::filesystem::path defaultsPath, KeyModifiers chosen,
              std::function<void(const std::string&)> sayLine, std::function<Words()> words)
        : settings(std::move(settingsPath)),
          defaults(std::move(defaultsPath)),
          modifiers(chosen),
          say(std::move(sayLine)),
          language(std::move(words)),
          keys(chosen, [this](const SystemKey& key) { press(key); }) {}

    // One press at a time, on a thread of the keys' own: the writer answers a busy file at once.
    void press(const SystemKey& key) {
        // The same memory object is passed to every press.
        const PressOutcome outcome = PressKey(settings, defaults, key, memory);
        // The sound comes before the line is built and said.
        PlayKeySound(PressSound(outcome));
        // The words are fetched anew at each press, so a language changed meanwhile shows in the
        // next line.
        const Words words = language();
        const std::vector<std::string> writeProblems = WriteProblemLines(words, outcome.write.problems, {});
        say(ClockText() + "  " + PressLine(words, outcome, modifiers, writeProblems));
    }
};

KeysForSettings::KeysForSettings(std::filesystem::path settings, std::filesystem::path defaults, KeyModifiers modifiers,
                                 std::function<void(const std::string&)> say, std::function<Words()> language)
    : listening_(std::make_unique<Listening>(std::move(settings), std::move(defaults), modifiers, std::move(say),
                                             std::move(language))) {}

KeysForSettings::~KeysForSettings() = default;

const SystemKeysStarted& KeysForSettings::started() const { return listening_->keys.started(); }

KeyModifiers KeysForSettings::modifiers() const { return listening_->modifiers; }

const std::filesystem::path& KeysForSettings::settings() const { return listening_->settings; }

void KeysForSettings::untilConsoleCloses(const std::function<void()>& waiting) {
    listening_->keys.untilConsoleCloses(waiting);
}
