/*
 * Reads files through one open handle, so the kind, size and traits judged are those of the file
 * actually read. ReadableFile opens the file, maps its kind to a FileProblem and reads only within
 * the size seen at opening. ReadWholeFile wraps it and adds the TooLarge and ReadFailed problems,
 * and SettingsVersion hashes the bytes read.
 */
#include "basis/FileRead.h"

#include <algorithm>
#include <cstdio>
#include <utility>

ReadableFile::ReadableFile(const std::filesystem::path& path, LinkRule links) {
    OpenedFile opened = OpenForReading(path, links);
    kind_ = opened.kind;
    size_ = opened.size;
    traits_ = opened.traits;
    handle_ = std::move(opened.handle);
    const auto problemOf = [](FileKind kind) {
        switch (kind) {
            case FileKind::Missing:
            case FileKind::File: break;
            case FileKind::Folder: return FileProblemKind::Folder;
            case FileKind::NotAFile: return FileProblemKind::NotAFile;
            case FileKind::Link: return FileProblemKind::Link;
            case FileKind::Unreadable: return FileProblemKind::Unreadable;
        }
        return FileProblemKind::None;
    };
    if (const FileProblemKind problem = problemOf(kind_); problem != FileProblemKind::None) problem_ = {.kind = problem, .path = path};
}

std::size_t ReadableFile::readAt(std::uint64_t offset, char* buffer, std::size_t capacity) const {
    // The request is cut at the size seen when opening: with size_ 100, offset 90 and capacity 64,
    // at most 10 bytes are asked for; an offset of 100 or more gives 0 at once.
    if (kind_ != FileKind::File || offset >= size_) return 0;
    return ReadAt(handle_, offset, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - offset)));
}

std::optional<std::string> ReadableFile::readWhole(std::size_t limit) const {
    if (kind_ != FileKind::File || size_ > limit) return std::nullopt;
    // Sized from the opening, so a file that grows meanwhile is read only that far, and one that
    // shrinks makes readAt return 0 and the read fail.
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t got = readAt(done, bytes.data() + done, bytes.size() - done);
        if (got == 0) return std::nullopt;  // an error, or a file cut short meanwhile
        done += got;
    }
    return bytes;
}

FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t limit, LinkRule links) {
    FileRead read;
    const ReadableFile file(path, links);
    read.exists = file.kind() != FileKind::Missing;
    read.folder = file.kind() == FileKind::Folder;
    read.notAFile = file.kind() == FileKind::NotAFile;
    read.link = file.kind() == FileKind::Link;
    read.problem = file.problem();
    read.traits = file.traits();
    if (file.kind() != FileKind::File) return read;
    // Checked here as well as in readWhole, so an oversized file is reported as TooLarge rather
    // than ReadFailed.
    if (file.size() > limit) {
        read.tooLarge = true;
        read.problem = {.kind = FileProblemKind::TooLarge, .path = path, .limit = limit};
        return read;
    }
    std::optional<std::string> bytes = file.readWhole(limit);
    if (!bytes) {
        read.problem = {.kind = FileProblemKind::ReadFailed, .path = path};
        return read;
    }
    read.bytes = std::move(*bytes);
    return read;
}

std::string SettingsVersion(std::string_view bytes) {
    // FNV-1a: small, and any change of the bytes shows; no one attacks this hash.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    char text[17];
    // Zero-padded lowercase hex of all 64 bits; 17 bytes leave room for snprintf's terminating
    // null.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
