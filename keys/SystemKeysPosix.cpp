// Everywhere but Windows there are no system-wide keys to register: the program says so, and
// names the Windows checker, which has them under Wine too.
#include "keys/KeySounds.h"
#include "keys/SystemKeys.h"

struct SystemKeys::Listener {};

SystemKeys::SystemKeys(KeyModifiers, Press) : started_{SystemKeysStart::NoSystemKeys, 0, {}} {}

SystemKeys::~SystemKeys() = default;

bool SystemWideKeysExist() { return false; }

void SystemKeys::stop() {}

void SystemKeys::untilConsoleCloses(const std::function<void()>&) {}

void PlayKeySound(KeySound) {}
