// The keyboard's input for the system-wide keys, sent through the system as a keyboard sends
// it (Windows).
#pragma once

#include "keys/KeyModifiers.h"

// F<functionKey> with `modifiers` held: the modifiers and the key down, the key `downs` times
// (more than once: held until the keyboard repeats it); or the key and the modifiers up.
// Whether all of it was sent.
bool SendKeyInput(KeyModifiers modifiers, int functionKey, bool up, int downs = 1);

// A press as a player makes it: down, held a moment, then up, and a moment before the next.
bool TypeKey(KeyModifiers modifiers, int functionKey);
