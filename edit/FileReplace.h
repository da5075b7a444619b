// Writing a file that another program reads at any moment: the new bytes go to a temporary
// file beside it, which then takes the file's place in one step, so a reader sees the old
// version or the new one, never half of either. The file itself is never opened for writing.
// Other programs on the same computer may plant links, pipes and files of their own beside
// it: nothing here follows a link it did not mean to follow, waits on what another user holds,
// or reads without end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "basis/FileRead.h"

// The file that `path` names once its links are followed: `path` itself when it is no link.
// Empty, with `problem` set (LinkCircle), when the links go round in a circle.
std::filesystem::path LinkTarget(const std::filesystem::path& path, FileProblem& problem);

// What kept a file from being written, so that a caller can advise what to do.
enum class WriteObstacle {
    None,
    ReadOnly,           // the file is marked read-only
    InUse,              // another program holds the file, or keeps it from being read
    AnotherWriter,      // another change of the same file is being written right now
    LockNotOurs,        // the writers' lock file is a link, no file, or another user's
    FolderNotWritable,  // its folder may not be written to (a protected folder, a full disk)
    Other,
};

// The problem of `path` whose folder may not be written to (a protected folder, a read-only
// medium): FolderNotWritable, naming that folder.
FileProblem FolderNotWritable(const std::filesystem::path& path);

struct ReplaceResult {
    bool replaced = false;
    int retries = 0;      // how often the replacement step was tried again
    FileProblem problem;  // what went wrong
    WriteObstacle obstacle = WriteObstacle::None;
};

// Puts `bytes` in the place of `path` (which may not exist yet; a link there is replaced, not
// followed) through a temporary file beside it that only this call made, giving it the
// traits of `like`. On Windows a file that another program holds open is tried again for up
// to 2 seconds; a read-only one is refused at once.
ReplaceResult ReplaceFileContents(const std::filesystem::path& path, const std::string& bytes, const FileTraits& like = {},
                                  Durability durability = Durability::OnDisk);

// How a file was kept under another name.
enum class Kept {
    Linked,    // a second name of the file itself: nothing copied, its mode and owner its own
    Copied,    // a copy with its bytes and traits, where the file system keeps no second names
    Exists,    // something is at the new name already, and stays as it is
    NotAFile,  // the file is a link, a folder or no regular file (or became one meanwhile): nothing kept
    Failed,
};

struct KeepResult {
    Kept kind = Kept::Failed;
    SystemFailure failure = {};  // for Exists and Failed
    FileProblem unread = {};     // Failed: the file could not be read to be copied
};

// Keeps the file `from` as it is now under the new name `to`, where nothing is yet: as a second
// name of the same file where the file system allows, so that when `from` is replaced later,
// `to` goes on holding the old bytes with no copy made; else as a copy. A link at `from` is
// neither followed nor kept, and nothing at `to` is ever replaced.
KeepResult KeepAs(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the file `from`, as it is now, in the place of `to` (the backup of the settings file):
// as a second name given over `to` at once where the system can (Windows); else kept by KeepAs
// under a temporary name beside `to`, which then takes `to`'s place in one step, tried again as
// ReplaceFileContents tries.
ReplaceResult KeepInPlaceOf(const std::filesystem::path& from, const std::filesystem::path& to);

enum class NewFile {
    Made,
    NotMade,     // something is there already (a link too), or the folder refuses a new file
    NotWritten,  // made, but its bytes could not all be written (a full disk): removed again
};

// Makes `path` with `bytes` and the traits of `like` only where nothing is yet, as a
// replacement makes its temporary file: an existing file or link is never replaced or followed.
NewFile CreateNewFile(const std::filesystem::path& path, const std::string& bytes, const FileTraits& like = {});

struct RemoveResult {
    bool removed = false;
    FileProblem problem;  // why not
    WriteObstacle obstacle = WriteObstacle::None;
};

// Removes `path` when it is the player's own regular file, and nothing else: a link there is
// neither followed nor removed, a folder or another user's file is left as it is. Its kind
// and owner are those of the file opened, without following a link. The player is this user,
// or the owner of `player` when known (the folder's owner, to a run as root).
RemoveResult RemoveOwnFile(const std::filesystem::path& path, const FileTraits& player = {});

// Removes the temporary files beside `path` whose process is gone (a run that was stopped
// left them), and only those that are the player's own regular files: never through a link.
void RemoveDeadTemporaries(const std::filesystem::path& path, const FileTraits& player = {});

// The same for `path` and for the file whose name is its own followed by `otherEnd` (".bak",
// beginning with "."), in one look at the folder.
void RemoveDeadTemporaries(const std::filesystem::path& path, std::string_view otherEnd, const FileTraits& player = {});

// Whether `name` is the name of a temporary file of this kind for the settings file `target`:
// "<target>.~<process id>.<random part>.tmp" (or "<target>.~<process id>.tmp", as older
// checkers named them).
bool IsTemporaryName(const std::string& name, const std::string& target);

// The process id in such a name; none when `name` is no temporary file's name for `target`.
std::optional<unsigned long> TemporaryProcess(const std::string& name, const std::string& target);

// How the program's own writers of one file take their turns.
enum class TurnWait {
    WaitForTurn,   // wait up to 10 seconds while another writer holds it
    AnswerAtOnce,  // a writer that holds it is answered at once: someone is waiting for the answer
};

// The program's own writers of one file take turns: a lock on a file beside it, held while
// this object lives. A lock file that is a link, no file or another user's is never used.
class WriterTurn {
public:
    // `settings` are the traits of the file written, whose owner may own the lock as well.
    WriterTurn(const std::filesystem::path& path, TurnWait wait, const FileTraits& settings);
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    bool locked() const { return locked_; }
    // Why the turn did not come, and what stood in its way.
    const FileProblem& problem() const { return problem_; }
    WriteObstacle obstacle() const { return obstacle_; }

private:
    void take(const std::filesystem::path& path, TurnWait wait, const FileTraits& settings);

    bool locked_ = false;
    FileProblem problem_;
    WriteObstacle obstacle_ = WriteObstacle::None;
    FileHandle lock_;  // held while it is open
};
