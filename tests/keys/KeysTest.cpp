/*
 * Checks three parts of the key handling without any real keyboard. It parses modifier texts such
 * as "ctrl+shift" into a KeyModifiers value or a named problem. It checks the byte layout and tone
 * content of each built-in key sound. Away from Windows, it checks that SystemKeys registers
 * nothing and never calls its handler. The sound check reads the wave with the little-endian
 * Number helper and counts rising zero crossings per tone to confirm each frequency.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "keys/KeyModifiers.h"
#include "keys/KeySounds.h"
#include "keys/SystemKeys.h"

namespace {

// One row of the modifier table; `modifiers` is compared only when `problem` is None, and `word`
// is the exact spelling the reader reports, in its original case.
struct ModifiersCase {
    const char* text;
    ModifiersProblem problem;
    KeyModifiers modifiers;  // when there is no problem
    const char* word;        // the word the problem names
};

TEST(KeyModifiers, ReadsEachModifierOnceInAnyCaseAndNamesWhatIsWrong) {
    const ModifiersCase cases[] = {
        {"ctrl+shift", ModifiersProblem::None, {.ctrl = true, .shift = true}, ""},
        {"ctrl+alt+shift", ModifiersProblem::None, {.ctrl = true, .alt = true, .shift = true}, ""},
        {"Shift+CTRL", ModifiersProblem::None, {.ctrl = true, .shift = true}, ""},
        {"win", ModifiersProblem::None, {.win = true}, ""},
        {"alt + Win", ModifiersProblem::None, {.alt = true, .win = true}, ""},
        {"ctrl+alt+shift+win", ModifiersProblem::None, {true, true, true, true}, ""},
        {"", ModifiersProblem::Empty, {}, ""},
        {"  ", ModifiersProblem::Empty, {}, ""},
        {"ctrl+", ModifiersProblem::MissingWord, {}, ""},
        {"+shift", ModifiersProblem::MissingWord, {}, ""},
        {"ctrl++shift", ModifiersProblem::MissingWord, {}, ""},
        {"ctrl+ +shift", ModifiersProblem::MissingWord, {}, ""},
        {"ctrl+control", ModifiersProblem::UnknownWord, {}, "control"},
        {"Strg+Umschalt", ModifiersProblem::UnknownWord, {}, "Strg"},
        {"ctrl-shift", ModifiersProblem::UnknownWord, {}, "ctrl-shift"},
        {"ctrl+shift+Ctrl", ModifiersProblem::Repeated, {}, "Ctrl"},
        {"alt+ALT", ModifiersProblem::Repeated, {}, "ALT"},
    };
    for (const ModifiersCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const ModifiersRead read = ReadKeyModifiers(c.text);
        EXPECT_EQ(c.problem, read.problem);
        // Compared on every row, so a row with no problem also checks that the reported word is
        // empty.
        EXPECT_EQ(c.word, read.word);
        if (c.problem == ModifiersProblem::None) {
            EXPECT_EQ(c.modifiers, read.modifiers);
        }
    }
    // Ties the default modifiers to the plain reading of "ctrl+shift".
    EXPECT_EQ(DefaultKeyModifiers, ReadKeyModifiers("ctrl+shift").modifiers);
}

// Reads `size` bytes from `at` as a little-endian unsigned number, starting from the last byte:
// bytes 0x44 0xAC read with size 2 give 0xAC44, which is 44100.
std::uint32_t Number(std::span<const unsigned char> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

struct Tone {
    int hertz;  // 0: silence
    int milliseconds;
};

struct SoundCase {
    KeySound sound;
    std::vector<Tone> tones;
};

// A RIFF header of 12 bytes, the 24-byte fmt chunk and the data chunk's 8-byte header: 12 + 24 + 8
// = 44 bytes before the first sample.
constexpr std::size_t HeaderBytes = 44;
constexpr int SampleRate = 22050;

// How often the samples cross zero going up: a tone's frequency, times its length.
int RisingCrossings(std::span<const unsigned char> wave, std::size_t first, std::size_t count) {
    int crossings = 0;
    for (std::size_t i = first + 1; i < first + count; ++i) {
        // Samples are 16-bit signed values, two bytes each after the header; the cast turns, for
        // example, 0xFFFF into -1.
        const auto before = static_cast<std::int16_t>(Number(wave, HeaderBytes + 2 * (i - 1), 2));
        const auto now = static_cast<std::int16_t>(Number(wave, HeaderBytes + 2 * i, 2));
        if (before < 0 && now >= 0) ++crossings;
    }
    return crossings;
}

TEST(KeySounds, EachKindIsAShortWaveOfItsOwnTones) {
    const SoundCase cases[] = {
        {KeySound::Changed, {{660, 70}, {990, 90}}},
        {KeySound::NothingToDo, {{520, 110}}},
        {KeySound::Busy, {{220, 80}, {0, 50}, {220, 80}}},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sound));
        const std::span<const unsigned char> wave = KeySoundWave(c.sound);
        std::size_t samples = 0;
        // Integer division per tone, as the wave is expected to round: 70 ms gives 22050 * 70 /
        // 1000 = 1543 samples, and 90 ms gives 1984.
        for (const Tone& tone : c.tones) samples += SampleRate * tone.milliseconds / 1000;
        ASSERT_EQ(HeaderBytes + 2 * samples, wave.size());
        EXPECT_EQ(0, std::memcmp(wave.data(), "RIFF", 4));
        // The RIFF size counts every byte after its own field, that is, all but the first 8.
        EXPECT_EQ(wave.size() - 8, Number(wave, 4, 4));
        EXPECT_EQ(0, std::memcmp(wave.data() + 8, "WAVEfmt ", 8));
        EXPECT_EQ(16u, Number(wave, 16, 4));
        EXPECT_EQ(1u, Number(wave, 20, 2)) << "PCM";
        EXPECT_EQ(1u, Number(wave, 22, 2)) << "mono";
        EXPECT_EQ(std::uint32_t(SampleRate), Number(wave, 24, 4));
        // The byte rate is the sample rate times the 2-byte block of one mono 16-bit sample.
        EXPECT_EQ(std::uint32_t(SampleRate * 2), Number(wave, 28, 4));
        EXPECT_EQ(2u, Number(wave, 32, 2));
        EXPECT_EQ(16u, Number(wave, 34, 2));
        EXPECT_EQ(0, std::memcmp(wave.data() + 36, "data", 4));
        EXPECT_EQ(2 * samples, Number(wave, 40, 4));

        std::size_t first = 0;
        for (const Tone& tone : c.tones) {
            const std::size_t count = SampleRate * tone.milliseconds / 1000;
            // 660 Hz over 70 ms should cross zero upward about 46.2 times, and a silent tone
            // expects 0; the 1.5 margin allows for a partial cycle at each edge of a tone.
            const double expected = tone.hertz * tone.milliseconds / 1000.0;
            EXPECT_NEAR(expected, RisingCrossings(wave, first, count), 1.5) << tone.hertz << " Hz";
            // Tones are laid out back to back, so the next tone begins where this one's samples
            // end.
            first += count;
        }
    }
}

#ifndef _WIN32
// On Windows, system_keys_tests presses the real keys.
TEST(SystemKeys, OnThisSystemThereAreNone) {
    int presses = 0;
    SystemKeys keys(DefaultKeyModifiers, [&presses](const SystemKey&) { ++presses; });
    // Without a system to register with, the start reports NoSystemKeys and lists no keys at all.
    EXPECT_EQ(SystemKeysStart::NoSystemKeys, keys.started().kind);
    EXPECT_TRUE(keys.started().keys.empty());
    keys.stop();
    // Stopping must not have called the handler.
    EXPECT_EQ(0, presses);
}
#endif

}  // namespace
