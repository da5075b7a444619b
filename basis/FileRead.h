// Reading a settings file that other programs may replace, or plant something in place of,
// at any moment: opened once, its kind judged on the opening itself, and read without end
// nowhere. The writer, the checker and the page all read through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "basis/FileProblem.h"
#include "files/FileSystem.h"

// The largest settings file the tools take on.
inline constexpr std::size_t LargestSettingsFile = 16u << 20;

// A file opened for reading without waiting on a pipe and without taking a terminal; its kind
// is that of the opened file itself, so it cannot be swapped between a look and the read.
class ReadableFile {
public:
    explicit ReadableFile(const std::filesystem::path& path, LinkRule links = LinkRule::Follow);
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    FileKind kind() const { return kind_; }
    // Why it is no file to read; none for a regular file and a missing one.
    const FileProblem& problem() const { return problem_; }
    // Its size when it was opened.
    std::uint64_t size() const { return size_; }
    const FileTraits& traits() const { return traits_; }

    // Up to `capacity` bytes from `offset`, never past the size it had when opened: a file that
    // keeps growing is read only that far. 0 at that end or on an error.
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t capacity) const;
    // The whole file, when it is no larger than `limit` and reads without an error.
    std::optional<std::string> readWhole(std::size_t limit) const;

private:
    FileKind kind_ = FileKind::Missing;
    FileProblem problem_;
    std::uint64_t size_ = 0;
    FileTraits traits_;
    FileHandle handle_;
};

struct FileRead {
    bool exists = false;
    bool folder = false;
    bool notAFile = false;
    bool link = false;  // a link, where links are not followed
    bool tooLarge = false;
    std::string bytes;
    FileTraits traits;
    FileProblem problem;  // why it could not be read; none when it was (or does not exist)
};

// The whole file, refusing one larger than `limit` bytes, and anything that is no regular file.
FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t limit, LinkRule links = LinkRule::Follow);

// A file's version: a hash of its bytes, as 16 hex digits.
std::string SettingsVersion(std::string_view bytes);
