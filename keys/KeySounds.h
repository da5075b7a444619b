// The short sounds that answer a system-wide key while the game has the focus, where the
// checker's window is out of sight. Each kind is a tune of its own, the same on every
// computer whatever its sound scheme (the system's own sounds are one and the same for
// several kinds in some schemes).
#pragma once

#include <span>

enum class KeySound {
    Changed,      // the settings changed: two rising tones
    NothingToDo,  // the key asked for what is already there, or for nothing: one middle tone
    Busy,         // the settings could not be changed now: two low tones
};

// The sound as the bytes of a WAV file (16-bit mono PCM), made once and kept for the
// program's life.
std::span<const unsigned char> KeySoundWave(KeySound sound);

// Starts the sound and returns at once, cutting one still playing short. Where there is no
// sound device (or no system-wide keys, natively) it plays nothing.
void PlayKeySound(KeySound sound);
