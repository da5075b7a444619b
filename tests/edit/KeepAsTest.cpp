// Keeping a file under another name, on real files: a second name of the file itself, which
// goes on holding the old bytes when the file is replaced, with its mode, owner and attributes;
// nothing at the new name replaced, and no link followed.
#include "edit/FileReplace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Old and New differ, so after a replacement the kept name can be told apart from the file. Taken
// and Victim are bytes that must come through every case unchanged.
constexpr std::string_view Old = "; the version before\nPickupSize = 1.2\n";
constexpr std::string_view New = "; the new version\nPickupSize = 3\n";
constexpr std::string_view Taken = "what was at the new name already\n";
constexpr std::string_view Victim = "a file of the player's that nothing may change\n";

// Returns nullopt when the file cannot be opened, so a missing file fails a comparison with
// expected text instead of matching an empty string. Reading in binary makes line ends compare
// byte for byte.
std::optional<std::string> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted, so the comparison with an expected list does not depend on directory order. Only the top
// level is listed, so "elsewhere" stands for the victim's folder, and any temporary file left
// behind shows up as an extra name.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// lstat, so a link reports its own status rather than its target's. The result of the call is not
// checked; a failed call returns the zeroed struct.
struct stat Status(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

// Given as owner and group when the test runs as root, so that the file's owner differs from the
// user running the test.
constexpr uid_t Nobody = 65534;
#endif

// Members are initialised in declaration order, so folder exists before from, to and victim are
// made in it. Each case gets a fresh Scene in which the kept name starts absent.
struct Scene {
    TempFolder folder;
    fs::path from = folder.write("Glimmerward.ini", Old);
    fs::path to = folder.path() / "Glimmerward.ini.kept";
    fs::path victim = folder.write("elsewhere/victim.ini", Victim);
    std::string notHere;  // why the case cannot be played on this machine; empty when it can
};

// plant changes the scene before KeepAs runs, kind is the result expected, and also adds checks
// after the common ones; by default it checks nothing.
struct Case {
    const char* name;
    std::function<void(Scene&)> plant;
    Kept kind;
    std::function<void(const Scene&)> also = [](const Scene&) {};
};

TEST(KeepAs, KeepsTheFileItselfUnderANewNameAndNothingElse) {
    const Case cases[] = {
        {"a file", [](Scene&) {}, Kept::Linked},
#ifndef _WIN32
        {"a file that only its owner and group may read, a run as root keeping another user's",
         [](Scene& s) {
             fs::permissions(s.from, fs::perms(0640));
             if (::geteuid() == 0) ASSERT_EQ(0, ::chown(s.from.c_str(), Nobody, Nobody));
         },
         Kept::Linked,
         [](const Scene& s) {
             // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
             // the file-type bits that st_mode also holds.
             EXPECT_EQ(0640u, Status(s.to).st_mode & 07777);
             // Without root no chown is made, so the kept name must belong to the running user.
             EXPECT_EQ(::geteuid() == 0 ? Nobody : ::geteuid(), Status(s.to).st_uid);
         }},
        {"a link in the file's place",
         [](Scene& s) {
             fs::remove(s.from);
             // The link points at the victim, whose bytes are checked after every case.
             fs::create_symlink(s.victim, s.from);
         },
         Kept::NotAFile},
        {"a link at the new name", [](Scene& s) { fs::create_symlink(s.victim, s.to); }, Kept::Exists,
         [](const Scene& s) { EXPECT_TRUE(fs::is_symlink(s.to)); }},
#else
        {"a hidden file", [](Scene& s) { ASSERT_TRUE(SetFileAttributesW(s.from.c_str(), FILE_ATTRIBUTE_HIDDEN)); },
         Kept::Linked, [](const Scene& s) { EXPECT_TRUE(GetFileAttributesW(s.to.c_str()) & FILE_ATTRIBUTE_HIDDEN); }},
        {"a link in the file's place",
         [](Scene& s) {
             fs::remove(s.from);
             // Wine's says it made one, and makes none.
             if (!CreateSymbolicLinkW(s.from.c_str(), s.victim.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
                 !fs::exists(fs::symlink_status(s.from))) {
                 // A non-empty notHere makes the loop print the case as not run and skip it,
                 // rather than fail it.
                 s.notHere = "this system makes no links here";
             }
         },
         Kept::NotAFile},
#endif
        {"a file at the new name", [](Scene& s) { s.folder.write(s.to.filename(), Taken); }, Kept::Exists,
         [](const Scene& s) { EXPECT_EQ(Taken, Bytes(s.to)); }},
        {"a folder in the file's place",
         [](Scene& s) {
             fs::remove(s.from);
             fs::create_directory(s.from);
         },
         Kept::NotAFile},
        {"no file", [](Scene& s) { fs::remove(s.from); }, Kept::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.plant(scene);
        if (!scene.notHere.empty()) {
            std::printf("[ NOT RUN  ] %s: %s\n", c.name, scene.notHere.c_str());
            continue;
        }
        // symlink_status counts a planted link as present without following it. The value is used
        // below to check that a case not kept as Linked neither made nor removed anything at the
        // new name.
        const bool wasThere = fs::exists(fs::symlink_status(scene.to));
        EXPECT_EQ(c.kind, KeepAs(scene.from, scene.to).kind);
        EXPECT_EQ(Victim, Bytes(scene.victim));
        if (c.kind == Kept::Linked) {
            // Before any replacement, both names show the old bytes.
            EXPECT_EQ(Old, Bytes(scene.to));
            // The file replaced: the kept name goes on holding the old bytes.
            ASSERT_TRUE(ReplaceFileContents(scene.from, std::string(New)).replaced);
            EXPECT_EQ(New, Bytes(scene.from));
            EXPECT_EQ(Old, Bytes(scene.to));
        } else {
            // For Exists, NotAFile and Failed, whatever was at the new name is still there, and
            // nothing new has appeared.
            EXPECT_EQ(wasThere, fs::exists(fs::symlink_status(scene.to))) << "nothing made, nothing removed";
        }
        c.also(scene);
    }
}

// The backup beside the settings file: what was there before gives way to the file as it is now,
// also where the backup is a second name of the file already (its last change kept, not made).
// A folder there stays, and is told as such at once.
TEST(KeepInPlaceOf, PutsTheFileAsItIsNowInTheBackupsPlaceAndLeavesNoTemporaryFile) {
    const struct {
        const char* name;
        std::function<void(Scene&)> plant;
    } cases[] = {
        {"no backup yet", [](Scene&) {}},
        {"an older backup", [](Scene& s) { s.folder.write(s.to.filename(), Taken); }},
        {"a backup that is a second name of the file already", [](Scene& s) { fs::create_hard_link(s.from, s.to); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.plant(scene);
        // Runs on each of the three starting points; every one must end with the backup holding
        // the file's current bytes.
        const ReplaceResult kept = KeepInPlaceOf(scene.from, scene.to);
        ASSERT_TRUE(kept.replaced) << static_cast<int>(kept.problem.kind);
        EXPECT_EQ(0, kept.retries);
        EXPECT_EQ(Old, Bytes(scene.to));
        // Exactly these three names: no temporary file is left and no extra name is made.
        EXPECT_EQ((std::vector<std::string>{"Glimmerward.ini", "Glimmerward.ini.kept", "elsewhere"}), Names(scene.folder.path()));
        ASSERT_TRUE(ReplaceFileContents(scene.from, std::string(New)).replaced);
        // In the hard-link case, a backup still sharing the file would show New here instead of
        // Old.
        EXPECT_EQ(Old, Bytes(scene.to));
    }
}

TEST(KeepInPlaceOf, LeavesAFolderAtTheBackupsNameAndSaysSoAtOnce) {
    const struct {
        const char* name;
        std::function<void(Scene&)> plant;
    } cases[] = {
        {"an empty folder at the backup's name", [](Scene& s) { fs::create_directory(s.to); }},
        {"a folder at the backup's name", [](Scene& s) { fs::create_directories(s.to / "inside"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.plant(scene);
        const ReplaceResult kept = KeepInPlaceOf(scene.from, scene.to);
        EXPECT_FALSE(kept.replaced);
        EXPECT_EQ(0, kept.retries);
        // The failure names the backup's path as a folder in place; the file keeps its bytes and
        // the folder, with anything inside it, stays.
        EXPECT_EQ((FileProblem{.kind = FileProblemKind::FolderInPlace, .path = scene.to}), kept.problem);
        EXPECT_EQ(Old, Bytes(scene.from));
        EXPECT_TRUE(fs::is_directory(scene.to));
        EXPECT_EQ((std::vector<std::string>{"Glimmerward.ini", "Glimmerward.ini.kept", "elsewhere"}), Names(scene.folder.path()));
    }
}

}  // namespace
