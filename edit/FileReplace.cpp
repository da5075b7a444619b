#include "edit/FileReplace.h"

#include <charconv>
#include <chrono>
#include <random>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// "<name>.~<process id>.<random part>.tmp" beside the file: a fixed pattern, so that a later
// run can tell its own kind of leftover from anything else, and whose process made it. The
// random part keeps another program from planting something under the name beforehand.
constexpr std::string_view TemporaryMark = ".~";
constexpr std::string_view TemporaryEnd = ".tmp";
constexpr std::size_t LongestRandomPart = 16;

// A writer waiting for its turn gives up after this long.
constexpr auto TurnWaitLimit = std::chrono::seconds(10);

// Names that another program chose for us are tried this often before the writer gives up.
constexpr int TemporaryNameTries = 100;

// A replacement refused while a reader holds the file is tried again this often without a
// pause, only letting other programs run first.
constexpr int QuickRetries = 20;

fs::path TemporaryPath(const fs::path& path, std::random_device& random) {
    std::uint64_t part = static_cast<std::uint64_t>(random()) << 32 | random();
    std::string hex(LongestRandomPart, '0');
    for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit, part >>= 4) *digit = "0123456789abcdef"[part & 15];
    fs::path temporary = path;
    return temporary += PathFromText(std::string(TemporaryMark) + std::to_string(ProcessId()) + "." + hex +
                                     std::string(TemporaryEnd));
}

fs::path FolderOf(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).parent_path();
}

ReplaceResult NotReplaced(FileProblem problem, WriteObstacle obstacle, int retries = 0) {
    ReplaceResult result;
    result.retries = retries;
    result.problem = std::move(problem);
    result.obstacle = obstacle;
    return result;
}

bool MayNotWrite(const SystemFailure& failure) {
    return failure.error == SystemError::NotAllowed || failure.error == SystemError::WriteProtected;
}

// Why `path` could not be written.
ReplaceResult WriteFailed(const fs::path& path, const SystemFailure& failure, int retries = 0) {
    if (MayNotWrite(failure)) return NotReplaced(FolderNotWritable(path), WriteObstacle::FolderNotWritable, retries);
    if (failure.error == SystemError::DiskFull) return NotReplaced({.kind = FileProblemKind::DiskFull, .path = path}, WriteObstacle::Other, retries);
    if (failure.error == SystemError::Folder) {
        return NotReplaced({.kind = FileProblemKind::FolderInPlace, .path = path}, WriteObstacle::Other, retries);
    }
    return NotReplaced({.kind = FileProblemKind::NotWritten, .path = path, .failure = failure}, WriteObstacle::Other, retries);
}

// Writes the new bytes under a fresh temporary name beside `path`: the name made, or what failed.
NewFileWrite WriteTemporary(const fs::path& path, const std::string& bytes, const FileTraits& like, Durability durability,
                            fs::path& temporary) {
    std::random_device random;
    NewFileWrite written;
    written.failure.error = SystemError::Exists;
    for (int tries = 0; written.failure.error == SystemError::Exists && tries < TemporaryNameTries; ++tries) {
        temporary = TemporaryPath(path, random);
        written = WriteNewFile(temporary, bytes, like, durability);
    }
    return written;
}

ReplaceResult Replaced(int retries) {
    ReplaceResult result;
    result.replaced = true;
    result.retries = retries;
    return result;
}

// Puts the temporary file in the place of `path`, or removes it.
ReplaceResult PutInPlace(const fs::path& temporary, const fs::path& path) {
    // Where a reader holding the file keeps it from being replaced (under Wine, any reader at
    // all), the step is tried again: readers let go within moments. A read-only file never does,
    // nor does a folder that may not be written to.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int retries = 0;; ++retries) {
        const SystemFailure failure = ReplacePath(temporary, path);
        if (!failure) return Replaced(retries);
        // What refuses for good is told at the first refusal: a file does not turn read-only, nor
        // a folder appear, within these moments but by a player's hand.
        if (retries == 0 && IsReadOnly(path)) {
            RemovePath(temporary);
            return NotReplaced({.kind = FileProblemKind::ReadOnly, .path = path}, WriteObstacle::ReadOnly, retries);
        }
        if (retries == 0 && LookAtPathAsItIs(path).kind == FileKind::Folder) {
            RemovePath(temporary);
            return WriteFailed(path, {.error = SystemError::Folder}, retries);
        }
        if (!MayPassSoon(failure) || std::chrono::steady_clock::now() >= deadline) {
            RemovePath(temporary);
            if (!MayPassSoon(failure)) return WriteFailed(path, failure, retries);
            return NotReplaced({.kind = FileProblemKind::InUse, .path = path}, WriteObstacle::InUse, retries);
        }
        // A game's read holds the file for a fraction of a millisecond, and under Wine a pause of
        // 1 ms lasts 1.1: the first tries again only let other programs run. A reader that holds
        // on longer is no game's read, and is waited for at a slower pace.
        PauseMilliseconds(retries < QuickRetries ? 0 : 1);
    }
}

}  // namespace

FileProblem FolderNotWritable(const fs::path& path) {
    return {.kind = FileProblemKind::FolderNotWritable, .path = path, .folder = FolderOf(path)};
}

std::filesystem::path LinkTarget(const std::filesystem::path& path, FileProblem& problem) {
    fs::path at(path);
    for (int links = 0; links < 40; ++links) {  // as many as the system itself follows
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error))) return at;
        const fs::path next = fs::read_symlink(at, error);
        if (error) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    problem = {.kind = FileProblemKind::LinkCircle, .path = path};
    return {};
}

ReplaceResult ReplaceFileContents(const fs::path& path, const std::string& bytes, const FileTraits& like, Durability durability) {
    fs::path temporary;
    if (const NewFileWrite written = WriteTemporary(path, bytes, like, durability, temporary); written.failure) {
        return WriteFailed(path, written.failure);
    }
    return PutInPlace(temporary, path);
}

KeepResult KeepAs(const fs::path& from, const fs::path& to) {
    const LinkResult link = LinkFileAsItIs(from, to);
    switch (link.outcome) {
        case Linking::Linked: return {.kind = Kept::Linked};
        case Linking::NotAFile: return {.kind = Kept::NotAFile};
        case Linking::Failed: return {.kind = link.failure.error == SystemError::Exists ? Kept::Exists : Kept::Failed, .failure = link.failure};
        case Linking::Unsupported: break;
    }
    // A copy of the file opened as itself, with its traits.
    const FileRead file = ReadWholeFile(from, LargestSettingsFile, LinkRule::NotFollowed);
    if (file.link || file.folder || file.notAFile) return {.kind = Kept::NotAFile};
    if (!file.exists) return {.kind = Kept::Failed, .failure = {.error = SystemError::Missing}};
    if (file.problem) return {.kind = Kept::Failed, .unread = file.problem};
    const NewFileWrite written = WriteNewFile(to, file.bytes, file.traits);
    if (!written.failure) return {.kind = Kept::Copied};
    return {.kind = written.failure.error == SystemError::Exists ? Kept::Exists : Kept::Failed, .failure = written.failure};
}

ReplaceResult KeepInPlaceOf(const fs::path& from, const fs::path& to) {
    const auto changedMeanwhile = [&from] {
        return NotReplaced({.kind = FileProblemKind::ChangedMeanwhile, .path = from}, WriteObstacle::Other);
    };
    // Where the system gives a second name in the place of the old one in one step, that is all;
    // where it refuses, the way through a temporary name tells why.
    switch (LinkFileOver(from, to).outcome) {
        case Linking::Linked: return Replaced(0);
        case Linking::NotAFile: return changedMeanwhile();
        case Linking::Unsupported:
        case Linking::Failed: break;
    }
    std::random_device random;
    fs::path temporary;
    KeepResult kept{.kind = Kept::Exists};
    for (int tries = 0; kept.kind == Kept::Exists && tries < TemporaryNameTries; ++tries) {
        temporary = TemporaryPath(to, random);
        kept = KeepAs(from, temporary);
    }
    switch (kept.kind) {
        case Kept::Linked:
        case Kept::Copied: {
            const ReplaceResult replaced = PutInPlace(temporary, to);
            // Where `to` was a second name of `from` already (its last change kept but not made),
            // renaming one name of a file over another did nothing (natively and under Wine): `to`
            // holds these bytes, and the temporary name goes.
            if (replaced.replaced && PathExists(temporary)) RemovePath(temporary);
            return replaced;
        }
        case Kept::NotAFile: return changedMeanwhile();
        case Kept::Exists:
        case Kept::Failed: break;
    }
    if (kept.failure.error == SystemError::Missing) return NotReplaced({.kind = FileProblemKind::RemovedMeanwhile, .path = from}, WriteObstacle::Other);
    if (kept.unread) return NotReplaced(kept.unread, WriteObstacle::Other);
    return WriteFailed(to, kept.failure);
}

NewFile CreateNewFile(const fs::path& path, const std::string& bytes, const FileTraits& like) {
    const NewFileWrite written = WriteNewFile(path, bytes, like);
    if (!written.failure) return NewFile::Made;
    return written.made ? NewFile::NotWritten : NewFile::NotMade;
}

std::optional<unsigned long> TemporaryProcess(const std::string& name, const std::string& target) {
    const std::string prefix = target + std::string(TemporaryMark);
    if (name.size() <= prefix.size() + TemporaryEnd.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        !name.ends_with(TemporaryEnd)) {
        return std::nullopt;
    }
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - TemporaryEnd.size());
    const std::size_t dot = middle.find('.');
    const std::string_view digits = middle.substr(0, dot);
    if (dot != std::string_view::npos) {
        const std::string_view random = middle.substr(dot + 1);
        if (random.empty() || random.size() > LongestRandomPart ||
            random.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    unsigned long id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;  // no process id is that long
    return id;
}

bool IsTemporaryName(const std::string& name, const std::string& target) {
    return TemporaryProcess(name, target).has_value();
}

void RemoveDeadTemporaries(const fs::path& path, const FileTraits& player) {
    RemoveDeadTemporaries(path, std::string_view(), player);
}

void RemoveDeadTemporaries(const fs::path& path, std::string_view otherEnd, const FileTraits& player) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string target = PathText(path.filename());
    // One listing serves both files: their temporary names begin alike.
    fs::path prefix = path.filename();
    prefix += PathFromText(otherEnd.empty() ? TemporaryMark : std::string_view(otherEnd.substr(0, 1)));
    for (const fs::path& name : NamesBeginningWith(folder, prefix)) {
        const std::string text = PathText(name);
        std::optional<unsigned long> id = TemporaryProcess(text, target);
        if (!id && !otherEnd.empty()) id = TemporaryProcess(text, target + std::string(otherEnd));
        // The caller holds the writers' turn, so no temporary file of this process is in use.
        if (!id || (*id != ProcessId() && ProcessAlive(*id))) continue;
        RemoveOwnFile(folder / name, player);
    }
}

RemoveResult RemoveOwnFile(const fs::path& path, const FileTraits& player) {
    RemoveResult result;
    const auto refuse = [&result](FileProblem problem, WriteObstacle obstacle) {
        result.problem = std::move(problem);
        result.obstacle = obstacle;
        return result;
    };
    const RemovalResult removal = RemoveFileAsItIs(path, player);
    switch (removal.outcome) {
        case Removal::Removed: result.removed = true; return result;
        case Removal::Gone: return refuse({.kind = FileProblemKind::Gone, .path = path}, WriteObstacle::Other);
        case Removal::NotAFile: return refuse({.kind = FileProblemKind::NotRemovable, .path = path}, WriteObstacle::Other);
        case Removal::NotTheirs: return refuse({.kind = FileProblemKind::NotTheirs, .path = path}, WriteObstacle::Other);
        case Removal::Failed: break;
    }
    if (MayNotWrite(removal.failure)) return refuse(FolderNotWritable(path), WriteObstacle::FolderNotWritable);
    return refuse({.kind = FileProblemKind::NotRemoved, .path = path, .failure = removal.failure},
                  removal.failure.error == SystemError::InUse ? WriteObstacle::InUse : WriteObstacle::Other);
}

WriterTurn::WriterTurn(const fs::path& path, TurnWait wait, const FileTraits& settings) { take(path, wait, settings); }

void WriterTurn::take(const fs::path& path, TurnWait wait, const FileTraits& settings) {
    fs::path lock = path;
    lock += ".lock";
    const auto deadline = std::chrono::steady_clock::now() + (wait == TurnWait::WaitForTurn ? TurnWaitLimit : std::chrono::seconds(0));
    const auto refuse = [this, &path, &lock](FileProblemKind kind, WriteObstacle obstacle, SystemFailure failure = {}) {
        problem_ = {.kind = kind, .path = path, .lock = lock, .failure = failure};
        obstacle_ = obstacle;
    };
    for (;;) {
        LockTry attempt = TryLock(lock, settings);
        switch (attempt.state) {
            case LockState::Locked:
                lock_ = std::move(attempt.handle);
                locked_ = true;
                return;
            case LockState::Busy:
                if (std::chrono::steady_clock::now() < deadline) {
                    PauseMilliseconds(5);
                    continue;
                }
                return refuse(wait == TurnWait::WaitForTurn ? FileProblemKind::TurnTimedOut : FileProblemKind::TurnTaken,
                              WriteObstacle::AnotherWriter);
            case LockState::Link: return refuse(FileProblemKind::LockLink, WriteObstacle::LockNotOurs);
            case LockState::NotAFile: return refuse(FileProblemKind::LockNotAFile, WriteObstacle::LockNotOurs);
            case LockState::ReadOnly: return refuse(FileProblemKind::LockReadOnly, WriteObstacle::LockNotOurs);
            case LockState::NotTheirs: return refuse(FileProblemKind::LockNotTheirs, WriteObstacle::LockNotOurs);
            case LockState::Failed: break;
        }
        if (MayNotWrite(attempt.failure)) {
            problem_ = FolderNotWritable(path);
            obstacle_ = WriteObstacle::FolderNotWritable;
            return;
        }
        if (attempt.failure.error == SystemError::DiskFull) return refuse(FileProblemKind::LockDiskFull, WriteObstacle::Other);
        return refuse(FileProblemKind::LockNotOpened, WriteObstacle::Other, attempt.failure);
    }
}
