// What kept the tools from reading, writing or removing a file, as data: the kind, the file
// it is about and the facts its words need. The edges say it to the player.
#pragma once

#include <cstdint>
#include <filesystem>

#include "files/FileSystem.h"

enum class FileProblemKind : std::uint8_t {
    None,
    // Reading `path`:
    Folder,        // a folder, not a file
    NotAFile,      // a device, a pipe or a socket, from which nothing is read
    Link,          // a link, where links are not followed
    Unreadable,    // there, but it cannot be opened (locked, or no right to read it)
    TooLarge,      // larger than `limit` bytes
    ReadFailed,    // opened, but reading it failed
    LinkCircle,    // a link whose links lead round in a circle
    // Writing `path`:
    FolderNotWritable,  // `folder` may not be written to (a protected folder, a read-only medium)
    ReadOnly,           // marked read-only
    DiskFull,
    FolderInPlace,      // a folder stands where the file is written
    InUse,              // another program keeps holding it
    NotWritten,         // the system refused, as `failure` says
    ChangedMeanwhile,   // it turned into a link or something other than a file while it was kept
    RemovedMeanwhile,   // it was removed while it was kept
    // Removing `path`:
    Gone,               // not there any more
    NotRemovable,       // a link, a folder or no file, so it was left as it is
    NotTheirs,          // another user's, so it was left as it is
    NotRemoved,         // the system refused, as `failure` says
    // The writers' turn on `path`, whose lock file is `lock`:
    TurnTimedOut,       // another run of the checker kept it busy too long
    TurnTaken,          // another change is being written right now
    LockLink,           // the lock is a link
    LockNotAFile,       // the lock is no file
    LockReadOnly,       // the lock is read-only
    LockNotTheirs,      // the lock belongs to another user
    LockDiskFull,       // the lock cannot be made: the disk is full
    LockNotOpened,      // the lock cannot be opened, as `failure` says
};

struct FileProblem {
    FileProblemKind kind = FileProblemKind::None;
    std::filesystem::path path = {};    // the file it is about
    std::filesystem::path folder = {};  // FolderNotWritable: the folder that may not be written to
    std::filesystem::path lock = {};    // the writers' lock file, for the turn's kinds
    SystemFailure failure = {};         // NotWritten, NotRemoved, LockNotOpened
    std::uint64_t limit = 0;       // TooLarge: the largest size taken, in bytes

    explicit operator bool() const { return kind != FileProblemKind::None; }
    bool operator==(const FileProblem&) const = default;
};
