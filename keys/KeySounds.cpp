#include "keys/KeySounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

constexpr int SampleRate = 22050;
// A third of full scale: heard over a game, not startling.
constexpr double Loudness = 0.3 * 32767;
// Each tone fades in and out over this long, so that it starts and ends without a click.
constexpr int FadeSamples = SampleRate * 5 / 1000;

struct Tone {
    int hertz;  // 0: silence
    int milliseconds;
};

void Put(std::vector<unsigned char>& wave, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wave.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& wave, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) wave.push_back(static_cast<unsigned char>(tag[i]));
}

int Samples(Tone tone) { return SampleRate * tone.milliseconds / 1000; }

void PutTone(std::vector<unsigned char>& wave, Tone tone) {
    const int samples = Samples(tone);
    for (int i = 0; i < samples; ++i) {
        const double fade = std::min(1.0, std::min(i, samples - 1 - i) / double(FadeSamples));
        const double level = tone.hertz ? fade * std::sin(2 * std::numbers::pi * tone.hertz * i / SampleRate) : 0;
        Put(wave, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(Loudness * level))), 2);
    }
}

std::vector<unsigned char> Wave(std::initializer_list<Tone> tones) {
    std::uint32_t dataBytes = 0;
    for (const Tone tone : tones) dataBytes += 2 * Samples(tone);
    std::vector<unsigned char> wave;
    PutTag(wave, "RIFF");
    Put(wave, 36 + dataBytes, 4);
    PutTag(wave, "WAVE");
    PutTag(wave, "fmt ");
    Put(wave, 16, 4);              // the format's size
    Put(wave, 1, 2);               // PCM
    Put(wave, 1, 2);               // mono
    Put(wave, SampleRate, 4);
    Put(wave, SampleRate * 2, 4);  // bytes a second
    Put(wave, 2, 2);               // bytes a sample
    Put(wave, 16, 2);              // bits a sample
    PutTag(wave, "data");
    Put(wave, dataBytes, 4);
    for (const Tone tone : tones) PutTone(wave, tone);
    return wave;
}

}  // namespace

std::span<const unsigned char> KeySoundWave(KeySound sound) {
    // In the order of KeySound.
    static const std::array<std::vector<unsigned char>, 3> waves = {
        Wave({{660, 70}, {990, 90}}),
        Wave({{520, 110}}),
        Wave({{220, 80}, {0, 50}, {220, 80}}),
    };
    return waves[static_cast<int>(sound)];
}
