// The tools' one door to the system's files, folders, console and command line. Everything
// above it is portable: a path is a std::filesystem::path (on Windows built from wide text, so
// that a folder named in any alphabet stays itself), and text for the player is UTF-8. Each
// system's calls live in a source of their own beside this header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A path from UTF-8 text (on Windows) or from the system's own bytes (natively, where a file
// name need not be UTF-8). The command line's arguments and the page's JSON give such text.
std::filesystem::path PathFromText(std::string_view text);

// A path as UTF-8 text for the player. Natively, bytes of a name that are no UTF-8 are shown as
// \xNN, never dropped; on Windows a lone surrogate is shown as \uDXXX.
std::string PathText(const std::filesystem::path& path);

// The program's arguments after its own name: on Windows read from the wide command line as
// UTF-8; natively as the system gives them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The running program's own file.
std::filesystem::path OwnExecutable();

// Writes UTF-8 `text` to `stream` (stdout or stderr) so that every character shows: through the
// console's wide output when the stream is a console window, else as UTF-8 bytes.
void WriteText(std::FILE* stream, std::string_view text);

// The width in columns of the console window that `stream` (stdout or stderr) shows in; none
// when it goes to a file or a pipe. Natively, COLUMNS (as shells set it) stands in for a
// stream that is no terminal.
std::optional<std::size_t> ConsoleColumns(std::FILE* stream);

// Standard input as bytes, with no line ends or Ctrl-Z turned into anything else.
void ReadInputAsBytes();

// Whether this process is the only one on its console window (started by a double click).
bool OwnsConsole();

// The player's languages for the tools' words, most preferred first, as the system names them
// ("pt-BR", "de_DE.UTF-8"): on Windows the user's preferred UI languages; natively the list
// in LANGUAGE, then the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::vector<std::string> PreferredLanguages();

// Whether `path` exists, as a file or a folder, as the plug-in's existence test sees it.
bool PathExists(const std::filesystem::path& path);

// What the plug-in's narrow path makes of `path`: it takes the executable's path through the
// system's ANSI code page and forms each settings path in a 260-byte buffer.
struct NarrowPath {
    unsigned codePage = 0;       // the ANSI code page judged by
    bool held = true;            // converted to the code page and back, it comes out unchanged
    std::vector<std::string> lost;  // the letters that do not come back unchanged, each once, in order
    std::size_t bytes = 0;       // the length of its narrow form, in bytes
    // The path the narrow calls name instead, where the code page swaps letters for look-alikes
    // (Windows); none when they give "?" (never a file's name) or it cannot be told.
    std::optional<std::filesystem::path> seenAs;
};
NarrowPath PluginNarrowPath(const std::filesystem::path& path);

// --- Files and folders --------------------------------------------------------------------

// What a file's replacement keeps of it: natively its mode, owner and group; on Windows its
// attributes (hidden, archive...). Unknown for a file that is new. Each system fills its own.
struct FileTraits {
    bool known = false;
    unsigned long attributes = 0;  // Windows
    unsigned mode = 0;             // natively
    unsigned owner = 0;
    unsigned group = 0;
};

enum class FileKind {
    Missing,
    File,        // a regular file
    Folder,
    NotAFile,    // a device, a pipe or a socket: reading it may never end
    Unreadable,  // there, but it cannot be opened
    Link,        // a link, where links are not followed
};

// Whether a link in the file's own place is followed.
enum class LinkRule {
    Follow,  // the settings file: a link is read where it leads
    // A file found by listing a folder: a link put in its place since then is not what was
    // listed, and may lead to a file of someone else's that is not to be shown.
    NotFollowed,
};

// What stood in a system call's way, in the tools' terms.
enum class SystemError {
    None,
    Missing,         // no such file or folder
    Exists,          // something is there already
    NotAllowed,      // no right to it: a protected folder
    WriteProtected,  // a medium that may not be written
    DiskFull,
    Folder,          // a folder where a file was meant
    InUse,           // another program holds it
    Other,
};

struct SystemFailure {
    SystemError error = SystemError::None;
    unsigned long code = 0;  // the system's own number for it: errno natively, a Windows error code
    explicit operator bool() const { return error != SystemError::None; }
    bool operator==(const SystemFailure&) const = default;
};

// The system's own words for `failure`'s code, as it gives them in its own language
// ("Permission denied"); the number alone where it gives none. Data to show as it stands.
std::string SystemErrorText(const SystemFailure& failure);

// A file, folder or lock opened, closed with the object.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(std::intptr_t value) : value_(value) {}
    ~FileHandle() { close(); }
    FileHandle(FileHandle&& other) noexcept : value_(other.value_) { other.value_ = None; }
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            close();
            value_ = other.value_;
            other.value_ = None;
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool isOpen() const { return value_ != None; }
    std::intptr_t value() const { return value_; }
    void close();  // each system's own

    static constexpr std::intptr_t None = -1;

private:
    std::intptr_t value_ = None;
};

// A file opened for reading without waiting on a pipe and without taking a terminal, judged
// on the opened handle itself.
struct OpenedFile {
    FileHandle handle;
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;  // when it was opened
    FileTraits traits;
};
OpenedFile OpenForReading(const std::filesystem::path& path, LinkRule links);

// What is at `path` (links followed), looked at without opening it: no reader of the file sees
// it opened, and a pipe there is not woken. Only a file opened is judged for certain.
struct PathLook {
    FileKind kind = FileKind::Missing;
    FileTraits traits;  // of what is there
};
PathLook LookAtPath(const std::filesystem::path& path);

// The same for `path` itself: a link there is Link, never followed. The traits of a folder are
// given too (natively its owner), for a folder the tools would make things in.
PathLook LookAtPathAsItIs(const std::filesystem::path& path);

// Up to `capacity` bytes from `offset`; 0 at the end or on an error.
std::size_t ReadAt(const FileHandle& file, std::uint64_t offset, char* buffer, std::size_t capacity);

// Makes `path`, which must not exist yet (nor a link there), with `bytes` on disk and the traits
// of `like`, else readable by this user alone. Nothing stays of a file not written whole;
// `made` says whether it was made at all.
struct NewFileWrite {
    bool made = false;
    SystemFailure failure;
};
// How sure a written file is to outlast a power cut: on the disk before the call returns, or
// left to the system's cache (a copy that can be made again, or whose loss is told by its hash).
enum class Durability { OnDisk, Cached };
NewFileWrite WriteNewFile(const std::filesystem::path& path, std::string_view bytes, const FileTraits& like,
                          Durability durability = Durability::OnDisk);

// The regular file `path` opened to be read (ReadAt) and then added to at its end (AppendTo),
// made with the traits of `like` where it is not there yet; never through a link, and never
// anything but a regular file. One opening serves both.
struct AppendableFile {
    FileHandle handle;
    std::uint64_t size = 0;  // when it was opened
    SystemFailure failure;
};
AppendableFile OpenForAppending(const std::filesystem::path& path, const FileTraits& like);
SystemFailure AppendTo(const FileHandle& file, std::string_view bytes);

// Puts the file `from` in the place of `to` in one step: a link at `to` is replaced, not followed.
SystemFailure ReplacePath(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the regular file `from` a second name `to` (a hard link): one file under both names, so
// its bytes, mode and owner stay its own with nothing copied, and a later replacement of `from`
// leaves them to `to`. `from` is judged as itself: a link there is neither followed nor given
// the name. `to` is made only where nothing is yet, and names the file judged or is not left
// (on Windows the name is given through the handle judged; natively it is checked afterwards).
enum class Linking {
    Linked,
    NotAFile,     // `from` is a link, a folder, a device or a pipe, or became one meanwhile
    Unsupported,  // the file system keeps no second names (FAT), none across volumes, or no more for this file
    Failed,       // see `failure`: Exists where something is at `to` already
};
struct LinkResult {
    Linking outcome = Linking::Failed;
    SystemFailure failure;
};
LinkResult LinkFileAsItIs(const std::filesystem::path& from, const std::filesystem::path& to);

// The same, with the second name given in the place of a file at `to`, in one step, where the
// system can (Windows): `to` names the old file or this one, never nothing. A link at `to` is
// replaced as itself; a folder or a file in use stays, and so does a read-only file on Windows
// (Wine replaces one). Unsupported natively, where a new name renamed over `to` does the same.
LinkResult LinkFileOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether a failed replacement may pass by itself within moments: on Windows a reader that
// holds the file; never natively, where readers do not keep a file from being replaced.
bool MayPassSoon(const SystemFailure& failure);

// Removes the file at `path` this process made, whatever it has become.
void RemovePath(const std::filesystem::path& path);

// Whether a file is marked read-only, which no waiting cures: on Windows its attribute;
// natively a file without any write permission, or one this process may not write.
bool IsReadOnly(const std::filesystem::path& path);

// The traits that a run as root gives what it makes in `folder`: the folder owner's. Unknown
// for any other run, and on Windows.
FileTraits NewFileTraits(const std::filesystem::path& folder);

// The names of the entries of `folder` that begin with `prefix`, filtered by the system itself
// where it can (on Windows by a name pattern, which ignores case: compare exactly), so that
// fewer entries are handed back.
std::vector<std::filesystem::path> NamesBeginningWith(const std::filesystem::path& folder, const std::filesystem::path& prefix);

// Makes the folder `path`, the owner's of the folder it is made in where a run as root makes it.
bool MakeFolder(const std::filesystem::path& path);

// Removes `path` when it is a regular file of the player's (this user's, or `player`'s owner
// when known), judged on the file opened as itself: never a link or what it leads to.
enum class Removal { Removed, Gone, NotAFile, NotTheirs, Failed };
struct RemovalResult {
    Removal outcome = Removal::Failed;
    SystemFailure failure;  // for Failed
};
RemovalResult RemoveFileAsItIs(const std::filesystem::path& path, const FileTraits& player);

// One try to take the lock file at `path` (mode 0600, never through a link): it is held while
// `handle` stays open. Its owner must be this user, or `player`'s owner when known.
enum class LockState { Locked, Busy, Link, NotAFile, ReadOnly, NotTheirs, Failed };
struct LockTry {
    LockState state = LockState::Failed;
    FileHandle handle;
    SystemFailure failure;  // for Failed
};
LockTry TryLock(const std::filesystem::path& path, const FileTraits& player);

unsigned long ProcessId();
// Whether a process of that id runs (or may: one not ours to look at counts as running).
bool ProcessAlive(unsigned long id);
// 0 gives the rest of this time slice to any other program ready to run.
void PauseMilliseconds(unsigned milliseconds);
