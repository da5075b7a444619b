// A settings file's version, and what a file opened for reading is, with links followed and not.
#include "basis/FileRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/support/TempFolder.h"

namespace {

TEST(SettingsVersion, ChangesWithEveryByte) {
    EXPECT_EQ(16u, SettingsVersion("").size());
    EXPECT_EQ(SettingsVersion("PickupSize = 1\n"), SettingsVersion("PickupSize = 1\n"));
    EXPECT_NE(SettingsVersion("PickupSize = 1\n"), SettingsVersion("PickupSize = 1\r\n"));
    EXPECT_NE(SettingsVersion("a"), SettingsVersion("b"));
}

#ifndef _WIN32
// A file found by listing a folder is opened without following a link: a link put in its place
// is seen as one on the opening itself, and nothing of what it leads to is read.
TEST(ReadableFile, IsOfTheKindOfWhatWasOpenedAndALinkIsFollowedOnlyWhereAsked) {
    TempFolder folder;
    const std::filesystem::path file = folder.write("private.ini", "TextAlpha = 77\n");
    std::filesystem::create_directory(folder.path() / "folder");
    std::filesystem::create_symlink(file, folder.path() / "link.ini");
    std::filesystem::create_symlink(folder.path() / "none.ini", folder.path() / "dangling.ini");
    ASSERT_EQ(0, ::mkfifo((folder.path() / "pipe.ini").c_str(), 0600));
    struct Case {
        const char* name;
        FileKind followed;
        FileKind notFollowed;
        FileProblemKind problem;  // of the file not followed
    };
    const Case cases[] = {
        {"private.ini", FileKind::File, FileKind::File, FileProblemKind::None},
        {"link.ini", FileKind::File, FileKind::Link, FileProblemKind::Link},
        {"dangling.ini", FileKind::Missing, FileKind::Link, FileProblemKind::Link},
        {"pipe.ini", FileKind::NotAFile, FileKind::NotAFile, FileProblemKind::NotAFile},
        {"folder", FileKind::Folder, FileKind::Folder, FileProblemKind::Folder},
        {"none.ini", FileKind::Missing, FileKind::Missing, FileProblemKind::None},
    };
    for (const Case& c : cases) {
        const std::string path = (folder.path() / c.name).string();
        EXPECT_EQ(c.followed, ReadableFile(path).kind()) << c.name;
        EXPECT_EQ(c.notFollowed, ReadableFile(path, LinkRule::NotFollowed).kind()) << c.name;
        const FileRead read = ReadWholeFile(path, LargestSettingsFile, LinkRule::NotFollowed);
        EXPECT_EQ(c.notFollowed == FileKind::Link, read.link) << c.name;
        if (c.notFollowed != FileKind::File) EXPECT_EQ("", read.bytes) << c.name;
        EXPECT_EQ(c.problem, read.problem.kind) << c.name;
        EXPECT_EQ(c.problem == FileProblemKind::None ? std::filesystem::path() : std::filesystem::path(path), read.problem.path)
            << c.name;
    }
    EXPECT_EQ("TextAlpha = 77\n", ReadWholeFile((folder.path() / "link.ini").string(), LargestSettingsFile).bytes);
    // Larger than the limit: refused with the limit it broke, nothing read.
    const FileRead large = ReadWholeFile(file, 4);
    EXPECT_EQ((FileProblem{.kind = FileProblemKind::TooLarge, .path = file, .limit = 4}), large.problem);
    EXPECT_EQ("", large.bytes);
}
#endif

}  // namespace
