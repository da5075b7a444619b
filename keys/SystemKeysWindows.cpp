// The keys on Windows: registered to a message-only window of the keys' own thread, whose
// message loop hands each fresh WM_HOTKEY to a second thread that calls the press function.
// A window, not the thread alone: where keys are registered to no window, Wine lets a second
// program take a combination that another holds, and the first stops receiving it.
#include "keys/KeySounds.h"
#include "keys/SystemKeys.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace {

// A key's id with the window: its place in the table, plus one (0 is no id).
constexpr int FirstKeyId = 1;

// How often the loop looks whether a held key was let go.
constexpr DWORD HeldKeyLook = 25;

UINT VirtualKey(const SystemKey& key) { return VK_F1 + key.functionKey - 1; }

UINT ModifierFlags(KeyModifiers modifiers) {
    return (modifiers.ctrl ? MOD_CONTROL : 0) | (modifiers.alt ? MOD_ALT : 0) | (modifiers.shift ? MOD_SHIFT : 0) |
           (modifiers.win ? MOD_WIN : 0) | MOD_NOREPEAT;
}

KeyRegistration Register(HWND window, int id, const SystemKey& key, UINT modifiers) {
    if (RegisterHotKey(window, id, modifiers, VirtualKey(key))) return {key, KeyState::On, 0};
    const DWORD error = GetLastError();
    return {key, error == ERROR_HOTKEY_ALREADY_REGISTERED ? KeyState::Taken : KeyState::Failed, error};
}

// Every key of the table, each with its place as its id.
std::vector<KeyRegistration> RegisterAll(HWND window, KeyModifiers modifiers) {
    std::vector<KeyRegistration> keys;
    for (std::size_t i = 0; i < SystemKeyTable.size(); ++i) {
        keys.push_back(Register(window, FirstKeyId + int(i), SystemKeyTable[i], ModifierFlags(modifiers)));
    }
    return keys;
}

void UnregisterAll(HWND window, const std::vector<KeyRegistration>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].state == KeyState::On) UnregisterHotKey(window, FirstKeyId + int(i));
    }
}

bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Tells a fresh press from a held key's repeats. Windows sends none with MOD_NOREPEAT, but Wine
// sends WM_HOTKEY again for every repeat. A press counts only for a key seen let go since its
// last press, and made after that was seen: one made before is a repeat, or came while a press's
// work kept the loop from looking, so a key held through a long piece of work never turns into
// many presses.
class HeldKeys {
public:
    // Whether a WM_HOTKEY of the key at `index`, made at `time`, is a fresh press; the key is
    // held from then.
    bool fresh(std::size_t index, DWORD time) {
        look(index);
        const std::optional<DWORD> letGo = letGoSeen_[index];
        if (held_[index] || (letGo && LONG(time - *letGo) <= 0)) return false;
        held_[index] = true;
        return true;
    }

    // Looks at every held key; each one let go is free for its next press.
    void lookAll() {
        for (std::size_t i = 0; i < held_.size(); ++i) look(i);
    }

    bool any() const {
        for (const bool held : held_) {
            if (held) return true;
        }
        return false;
    }

private:
    void look(std::size_t index) {
        if (held_[index] && !(GetAsyncKeyState(VirtualKey(SystemKeyTable[index])) & 0x8000)) {
            held_[index] = false;
            letGoSeen_[index] = GetTickCount();
        }
    }

    std::array<bool, SystemKeyTable.size()> held_{};
    std::array<std::optional<DWORD>, SystemKeyTable.size()> letGoSeen_{};
};

}  // namespace

struct SystemKeys::Listener {
    KeyModifiers modifiers;
    Press press;
    HANDLE stopAsked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;  // the message loop's
    DWORD threadId = 0;
    HANDLE presser = nullptr;  // calls `press`, so that the loop never waits on a press's work
    DWORD presserId = 0;
    SystemKeysStarted started;  // written by the thread before `ready`

    // The presses handed from the loop to the presser, in order.
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE handed = CONDITION_VARIABLE_INIT;
    std::deque<SystemKey> pending;
    bool stopping = false;

    ~Listener() {
        if (presser) CloseHandle(presser);
        if (thread) CloseHandle(thread);
        if (ready) CloseHandle(ready);
        if (stopAsked) CloseHandle(stopAsked);
    }

    static DWORD WINAPI Run(void* self) {
        static_cast<Listener*>(self)->run();
        return 0;
    }

    static DWORD WINAPI RunPresses(void* self) {
        static_cast<Listener*>(self)->runPresses();
        return 0;
    }

    void run() {
        const HWND window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            GetModuleHandleW(nullptr), nullptr);
        if (!window) {
            started = {SystemKeysStart::Failed, GetLastError(), {}};
            SetEvent(ready);
            return;
        }
        const std::vector<KeyRegistration> keys = RegisterAll(window, modifiers);
        // `started` is the constructor's from here on: the loop keeps to its own copy.
        started = {SystemKeysStart::Listening, 0, keys};
        SetEvent(ready);
        listen(window);
        UnregisterAll(window, keys);
        DestroyWindow(window);
    }

    // Until a stop is asked: each fresh press handed on once, in the order they came. The loop
    // does no work of a press itself, so it looks at a held key again within moments: a key
    // pressed twice in quick succession is two presses however long the first one's work takes.
    void listen(HWND window) {
        HeldKeys held;
        for (;;) {
            held.lookAll();
            const DWORD wait = held.any() ? HeldKeyLook : INFINITE;
            const DWORD woken = MsgWaitForMultipleObjectsEx(1, &stopAsked, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woken == WAIT_TIMEOUT) continue;
            if (woken != WAIT_OBJECT_0 + 1) return;  // a stop, or a wait that cannot be made
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (Signalled(stopAsked)) return;
                if (message.message == WM_HOTKEY && message.hwnd == window) {
                    const WPARAM index = message.wParam - FirstKeyId;
                    if (index < SystemKeyTable.size() && held.fresh(index, message.time)) hand(SystemKeyTable[index]);
                } else {
                    DispatchMessageW(&message);
                }
            }
        }
    }

    void hand(const SystemKey& key) {
        AcquireSRWLockExclusive(&lock);
        if (!stopping) pending.push_back(key);
        ReleaseSRWLockExclusive(&lock);
        WakeConditionVariable(&handed);
    }

    // Each press handed on, one at a time, until a stop is asked.
    void runPresses() {
        for (;;) {
            AcquireSRWLockExclusive(&lock);
            while (!stopping && pending.empty()) SleepConditionVariableSRW(&handed, &lock, INFINITE, 0);
            if (stopping) {
                ReleaseSRWLockExclusive(&lock);
                return;
            }
            const SystemKey key = pending.front();
            pending.pop_front();
            ReleaseSRWLockExclusive(&lock);
            press(key);
        }
    }

    // Takes no press more, and wakes both threads to end.
    void askStop() {
        AcquireSRWLockExclusive(&lock);
        stopping = true;
        ReleaseSRWLockExclusive(&lock);
        WakeAllConditionVariable(&handed);
        SetEvent(stopAsked);
    }
};

SystemKeys::SystemKeys(KeyModifiers modifiers, Press press)
    : listener_(std::make_unique<Listener>()) {
    Listener& listener = *listener_;
    listener.modifiers = modifiers;
    listener.press = std::move(press);
    if (!listener.stopAsked || !listener.ready) {
        started_ = {SystemKeysStart::Failed, GetLastError(), {}};
        return;
    }
    listener.presser = CreateThread(nullptr, 0, &Listener::RunPresses, &listener, 0, &listener.presserId);
    if (!listener.presser) {
        started_ = {SystemKeysStart::Failed, GetLastError(), {}};
        return;
    }
    listener.thread = CreateThread(nullptr, 0, &Listener::Run, &listener, 0, &listener.threadId);
    if (!listener.thread) {
        started_ = {SystemKeysStart::Failed, GetLastError(), {}};
        stop();
        return;
    }
    // The thread sets `ready` before anything that could keep it waiting.
    WaitForSingleObject(listener.ready, INFINITE);
    started_ = listener.started;
}

bool SystemWideKeysExist() { return true; }

SystemKeys::~SystemKeys() { stop(); }

void SystemKeys::stop() {
    Listener& listener = *listener_;
    listener.askStop();
    // From within a press only the loop is waited for: the presser ends once the press returns.
    const DWORD self = GetCurrentThreadId();
    if (listener.thread && self != listener.threadId) WaitForSingleObject(listener.thread, INFINITE);
    if (listener.presser && self != listener.presserId) WaitForSingleObject(listener.presser, INFINITE);
}

namespace {

// A closing console or Ctrl+C, handed from the system's handler thread to untilConsoleCloses,
// which stops the keys and then lets the handler return. The events live as long as the
// program, so a handler still returning never reaches keys already gone.
struct ConsoleStop {
    HANDLE asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

ConsoleStop& TheConsoleStop() {
    static ConsoleStop stop;
    return stop;
}

BOOL WINAPI OnConsoleEvent(DWORD) {
    // Returns once the keys are unregistered and a press under way has finished: a closing
    // window ends the process as soon as this returns.
    ConsoleStop& stop = TheConsoleStop();
    SetEvent(stop.asked);
    WaitForSingleObject(stop.done, INFINITE);
    return TRUE;
}

}  // namespace

void SystemKeys::untilConsoleCloses(const std::function<void()>& waiting) {
    Listener& listener = *listener_;
    if (!listener.thread) return;
    ConsoleStop& console = TheConsoleStop();
    const bool handled = console.asked && console.done;
    if (handled) {
        ResetEvent(console.asked);
        ResetEvent(console.done);
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
    waiting();
    const HANDLE ends[] = {listener.thread, console.asked};
    WaitForMultipleObjects(handled ? 2 : 1, ends, FALSE, INFINITE);
    stop();
    if (handled) {
        // In this order: the system may hold its list of handlers while one of them runs.
        SetEvent(console.done);
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    }
}

void PlayKeySound(KeySound sound) {
    // Asynchronous: the sound plays on the system's own thread; the bytes live as long as the
    // program. Without a sound device the call fails at once, and silence is the answer.
    PlaySoundW(reinterpret_cast<LPCWSTR>(KeySoundWave(sound).data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}
