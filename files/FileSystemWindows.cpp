// The Windows side of the tools' file system: wide calls throughout, so that a path keeps
// every letter; only the plug-in's own narrow view is judged in the ANSI code page.
#include "files/FileSystem.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// UTF-16 as UTF-8, a lone surrogate shown as \uDXXX rather than lost.
std::string Utf8FromWide(std::wstring_view wide) {
    std::string text;
    const auto put = [&text](char32_t c) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | c >> 18);
            text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            put(0x10000 + ((unit - 0xD800) << 10) + (wide[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit < 0xE000) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            text += escaped;
        } else {
            put(unit);
        }
    }
    return text;
}

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, converted.data(), wide);
    return converted;
}

// `wide` through the ANSI code page as the narrow calls convert it: best-fit look-alikes
// where the code page has them, else its default character.
std::string ToAnsi(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::wstring FromAnsi(std::string_view narrow) {
    if (narrow.empty()) return {};
    const int size = static_cast<int>(narrow.size());
    const int wide = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, converted.data(), wide);
    return converted;
}

}  // namespace

fs::path PathFromText(std::string_view text) { return fs::path(WideFromUtf8(text)); }

std::string PathText(const fs::path& path) { return Utf8FromWide(path.native()); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide) {  // no wide command line to be had: the narrow one is all there is
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

fs::path OwnExecutable() {
    // Paths may be longer than MAX_PATH: grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return fs::path(path);
        }
        path.resize(path.size() * 2);
    }
}

void WriteText(std::FILE* stream, std::string_view text) {
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);  // what went out through the stream first stays first
        const std::wstring wide = WideFromUtf8(text);
        DWORD written = 0;
        if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

void ReadInputAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

bool OwnsConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

bool PathExists(const fs::path& path) { return _waccess(path.c_str(), 0) == 0; }

NarrowPath PluginNarrowPath(const fs::path& path) {
    NarrowPath narrow;
    narrow.codePage = GetACP();
    const std::wstring& wide = path.native();
    const std::string ansi = ToAnsi(wide);
    const std::wstring back = FromAnsi(ansi);
    narrow.bytes = ansi.size();
    narrow.held = back == wide;
    if (narrow.held) return narrow;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size();
        const std::wstring_view letter(wide.data() + i, pair ? 2 : 1);
        if (pair) ++i;
        if (FromAnsi(ToAnsi(letter)) == letter) continue;
        const std::string text = Utf8FromWide(letter);
        if (std::find(narrow.lost.begin(), narrow.lost.end(), text) == narrow.lost.end()) narrow.lost.push_back(text);
    }
    // A "?" names no file; a look-alike letter names another folder, which may exist.
    const auto questions = [](std::wstring_view text) { return std::count(text.begin(), text.end(), L'?'); };
    if (questions(back) == questions(wide)) narrow.seenAs = fs::path(back);
    return narrow;
}
