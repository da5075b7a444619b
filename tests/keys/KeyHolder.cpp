// Holds system-wide keys for the keys' tests, as another program would: registers
// Ctrl+Shift+F<n> for each n given to a message-only window of its own, says for each "F<n> on"
// or "F<n> error <code>", then "ready"; ends after the first press it receives, saying
// "pressed F<n>", or after 20 seconds with "no press" and status 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const HWND window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::printf("no window: error %lu\n", GetLastError());
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const int key = std::atoi(argv[i]);
        if (RegisterHotKey(window, key, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_F1 + key - 1)) {
            std::printf("F%d on\n", key);
        } else {
            std::printf("F%d error %lu\n", key, GetLastError());
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const DWORD until = GetTickCount() + 20000;
    for (DWORD now = GetTickCount(); now < until; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_HOTKEY) {
                std::printf("pressed F%u\n", static_cast<unsigned>(message.wParam));
                return 0;
            }
            DispatchMessageW(&message);
        }
    }
    std::printf("no press\n");
    return 1;
}
