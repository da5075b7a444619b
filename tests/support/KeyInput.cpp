#include "tests/support/KeyInput.h"

#include <windows.h>

#include <vector>

bool SendKeyInput(KeyModifiers modifiers, int functionKey, bool up, int downs) {
    std::vector<WORD> heldKeys;
    if (modifiers.ctrl) heldKeys.push_back(VK_CONTROL);
    if (modifiers.alt) heldKeys.push_back(VK_MENU);
    if (modifiers.shift) heldKeys.push_back(VK_SHIFT);
    if (modifiers.win) heldKeys.push_back(VK_LWIN);
    const WORD key = WORD(VK_F1 + functionKey - 1);
    std::vector<INPUT> inputs;
    const auto add = [&inputs, up](WORD code) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (up) {
        add(key);
        for (auto modifier = heldKeys.rbegin(); modifier != heldKeys.rend(); ++modifier) add(*modifier);
    } else {
        for (const WORD modifier : heldKeys) add(modifier);
        for (int i = 0; i < downs; ++i) add(key);
    }
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool TypeKey(KeyModifiers modifiers, int functionKey) {
    // Held, then let go, for as long as the quickest player's finger: the keys tell a fresh press
    // from a held key's repeat by seeing the key let go, so a press must not come back sooner.
    constexpr DWORD Held = 40;
    constexpr DWORD LetGo = 80;
    if (!SendKeyInput(modifiers, functionKey, false)) return false;
    Sleep(Held);
    const bool sent = SendKeyInput(modifiers, functionKey, true);
    Sleep(LetGo);
    return sent;
}
