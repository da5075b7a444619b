/*
 * Starts a program with its stdout and stderr joined into one pipe whose read end the object
 * keeps, and its stdin from a file or nothing. On Windows it uses CreateProcess with inherited
 * handles and polls the pipe with PeekNamedPipe; elsewhere it forks, execs and waits on the pipe
 * with poll. readSome is the only place output enters output_, and waitForOutput, finish and
 * interrupt all drive it. started_ and ended_ guard each call that waits or signals, so after the
 * process has been reaped these return at once and the destructor's kill does nothing.
 */
#include "tests/support/ChildProcess.h"

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32

ChildProcess::ChildProcess(const std::vector<std::string>& command, Console console, const std::string& input) {
    // Inheritable, so the input file and the pipe's write end reach the child through
    // CreateProcessA's inherit flag.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in = nullptr;
    if (!input.empty()) {
        in = CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // An input file that cannot be opened leaves started_ false with no handle held, so finish
        // and interrupt return -1.
        if (in == INVALID_HANDLE_VALUE) return;
    }
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        if (in) CloseHandle(in);
        return;
    }
    // The read end stays out of the child: a child's copy would keep the pipe open, and readSome
    // would never see its end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = in;
    std::string line;
    // Each argument is put in double quotes and joined by spaces: {"a b", "c"} gives "a b" "c".
    for (const std::string& argument : command) line += (line.empty() ? "\"" : " \"") + argument + "\"";
    PROCESS_INFORMATION process{};
    const DWORD flags = console == Console::Own ? CREATE_NEW_CONSOLE : 0;
    // CreateProcessA may write into the command line, hence line.data() rather than c_str().
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process);
    // The parent's copy of the write end goes even on success, so that once the child's side
    // closes, PeekNamedPipe fails and readSome reports the end.
    CloseHandle(writeEnd);
    if (in) CloseHandle(in);
    // Kept even when the start failed, so the destructor closes it.
    pipe_ = readEnd;
    if (!started_) return;
    // Only the process handle is needed, for waiting and for the exit code.
    CloseHandle(process.hThread);
    process_ = process.hProcess;
}

ChildProcess::~ChildProcess() {
    kill();
    if (process_) CloseHandle(process_);
    if (pipe_) CloseHandle(pipe_);
}

bool ChildProcess::readSome(int milliseconds) {
    // An anonymous pipe has no waiting read with a time limit: look, then nap.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) return false;  // the writer is gone
        if (available > 0) {
            char buffer[4096];
            DWORD got = 0;
            // At most what is already there, so ReadFile returns without waiting.
            if (!ReadFile(pipe_, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr)) return false;
            output_.append(buffer, got);
            return true;
        }
        // Running out of time is not the end: true lets the caller decide whether to wait again.
        if (std::chrono::steady_clock::now() >= until) return true;
        Sleep(10);
    }
}

int ChildProcess::finish() {
    if (!started_ || ended_) return -1;
    // The pipe is drained to its end before waiting, so a child blocked on a full pipe can still
    // write and exit.
    while (readSome(1000)) {
    }
    WaitForSingleObject(process_, INFINITE);
    ended_ = true;
    DWORD status = 0;
    return GetExitCodeProcess(process_, &status) ? static_cast<int>(status) : -1;
}

int ChildProcess::interrupt(double seconds) {
    if (!started_ || ended_) return -1;
    // Ctrl+C goes to every program of a console: this one joins the child's for the press, and
    // ignores the press itself until the child has ended.
    FreeConsole();
    // AttachConsole fails while this process has a console of its own, hence FreeConsole first.
    const bool attached = AttachConsole(GetProcessId(process_));
    // This process ignores Ctrl+C until the child has been ended, when the handler is restored.
    SetConsoleCtrlHandler(nullptr, TRUE);
    const bool pressed = attached && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    // Back to the parent's console, so the test's own output still goes there.
    AttachConsole(ATTACH_PARENT_PROCESS);
    int status = -1;
    if (pressed) {
        // The condition ignores the output and asks only whether the child has exited;
        // waitForOutput keeps reading meanwhile, so a child writing much does not block.
        waitForOutput([this](const std::string&) { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, seconds);
        if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) status = finish();
    }
    // A child still running after `seconds` is ended here and status stays -1; after finish,
    // ended_ is set and this does nothing.
    kill();
    SetConsoleCtrlHandler(nullptr, FALSE);
    return status;
}

void ChildProcess::kill() {
    if (!started_ || ended_) return;
    // The wait makes ended_ true only once the process is really gone.
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    ended_ = true;
}

#else

ChildProcess::ChildProcess(const std::vector<std::string>& command, Console, const std::string& input) {
    int ends[2];
    // After dup2 onto stdout and stderr the copies lose close-on-exec, so the child keeps only
    // those; both original ends close on exec.
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        std::vector<char*> arguments;
        for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        // execv does not search PATH, so command[0] must be a path; when it fails the child exits
        // 127, which finish returns.
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    // Without closing the write end here, read would never return 0 and finish would never stop
    // reading.
    close(ends[1]);
    pipe_ = ends[0];
    started_ = pid_ > 0;
}

ChildProcess::~ChildProcess() {
    kill();
    if (pipe_ >= 0) close(pipe_);
}

bool ChildProcess::readSome(int milliseconds) {
    pollfd watched{pipe_, POLLIN, 0};
    // Nothing ready in time is not the end of the output.
    if (poll(&watched, 1, milliseconds) <= 0) return true;
    char buffer[4096];
    const ssize_t got = read(pipe_, buffer, sizeof buffer);
    // read gives 0 once every write end is closed.
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

int ChildProcess::finish() {
    if (!started_ || ended_) return -1;
    while (readSome(1000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::terminate() {
    if (!started_ || ended_) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    // Unless the program catches SIGTERM and exits, it dies of the signal and this gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill() {
    if (!started_ || ended_) return;
    ::kill(pid_, SIGKILL);
    // Reaping it here leaves no zombie behind.
    waitpid(pid_, nullptr, 0);
    ended_ = true;
}

#endif

bool ChildProcess::waitForOutput(const std::function<bool(const std::string&)>& ready, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready(output_)) {
        // The condition is checked once more at the deadline or the end, so output from the last
        // read still counts; each read waits at most 100 ms, so the deadline is overshot by about
        // that much.
        if (!started_ || std::chrono::steady_clock::now() >= deadline || !readSome(100)) return ready(output_);
    }
    return true;
}
