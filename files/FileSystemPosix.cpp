// The POSIX side of the tools' file system: paths are the system's bytes, shown as UTF-8 with
// whatever is no UTF-8 escaped. The plug-in runs here under Wine, whose ANSI code page follows
// the locale, so that is the code page its narrow path is judged by.
#include "files/FileSystem.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is none.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return length;
}

// The ANSI code page Wine takes from the locale: the language's, 1252 for any other.
unsigned WineCodePage() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            locale = value;
            break;
        }
    }
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    const std::string territory = locale.find('_') == std::string::npos
                                      ? std::string()
                                      : locale.substr(locale.find('_') + 1, 2);
    if (language == "zh") return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    static constexpr std::array<std::pair<std::string_view, unsigned>, 34> CodePages{{
        {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
        {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251},
        {"sr", 1251}, {"kk", 1251}, {"ky", 1251}, {"mn", 1251}, {"tt", 1251}, {"el", 1253}, {"tr", 1254},
        {"az", 1254}, {"he", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257},
        {"lv", 1257}, {"lt", 1257}, {"vi", 1258}, {"th", 874}, {"ja", 932}, {"ko", 949},
    }};
    for (const auto& [name, codePage] : CodePages) {
        if (language == name) return codePage;
    }
    return 1252;
}

// A converter from UTF-8 to the code page; (iconv_t)-1 where the system has none for it.
iconv_t ConverterTo(unsigned codePage) {
    const std::string windowsName = "CP" + std::to_string(codePage);
    const char* otherName = codePage == 936 ? "GBK" : codePage == 950 ? "BIG5" : codePage == 874 ? "TIS-620" : nullptr;
    iconv_t converter = iconv_open(windowsName.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1) && otherName) converter = iconv_open(otherName, "UTF-8");
    return converter;
}

// `text` in the code page, or nothing when some letter of it is not there.
std::optional<std::string> Convert(iconv_t converter, std::string_view text) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string input(text);
    std::string output(text.size() * 4 + 8, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

fs::path PathFromText(std::string_view text) { return fs::path(std::string(text)); }

std::string PathText(const fs::path& path) {
    const std::string& bytes = path.native();
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = Utf8Length(std::string_view(bytes).substr(i))) {
            text.append(bytes, i, length);
            i += length;
            continue;
        }
        static constexpr char Hex[] = "0123456789ABCDEF";
        const auto odd = static_cast<unsigned char>(bytes[i++]);
        text += "\\x";
        text += Hex[odd >> 4];
        text += Hex[odd & 15];
    }
    return text;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + std::min(argc, 1), argv + argc}; }

fs::path OwnExecutable() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

void WriteText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

std::optional<std::size_t> ConsoleColumns(std::FILE* stream) {
    winsize size{};
    if (::isatty(::fileno(stream)) && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    if (columns == nullptr) return std::nullopt;
    const std::string_view text(columns);
    std::size_t width = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), width).ptr != text.data() + text.size() || width == 0) {
        return std::nullopt;
    }
    return width;
}

void ReadInputAsBytes() {}

bool OwnsConsole() { return false; }

std::vector<std::string> PreferredLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        for (std::string_view rest = list; !rest.empty();) {
            const std::size_t colon = std::min(rest.find(':'), rest.size());
            if (colon > 0) languages.emplace_back(rest.substr(0, colon));
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            languages.emplace_back(value);
            break;
        }
    }
    return languages;
}

bool PathExists(const fs::path& path) { return ::access(path.c_str(), F_OK) == 0; }

NarrowPath PluginNarrowPath(const fs::path& path) {
    NarrowPath narrow;
    narrow.codePage = WineCodePage();
    const std::string& bytes = path.native();
    const iconv_t converter = ConverterTo(narrow.codePage);
    const bool canConvert = converter != reinterpret_cast<iconv_t>(-1);
    const std::optional<std::string> whole = canConvert ? Convert(converter, bytes) : std::nullopt;
    narrow.held = whole.has_value();
    narrow.bytes = whole ? whole->size() : bytes.size();
    // Letter by letter: what the code page lacks, or bytes that are no letter at all.
    for (std::size_t i = 0; !narrow.held && i < bytes.size();) {
        const std::string_view rest = std::string_view(bytes).substr(i);
        const std::size_t length = std::max<std::size_t>(Utf8Length(rest), 1);
        const std::string letter = PathText(fs::path(std::string(rest.substr(0, length))));
        const bool kept = Utf8Length(rest) != 0 && canConvert && Convert(converter, rest.substr(0, length));
        if (!kept && std::find(narrow.lost.begin(), narrow.lost.end(), letter) == narrow.lost.end()) {
            narrow.lost.push_back(letter);
        }
        i += length;
    }
    if (canConvert) iconv_close(converter);
    return narrow;
}

// --- Files and folders --------------------------------------------------------------------

std::string SystemErrorText(const SystemFailure& failure) { return std::strerror(static_cast<int>(failure.code)); }

namespace {

int AsDescriptor(const FileHandle& file) { return static_cast<int>(file.value()); }
FileHandle Owning(int descriptor) { return descriptor < 0 ? FileHandle() : FileHandle(descriptor); }

SystemFailure FailureOf(int error) {
    const auto kind = [error] {
        switch (error) {
            case ENOENT:
            case ENOTDIR: return SystemError::Missing;
            case EEXIST: return SystemError::Exists;
            case EACCES:
            case EPERM: return SystemError::NotAllowed;
            case EROFS: return SystemError::WriteProtected;
            case ENOSPC:
            case EDQUOT: return SystemError::DiskFull;
            case EISDIR: return SystemError::Folder;
            default: return SystemError::Other;
        }
    };
    return {kind(), static_cast<unsigned long>(error)};
}

// The whole of `bytes`, the traits of `like` and the disk's own copy, then closed; 0 or the error.
int WriteAndClose(int file, std::string_view bytes, const FileTraits& like, Durability durability = Durability::OnDisk) {
    int error = 0;
    for (std::size_t done = 0; !error && done < bytes.size();) {
        const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    // A run as root leaves the player's file the player's; anyone else may not give a file away,
    // and some file systems keep no owners or modes: then the file stays as made, this user's
    // and for this user's eyes only.
    if (like.known) (void)::fchown(file, like.owner, like.group);
    (void)::fchmod(file, like.known ? like.mode & 07777 : 0644);
    if (durability == Durability::OnDisk && ::fsync(file) != 0 && !error) error = errno;
    if (::close(file) != 0 && !error) error = errno;
    return error;
}

}  // namespace

void FileHandle::close() {
    if (value_ != None) ::close(static_cast<int>(value_));  // closing gives a lock back
    value_ = None;
}

OpenedFile OpenForReading(const fs::path& path, LinkRule links) {
    OpenedFile opened;
    // Without O_NONBLOCK a pipe would keep this open until another program writes to it.
    opened.handle = Owning(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                    (links == LinkRule::NotFollowed ? O_NOFOLLOW : 0)));
    if (!opened.handle.isOpen()) {
        if (links == LinkRule::NotFollowed && errno == ELOOP) {
            opened.kind = FileKind::Link;
        } else if (errno == ENXIO) {  // a socket
            opened.kind = FileKind::NotAFile;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            opened.kind = FileKind::Unreadable;
        }
        return opened;
    }
    struct stat status;
    if (::fstat(AsDescriptor(opened.handle), &status) != 0) {
        opened.kind = FileKind::Unreadable;
    } else if (S_ISDIR(status.st_mode)) {
        opened.kind = FileKind::Folder;
        opened.traits.known = true;
        opened.traits.mode = static_cast<unsigned>(status.st_mode);
        opened.traits.owner = status.st_uid;
        opened.traits.group = status.st_gid;
    } else if (!S_ISREG(status.st_mode)) {
        opened.kind = FileKind::NotAFile;
    } else {
        opened.kind = FileKind::File;
        opened.size = static_cast<std::uint64_t>(status.st_size);
        opened.traits.known = true;
        opened.traits.mode = static_cast<unsigned>(status.st_mode);
        opened.traits.owner = status.st_uid;
        opened.traits.group = status.st_gid;
    }
    return opened;
}

namespace {

// What `look` (stat or lstat) finds at `path`.
PathLook LookWith(int (*look)(const char*, struct stat*), const fs::path& path) {
    PathLook seen;
    struct stat status;
    if (look(path.c_str(), &status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) seen.kind = FileKind::Unreadable;
        return seen;
    }
    seen.kind = S_ISLNK(status.st_mode)   ? FileKind::Link
                : S_ISDIR(status.st_mode) ? FileKind::Folder
                : S_ISREG(status.st_mode) ? FileKind::File
                                          : FileKind::NotAFile;
    seen.traits.known = true;
    seen.traits.mode = static_cast<unsigned>(status.st_mode);
    seen.traits.owner = status.st_uid;
    seen.traits.group = status.st_gid;
    return seen;
}

}  // namespace

PathLook LookAtPathAsItIs(const fs::path& path) { return LookWith(::lstat, path); }

PathLook LookAtPath(const fs::path& path) { return LookWith(::stat, path); }

std::size_t ReadAt(const FileHandle& file, std::uint64_t offset, char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::pread(AsDescriptor(file), buffer, capacity, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

NewFileWrite WriteNewFile(const fs::path& path, std::string_view bytes, const FileTraits& like, Durability durability) {
    NewFileWrite result;
    // O_EXCL: never a file that was there before; O_NOFOLLOW: never through a link.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    result.made = file >= 0;
    if (!result.made) {
        result.failure = FailureOf(errno);
        return result;
    }
    if (const int error = WriteAndClose(file, bytes, like, durability)) {
        ::unlink(path.c_str());
        result.failure = FailureOf(error);
    }
    return result;
}

AppendableFile OpenForAppending(const fs::path& path, const FileTraits& like) {
    AppendableFile opened;
    opened.handle = Owning(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!opened.handle.isOpen()) {
        opened.failure = FailureOf(errno == ELOOP ? EEXIST : errno);
        return opened;
    }
    const int descriptor = AsDescriptor(opened.handle);
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        opened.failure = {SystemError::Exists, EEXIST};
        opened.handle.close();
        return opened;
    }
    opened.size = static_cast<std::uint64_t>(status.st_size);
    if (opened.size == 0) {
        if (like.known) (void)::fchown(descriptor, like.owner, like.group);
        (void)::fchmod(descriptor, like.known ? like.mode & 07777 : 0644);
    }
    return opened;
}

SystemFailure AppendTo(const FileHandle& file, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(AsDescriptor(file), bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (errno != EINTR) {
            return FailureOf(errno);
        }
    }
    return {};
}

SystemFailure ReplacePath(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    return FailureOf(errno);
}

LinkResult LinkFileAsItIs(const fs::path& from, const fs::path& to) {
    struct stat judged;
    if (::lstat(from.c_str(), &judged) != 0) return {Linking::Failed, FailureOf(errno)};
    if (!S_ISREG(judged.st_mode)) return {Linking::NotAFile, {}};
    // link() follows no link at `from` and replaces nothing at `to`.
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        // EPERM: a file system without hard links, or one whose owner alone may link it.
        const bool unsupported = error == EPERM || error == EMLINK || error == EXDEV || error == EOPNOTSUPP;
        return {unsupported ? Linking::Unsupported : Linking::Failed, FailureOf(error)};
    }
    // What is at `from` may have been swapped since it was judged (for a link, whose own second
    // name this would be): the new name stays only where it names the file judged.
    struct stat made;
    if (::lstat(to.c_str(), &made) == 0 && made.st_dev == judged.st_dev && made.st_ino == judged.st_ino) {
        return {Linking::Linked, {}};
    }
    ::unlink(to.c_str());  // a link's name goes, never what it leads to
    return {Linking::NotAFile, {}};
}

// link() never replaces what is at its new name.
LinkResult LinkFileOver(const fs::path&, const fs::path&) { return {Linking::Unsupported, {}}; }

bool MayPassSoon(const SystemFailure&) { return false; }

void RemovePath(const fs::path& path) { ::unlink(path.c_str()); }

bool IsReadOnly(const fs::path& path) {
    // Replacing the file needs no right to write it, but a file nobody may write is the
    // player's way to say "leave it as it is", as Windows' attribute is. Root may write any
    // file, so the write bits are looked at first.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if ((status.st_mode & 0222) == 0) return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

FileTraits NewFileTraits(const fs::path& folder) {
    FileTraits traits;
    struct stat status;
    if (::geteuid() == 0 && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        traits.known = true;
        traits.mode = 0644;
        traits.owner = status.st_uid;
        traits.group = status.st_gid;
    }
    return traits;
}

std::vector<fs::path> NamesBeginningWith(const fs::path& folder, const fs::path& prefix) {
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        fs::path name = it->path().filename();
        if (name.native().starts_with(prefix.native())) names.push_back(std::move(name));
    }
    return names;
}

bool MakeFolder(const fs::path& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return false;
    std::error_code error;
    const FileTraits owner = NewFileTraits(fs::absolute(path, error).parent_path());
    // Given away through the folder opened, never through a link put in its place meanwhile.
    const FileHandle folder = Owning(owner.known ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
    if (folder.isOpen()) (void)::fchown(AsDescriptor(folder), owner.owner, owner.group);
    return true;
}

RemovalResult RemoveFileAsItIs(const fs::path& path, const FileTraits& player) {
    // Judged on the file opened as itself, without following a link; O_PATH needs no right to
    // read it and opens no device.
#ifdef O_PATH
    constexpr int LookOnly = O_PATH;
#else
    constexpr int LookOnly = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif
    struct stat status;
    {
        const FileHandle file = Owning(::open(path.c_str(), LookOnly | O_NOFOLLOW | O_CLOEXEC));
        if (!file.isOpen()) return {errno == ELOOP ? Removal::NotAFile : Removal::Gone, {}};
        if (::fstat(AsDescriptor(file), &status) != 0 || !S_ISREG(status.st_mode)) return {Removal::NotAFile, {}};
    }
    // Only the player's own files: what another user put there is theirs.
    if (status.st_uid != ::geteuid() && !(player.known && status.st_uid == player.owner)) return {Removal::NotTheirs, {}};
    // Removing never follows a link: at worst a name put here meanwhile goes, not what it leads to.
    if (::unlink(path.c_str()) == 0) return {Removal::Removed, {}};
    return {Removal::Failed, FailureOf(errno)};
}

LockTry TryLock(const fs::path& path, const FileTraits& player) {
    LockTry attempt;
    // Mode 0600 and no other user's file: whoever may open it may hold it, and keep every
    // change from being written. O_NONBLOCK: a pipe put there must not keep this waiting.
    attempt.handle = Owning(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat status;
    if (!attempt.handle.isOpen()) {
        const int error = errno;
        const bool there = ::lstat(path.c_str(), &status) == 0;
        attempt.failure = FailureOf(error);
        if (error == ELOOP) attempt.state = LockState::Link;
        else if (there && error == EACCES) attempt.state = LockState::NotTheirs;
        else if (there && !S_ISREG(status.st_mode)) attempt.state = LockState::NotAFile;
        return attempt;
    }
    const int lock = AsDescriptor(attempt.handle);
    if (::fstat(lock, &status) != 0) {
        attempt.failure = FailureOf(errno);
        return attempt;
    }
    if (!S_ISREG(status.st_mode)) {
        attempt.state = LockState::NotAFile;
        return attempt;
    }
    // Its owner is this user, or the player's, when root writes the player's file.
    const bool ours = status.st_uid == ::geteuid();
    if (!ours && !(player.known && status.st_uid == player.owner)) {
        attempt.state = LockState::NotTheirs;
        return attempt;
    }
    if (ours) {
        if (status.st_mode & 077) ::fchmod(lock, 0600);  // made by an older checker
        if (player.known && player.owner != status.st_uid) (void)::fchown(lock, player.owner, player.group);
    }
    for (;;) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            attempt.state = LockState::Locked;
            return attempt;
        }
        if (errno == EWOULDBLOCK) {
            attempt.state = LockState::Busy;
            return attempt;
        }
        if (errno != EINTR) {
            attempt.failure = FailureOf(errno);
            return attempt;
        }
    }
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessAlive(unsigned long id) { return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM; }

void PauseMilliseconds(unsigned milliseconds) {
    if (milliseconds == 0) return std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
