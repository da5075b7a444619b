// The Windows side of the tools' file system: wide calls throughout, so that a path keeps
// every letter; only the plug-in's own narrow view is judged in the ANSI code page.
#include "files/FileSystem.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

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

// `text` of the code page `codePage` in UTF-16.
std::wstring WideFrom(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0) MultiByteToWideChar(codePage, 0, text.data(), size, converted.data(), wide);
    return converted;
}

std::wstring WideFromUtf8(std::string_view text) { return WideFrom(CP_UTF8, text); }
std::wstring FromAnsi(std::string_view narrow) { return WideFrom(CP_ACP, narrow); }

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

std::optional<std::size_t> ConsoleColumns(std::FILE* stream) {
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return std::nullopt;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width <= 0) return std::nullopt;
    return static_cast<std::size_t>(width);
}

void ReadInputAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

bool OwnsConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

std::vector<std::string> PreferredLanguages() {
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    // A list of names, each ended by a NUL, the list by one more.
    std::vector<std::string> languages;
    for (std::size_t at = 0; at < names.size() && names[at] != L'\0';) {
        const std::size_t end = names.find(L'\0', at);
        languages.push_back(Utf8FromWide(std::wstring_view(names).substr(at, end - at)));
        at = end + 1;
    }
    return languages;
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

// --- Files and folders --------------------------------------------------------------------

std::string SystemErrorText(const SystemFailure& failure) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(failure.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text != nullptr ? std::wstring_view(text, length) : std::wstring_view());
    if (text != nullptr) LocalFree(text);
    // The system ends its message with a full stop and a line end, which a sentence around it has.
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L'.' || words.back() == L' ')) {
        words.pop_back();
    }
    return words.empty() ? std::to_string(failure.code) : Utf8FromWide(words);
}

namespace {

HANDLE AsHandle(const FileHandle& file) { return reinterpret_cast<HANDLE>(file.value()); }
FileHandle Owning(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? FileHandle() : FileHandle(reinterpret_cast<std::intptr_t>(handle));
}

SystemFailure FailureOf(DWORD error) {
    const auto kind = [error] {
        switch (error) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: return SystemError::Missing;
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS: return SystemError::Exists;
            case ERROR_ACCESS_DENIED: return SystemError::NotAllowed;
            case ERROR_WRITE_PROTECT: return SystemError::WriteProtected;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL: return SystemError::DiskFull;
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION: return SystemError::InUse;
            default: return SystemError::Other;
        }
    };
    return {kind(), error};
}

// What the tools judge an opened file by, asked of the handle as its basic and standard
// information. Unlike GetFileInformationByHandle these need no volume serial number, which Wine
// fetches from its mount manager, another process: half a millisecond each time, and tens of
// milliseconds at times while a game reads the file in a loop.
struct HandleFacts {
    bool disk = false;   // a file or folder on a disk, not a device, pipe or console
    bool known = false;  // and its facts could be read
    DWORD attributes = 0;
    std::uint64_t size = 0;
};

HandleFacts FactsOf(const FileHandle& file) {
    HandleFacts facts;
    facts.disk = GetFileType(AsHandle(file)) == FILE_TYPE_DISK;
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    facts.known = facts.disk && GetFileInformationByHandleEx(AsHandle(file), FileBasicInfo, &basic, sizeof basic) &&
                  GetFileInformationByHandleEx(AsHandle(file), FileStandardInfo, &standard, sizeof standard);
    if (!facts.known) return facts;
    facts.attributes = basic.FileAttributes;
    facts.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    return facts;
}

bool IsPlainFile(const HandleFacts& facts) {
    return facts.known && !(facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// A file or folder opened as itself: a link or a junction is the handle's, not followed.
FileHandle OpenAsItIs(const fs::path& path, DWORD access) {
    return Owning(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

enum class AtNewName { Stays, Replaced };

// Gives the file opened as `file` the further name `to` through the handle itself, as
// CreateHardLinkW does through a handle of its own: what is at the file's own name meanwhile does
// not matter. A Windows error code, or 0.
DWORD LinkThroughHandle(const FileHandle& file, const fs::path& to, AtNewName there) {
    UNICODE_STRING name;
    if (!RtlDosPathNameToNtPathName_U(to.c_str(), &name, nullptr, nullptr)) return ERROR_INVALID_NAME;
    std::vector<char> buffer(offsetof(FILE_LINK_INFORMATION, FileName) + name.Length);
    auto* link = reinterpret_cast<FILE_LINK_INFORMATION*>(buffer.data());
    link->ReplaceIfExists = there == AtNewName::Replaced;
    link->RootDirectory = nullptr;
    link->FileNameLength = name.Length;
    std::memcpy(link->FileName, name.Buffer, name.Length);
    RtlFreeUnicodeString(&name);
    IO_STATUS_BLOCK status;
    const NTSTATUS linked =
        NtSetInformationFile(AsHandle(file), &status, link, static_cast<ULONG>(buffer.size()), FileLinkInformation);
    return linked >= 0 ? 0 : RtlNtStatusToDosError(linked);  // a status below 0 is a failure
}

// Attributes that a file's new version keeps; read-only is refused before, a folder is none.
DWORD KeptAttributes(const FileTraits& like) {
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = like.known ? like.attributes & kept : 0;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

void FileHandle::close() {
    if (value_ != None) CloseHandle(reinterpret_cast<HANDLE>(value_));
    value_ = None;
}

OpenedFile OpenForReading(const fs::path& path, LinkRule links) {
    OpenedFile opened;
    // A reparse point opened as itself: a link or a junction is seen on the handle, not followed.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == LinkRule::NotFollowed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    opened.handle = Owning(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, flags, nullptr));
    if (!opened.handle.isOpen()) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
        opened.kind = missing ? FileKind::Missing : FileKind::Unreadable;
        return opened;
    }
    const HandleFacts facts = FactsOf(opened.handle);
    if (!facts.disk) {  // NUL, CON, a pipe
        opened.kind = FileKind::NotAFile;
    } else if (!facts.known) {
        opened.kind = FileKind::Unreadable;
    } else if (links == LinkRule::NotFollowed && (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        opened.kind = FileKind::Link;
    } else if (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) {
        opened.kind = FileKind::Folder;
    } else {
        opened.kind = FileKind::File;
        opened.size = facts.size;
        opened.traits.known = true;
        opened.traits.attributes = facts.attributes;
    }
    return opened;
}

namespace {

// What the attributes of `path` say of it. They are a reparse point's own: a link or a junction
// is not followed, and is Link where `links` asks for it.
PathLook LookAtAttributes(const fs::path& path, bool links) {
    PathLook look;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME) {
            look.kind = FileKind::Unreadable;
        }
        return look;
    }
    look.kind = links && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FileKind::Link
                : (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)             ? FileKind::Folder
                                                                                 : FileKind::File;
    look.traits.known = true;
    look.traits.attributes = data.dwFileAttributes;
    return look;
}

}  // namespace

PathLook LookAtPathAsItIs(const fs::path& path) { return LookAtAttributes(path, true); }

PathLook LookAtPath(const fs::path& path) {
    // A device's name (NUL, CON, COM1...) in any folder names the device: the full path says so.
    wchar_t full[16];
    const DWORD length = GetFullPathNameW(path.c_str(), 16, full, nullptr);
    if (length >= 4 && length < 16 && std::wstring_view(full, 4) == L"\\\\.\\") return {FileKind::NotAFile, {}};
    return LookAtAttributes(path, false);
}

std::size_t ReadAt(const FileHandle& file, std::uint64_t offset, char* buffer, std::size_t capacity) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(AsHandle(file), buffer, static_cast<DWORD>(capacity), &got, &at) ? got : 0;
}

NewFileWrite WriteNewFile(const fs::path& path, std::string_view bytes, const FileTraits& like, Durability durability) {
    NewFileWrite result;
    // CREATE_NEW: never a file or a link that was there before.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, KeptAttributes(like), nullptr);
    result.made = file != INVALID_HANDLE_VALUE;
    if (!result.made) {
        result.failure = FailureOf(GetLastError());
        return result;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    ok = ok && (durability == Durability::Cached || FlushFileBuffers(file));
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    ok = CloseHandle(file) && ok;
    if (ok) return result;
    DeleteFileW(path.c_str());
    result.failure = FailureOf(error ? error : ERROR_WRITE_FAULT);
    return result;
}

AppendableFile OpenForAppending(const fs::path& path, const FileTraits& like) {
    AppendableFile opened;
    // A reparse point is opened as itself and refused, never followed.
    opened.handle = Owning(CreateFileW(path.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       KeptAttributes(like) | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.handle.isOpen()) {
        opened.failure = FailureOf(GetLastError());
        return opened;
    }
    // One question of the handle: a folder or a reparse point is refused. The size comes with
    // the reading, which goes on to the end.
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(AsHandle(opened.handle), FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        opened.failure = {SystemError::Exists, ERROR_FILE_EXISTS};
        opened.handle.close();
        return opened;
    }
    LARGE_INTEGER size;
    opened.size = GetFileSizeEx(AsHandle(opened.handle), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    return opened;
}

SystemFailure AppendTo(const FileHandle& file, std::string_view bytes) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size()) {
        return FailureOf(GetLastError());
    }
    return {};
}

SystemFailure ReplacePath(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return FailureOf(GetLastError());
}

namespace {

LinkResult LinkJudged(const fs::path& from, const fs::path& to, AtNewName there) {
    const FileHandle judged = OpenAsItIs(from, 0);
    if (!judged.isOpen()) return {Linking::Failed, FailureOf(GetLastError())};
    if (!IsPlainFile(FactsOf(judged))) return {Linking::NotAFile, {}};
    switch (const DWORD error = LinkThroughHandle(judged, to, there)) {
        case 0: return {Linking::Linked, {}};
        // A file system without hard links, a request it does not know, or one it refuses with
        // these rights: a copy may still be made.
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NOT_SAME_DEVICE:
        case ERROR_TOO_MANY_LINKS:
        case ERROR_ACCESS_DENIED: return {Linking::Unsupported, FailureOf(error)};
        default: return {Linking::Failed, FailureOf(error)};
    }
}

}  // namespace

LinkResult LinkFileAsItIs(const fs::path& from, const fs::path& to) { return LinkJudged(from, to, AtNewName::Stays); }

LinkResult LinkFileOver(const fs::path& from, const fs::path& to) { return LinkJudged(from, to, AtNewName::Replaced); }

// A reader holding the file keeps it from being replaced: on Windows one that does not share
// its deletion, under Wine any reader at all, whatever it shares. Readers let go within moments;
// a medium that may not be written never does.
bool MayPassSoon(const SystemFailure& failure) { return failure.error != SystemError::WriteProtected; }

void RemovePath(const fs::path& path) { DeleteFileW(path.c_str()); }

bool IsReadOnly(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

FileTraits NewFileTraits(const fs::path&) { return {}; }

std::vector<fs::path> NamesBeginningWith(const fs::path& folder, const fs::path& prefix) {
    struct Search {
        HANDLE handle;
        ~Search() {
            if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
        }
    };
    std::vector<fs::path> names;
    WIN32_FIND_DATAW found;
    const fs::path pattern = folder / (prefix.native() + L"*");
    const Search search{FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH)};
    for (bool more = search.handle != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search.handle, &found)) {
        names.emplace_back(found.cFileName);
    }
    return names;
}

bool MakeFolder(const fs::path& path) { return CreateDirectoryW(path.c_str(), nullptr); }

RemovalResult RemoveFileAsItIs(const fs::path& path, const FileTraits&) {
    // Opened as itself, judged on the handle and removed through it: what is removed is what
    // was judged, never a link or a junction put there meanwhile, nor what one leads to.
    const FileHandle file = OpenAsItIs(path, DELETE);
    if (!file.isOpen()) {
        const SystemFailure failure = FailureOf(GetLastError());
        if (failure.error == SystemError::Missing) return {Removal::Gone, {}};
        return {Removal::Failed, failure};
    }
    if (!IsPlainFile(FactsOf(file))) return {Removal::NotAFile, {}};
    FILE_DISPOSITION_INFO disposition{TRUE};
    // The file goes with its last handle.
    if (SetFileInformationByHandle(AsHandle(file), FileDispositionInfo, &disposition, sizeof disposition)) {
        return {Removal::Removed, {}};
    }
    return {Removal::Failed, FailureOf(GetLastError())};
}

LockTry TryLock(const fs::path& path, const FileTraits&) {
    LockTry attempt;
    // Opened without sharing: while one writer holds it, the others cannot open it at all.
    attempt.handle = Owning(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (attempt.handle.isOpen()) {
        attempt.state = GetFileType(AsHandle(attempt.handle)) == FILE_TYPE_DISK ? LockState::Locked : LockState::NotAFile;
        return attempt;
    }
    const DWORD error = GetLastError();
    attempt.failure = FailureOf(error);
    if (attempt.failure.error == SystemError::InUse) {
        attempt.state = LockState::Busy;
        return attempt;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) attempt.state = LockState::NotAFile;
        if (attributes & FILE_ATTRIBUTE_READONLY) attempt.state = LockState::ReadOnly;
    }
    return attempt;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool ProcessAlive(unsigned long id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to see
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void PauseMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }
