// The program's game folder on real files, the settings file search and the first-run copy,
// and the real checker program run on real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "basis/Columns.h"
#include "basis/FileRead.h"
#include "program/GameFolder.h"
#include "program/Options.h"
#include "checker/SettingsCheck.h"
#include "src/settings/NumberScan.h"
#include "src/settings/PickupSettings.h"
#include "tests/support/FakeExecutable.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(NearSettingsFiles, FindsTheSettingsFileSavedUnderAnotherNameInThePluginsFolders) {
    const std::pair<const char*, bool> names[] = {
        {"Glimmerward.ini.txt", true}, {"Glimmerward .ini", true}, {"Glimmerward.ini.ini", true},
        {"glimmerward.txt", true},     {" Glimmerward.ini", true}, {"GLIMMERWARD.INI.TXT", true},
        {"Glimmerward.ini", false},    {"glimmerward.INI", false}, {"Glimmerward.ini.bak", false},
        {"Glimmerward-defaults.ini", false}, {"Glimmerward.dll", false}, {"Other.ini", false},
        {"Glimmerward.ini.~1234.tmp", false}, {"Glimmerward.ini.~1234.0123456789abcdef.tmp", false},
        {"Glimmerward.ini.lock", false},  // the settings writer's own
    };
    for (const auto& [name, expected] : names) EXPECT_EQ(expected, IsNearSettingsFileName(name)) << name;

    TempFolder game;
    game.write("Glimmerward.ini.txt", "PickupSize = 5\n");
    game.write("plugins/Glimmerward .ini", "PickupSize = 5\n");
    game.write("scripts/Glimmerward.ini.bak", "");
    game.write("other/Glimmerward.ini.txt", "");  // not one of the plug-in's folders
    const auto similar = NearSettingsFiles(game.path().string());
    ASSERT_EQ(2u, similar.size());
    EXPECT_EQ("Glimmerward .ini", similar[0].filename());
    EXPECT_EQ("Glimmerward.ini.txt", similar[1].filename());
}

#ifndef _WIN32
// Sets Wine's locale, which picks its ANSI code page, for one test.
class WineLocale {
public:
    explicit WineLocale(const char* locale) {
        if (const char* was = std::getenv("LC_ALL")) before_ = was;
        ::setenv("LC_ALL", locale, 1);
    }
    ~WineLocale() { before_.empty() ? ::unsetenv("LC_ALL") : ::setenv("LC_ALL", before_.c_str(), 1); }

private:
    std::string before_;
};

// The plug-in's narrow path, judged in the code page that Wine takes from the locale.
TEST(PluginNarrowPath, HoldsThePathOnlyWhereTheCodePageHasEveryLetterAndCountsItsBytes) {
    const struct {
        const char* locale;
        std::string path;
        unsigned codePage;
        bool held;
        std::vector<std::string> lost;
        std::size_t bytes;
    } cases[] = {
        {"C.UTF-8", "/games/J\xC3\xB6rg Jos\xC3\xA9", 1252, true, {}, 16},
        {"C.UTF-8", "/games/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B", 1252, false,
         {"\xD0\x98", "\xD0\xB3", "\xD1\x80", "\xD1\x8B"}, 15},
        {"ru_RU.UTF-8", "/games/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B", 1251, true, {}, 11},
        {"ja_JP.UTF-8", "/games/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", 932, true, {}, 13},  // two bytes a letter
        {"ja_JP.UTF-8", "/games/J\xC3\xB6rg", 932, false, {"\xC3\xB6"}, 12},
        {"C.UTF-8", "/games/Spiel\xFF", 1252, false, {"\\xFF"}, 13},
    };
    for (const auto& c : cases) {
        const WineLocale locale(c.locale);
        const NarrowPath narrow = PluginNarrowPath(c.path);
        EXPECT_EQ(c.codePage, narrow.codePage) << c.path;
        EXPECT_EQ(c.held, narrow.held) << c.path;
        EXPECT_EQ(c.lost, narrow.lost) << c.path;
        EXPECT_EQ(c.bytes, narrow.bytes) << c.path;
    }
}

// A double-byte code page counts two bytes for a kanji: a path well within 260 characters
// can still be too long for the plug-in's 260-byte buffer.
TEST(SearchSettingsFile, APathTooLongInTheCodePagesBytesIsTooLong) {
    TempFolder game;
    std::string kanji;
    for (int i = 0; i < 60; ++i) kanji += "\xE9\x81\x8A";  // 60 letters, 120 bytes in code page 932
    const std::filesystem::path folder = game.path() / kanji / kanji;
    game.write(std::filesystem::path(kanji) / kanji / "Glimmerward.ini", "PickupSize = 2\n");
    const std::size_t letters = PathText(game.path()).size() + 2 * (1 + 60) + std::string("/Glimmerward.ini").size();
    ASSERT_LT(letters, 260u);  // fits as letters, as the wide calls count
    const WineLocale japanese("ja_JP.UTF-8");
    const SettingsSearch search = SearchSettingsFile(folder);
    EXPECT_TRUE(search.narrow.held);
    EXPECT_TRUE(search.tooLong);
    EXPECT_TRUE(search.pluginReads.empty());
}
#endif

TEST(SearchSettingsFile, FindsTheFileAsThePluginDoesWhateverTheCaseOfItsNamesAndListsTheShadowedOnes) {
    TempFolder game;
    game.write("Scripts/GLIMMERWARD.ini", "PickupSize = 5\n");
    game.write("glimmerward.ini", "PickupSize = 6\n");
    game.write("plugins/Other.ini", "");
    const SettingsSearch search = SearchSettingsFile(game.path().string());
    ASSERT_EQ(2u, search.found.size());
    EXPECT_EQ(search.found[0], search.chosen);
    std::ifstream chosen(search.chosen);
    std::string line;
    std::getline(chosen, line);
    EXPECT_EQ("PickupSize = 5", line);
    EXPECT_EQ(PathKind::File, KindOf(search.found[1]));

    const SettingsSearch none = SearchSettingsFile((game.path() / "plugins").string());
    EXPECT_TRUE(none.found.empty());
    EXPECT_EQ(game.path() / "plugins" / "Glimmerward.ini", none.chosen);
}

TEST(FirstRunCopy, CopiesTheReleaseFileOnlyToANewFile) {
    TempFolder game;
    EXPECT_EQ("", FindReleaseSettingsFile(game.path().string()));
    game.write("plugins/Glimmerward-defaults.ini", "PickupSize = 1.2\n");
    const std::filesystem::path release = FindReleaseSettingsFile(game.path());
    ASSERT_NE("", release);
    const std::filesystem::path target = release.parent_path() / "Glimmerward.ini";
    EXPECT_EQ(CopyFailure::None, CopyToNewFile(release, target));
    std::ifstream copied(target, std::ios::binary);
    EXPECT_EQ("PickupSize = 1.2\n", std::string(std::istreambuf_iterator<char>(copied), {}));

    game.write("plugins/Glimmerward.ini", "PickupSize = 7\n");  // the player's edit
    EXPECT_EQ(CopyFailure::CannotCreate, CopyToNewFile(release, target));
    std::ifstream kept(target, std::ios::binary);
    EXPECT_EQ("PickupSize = 7\n", std::string(std::istreambuf_iterator<char>(kept), {}));

#ifndef _WIN32
    TempFolder piped;  // a pipe under the release file's name is refused, not waited on
    const std::string pipe = (piped.path() / "Glimmerward-defaults.ini").string();
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_EQ(CopyFailure::CannotRead, CopyToNewFile(pipe, (piped.path() / "Glimmerward.ini").string()));
    EXPECT_EQ(PathKind::Missing, KindOf((piped.path() / "Glimmerward.ini").string()));
#endif
}

#ifndef _WIN32
// The real checker program, run on real folders; natively, where its output comes through a
// pipe plainly (the Windows program is compared with this one report for report).
struct CheckerRun {
    int status;
    std::string output;
};

// The checker run with `environment` ("NAME=VALUE ...") set for it.
CheckerRun RunCheckerWith(const std::string& environment, const std::vector<std::string>& arguments) {
    std::string command = environment + " '" GLIMMERWARD_CHECKER "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    std::FILE* pipe = popen((command + " --no-wait 2>&1").c_str(), "r");
    CheckerRun run{-1, {}};
    if (!pipe) return run;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CheckerRun RunChecker(const std::vector<std::string>& arguments) { return RunCheckerWith("", arguments); }

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReleaseFile() {
    std::ifstream in(GLIMMERWARD_RELEASE_INI, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name that is no UTF-8 is shown with its odd bytes escaped, never dropped; letters stay.
TEST(PathText, EscapesOnlyTheBytesThatAreNoUtf8) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"J\xC3\xB6rg Jos\xC3\xA9", "J\xC3\xB6rg Jos\xC3\xA9"},                          // Latin letters
        {"\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/\xE9\x81\x8A\xE6\x88\xB2", "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/\xE9\x81\x8A\xE6\x88\xB2"},  // Cyrillic, Chinese
        {"Spiel\xFF", "Spiel\\xFF"},                    // Latin-1 for ÿ
        {"a\xC3", "a\\xC3"},                            // a sequence cut short
        {"\xC0\x80", "\\xC0\\x80"},                    // an overlong NUL
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},    // beyond the first plane
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, PathText(std::filesystem::path(c.bytes))) << c.bytes;
}

TEST(CheckerProgram, TheReleaseFilesReportFitsAConsoleWindowAndFindsNothingWrong) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("Glimmerward.ini", ReleaseFile());
    const CheckerRun run = RunChecker({game.path().string()});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_LE(Lines(run.output), 40u) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("game.exe: build 110 of the game, which the plug-in supports")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("From the file: all 59 settings.")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Every setting has its default value.")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Nothing looks wrong.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("What the plug-in writes into the game:")) << run.output;
}

TEST(CheckerProgram, FiveKindsOfMistakeComeFirstWithTheirLinesAndStillFitAConsoleWindow) {
    TempFolder game;
    game.write("game.exe", SupportedGame(120));
    game.write("Glimmerward.ini", ReleaseFile() +
                                      "pickupsize = 2\r\n"            // case
                                      "TurnSpeed = 0,005\r\n"          // decimal comma
                                      "TextAlpha = 200 # brighter\r\n"  // a comment after the value
                                      "PickupColor_05 = 1 2 3 4 1\r\n"   // a leading zero
                                      "EfectStrength = 2\r\n");         // a typo
    const CheckerRun run = RunChecker({game.path().string()});
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_LE(Lines(run.output), 40u) << run.output;
    const std::size_t problems = run.output.find("Problems in the settings file:");
    const std::size_t differing = run.output.find("Settings that differ from their defaults:");
    ASSERT_NE(std::string::npos, problems) << run.output;
    ASSERT_NE(std::string::npos, differing) << run.output;
    EXPECT_LT(problems, differing);
    const std::size_t last = Lines(ReleaseFile());
    for (std::size_t line = last + 1; line <= last + 5; ++line) {
        const std::size_t at = run.output.find("line " + std::to_string(line) + ":", problems);
        EXPECT_LT(at, differing) << "line " << line << " is not among the problems:\n" << run.output;
    }
    for (const char* words : {"Keys are case-sensitive", "decimal comma", "starts no comment", "no leading zeros",
                              "Did you mean EffectStrength?"}) {
        EXPECT_NE(std::string::npos, run.output.find(words)) << words;
    }

    const CheckerRun all = RunChecker({game.path().string(), "--all"});
    EXPECT_EQ(1, all.status);
    EXPECT_NE(std::string::npos, all.output.find("Line by line, what the plug-in makes of the file:"));
    EXPECT_NE(std::string::npos, all.output.find("What the plug-in writes into the game:"));
}

// A file whose name is no UTF-8 is still found and read, and named with its odd bytes escaped.
// Under Wine such a folder's name is no letter of any code page: the plug-in reads no file there.
TEST(CheckerProgram, ReadsFilesNamedInNoUtf8AndShowsTheirOddBytes) {
    TempFolder top;
    const std::filesystem::path folder = top.path() / "Spiel\xFF";
    top.write("Spiel\xFF/game.exe", SupportedGame(110));
    top.write("Spiel\xFF/Glimmerward.ini", "PickupSize = 2.5\n");
    top.write("Einstellung\xE9.ini", "PickupSize = 3\n");

    const CheckerRun file = RunChecker({(top.path() / "Einstellung\xE9.ini").string()});
    EXPECT_EQ(0, file.status) << file.output;
    EXPECT_NE(std::string::npos, file.output.find("Einstellung\\xE9.ini")) << file.output;
    EXPECT_NE(std::string::npos, file.output.find("From the file: 1 of the 59 settings")) << file.output;

    const CheckerRun game = RunChecker({folder.string()});
    EXPECT_EQ(2, game.status) << game.output;
    EXPECT_NE(std::string::npos, game.output.find("game.exe: build 110 of the game")) << game.output;
    EXPECT_NE(std::string::npos, game.output.find("Spiel\\xFF" + std::string(1, std::filesystem::path::preferred_separator) +
                                                  "Glimmerward.ini, which the plug-in does not read")) << game.output;
    EXPECT_NE(std::string::npos, game.output.find("which has no \"\\xFF\"")) << game.output;
    EXPECT_EQ(std::string::npos, game.output.find("does not exist")) << game.output;
}

// A run as root in a player's folder leaves the settings file it makes the player's: the
// first-run copy and a file made by a change alike, and the writers' lock with it.
TEST(CheckerProgram, ARunAsRootMakesThePlayersFilesThePlayers) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run as root";
    constexpr unsigned Player = 65534;
    const struct {
        std::vector<std::string> arguments;
        const char* made;
    } cases[] = {
        {{}, "PickupSize = 1.5\n"},                             // the first-run copy
        {{"--set", "PickupSize=2"}, "PickupSize = 2\n"},        // made by the writer from the release's file
    };
    for (const auto& c : cases) {
        TempFolder game;
        game.write("game.exe", SupportedGame(110));
        game.write("Glimmerward-defaults.ini", "PickupSize = 1.5\n");
        ASSERT_EQ(0, ::chown(game.path().c_str(), Player, Player));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(game.path().string());
        const CheckerRun run = RunChecker(arguments);
        EXPECT_EQ(0, run.status) << run.output;
        const std::filesystem::path settings = game.path() / "Glimmerward.ini";
        std::ifstream in(settings, std::ios::binary);
        EXPECT_EQ(c.made, std::string(std::istreambuf_iterator<char>(in), {})) << run.output;
        for (const std::filesystem::path& made : {settings, game.path() / "Glimmerward.ini.lock"}) {
            struct stat status {};
            if (made.filename() == "Glimmerward.ini.lock" && c.arguments.empty()) continue;  // no change, no lock
            ASSERT_EQ(0, ::stat(made.c_str(), &status)) << made;
            EXPECT_EQ(Player, status.st_uid) << made;
            EXPECT_EQ(Player, status.st_gid) << made;
        }
    }
}

TEST(CheckerProgram, AFolderWithoutTheGameGetsAWarningAndNoFirstRunCopy) {
    TempFolder unpacked;  // where the zip was unpacked, say
    unpacked.write("Glimmerward-defaults.ini", ReleaseFile());
    const CheckerRun none = RunChecker({unpacked.path().string()});
    EXPECT_EQ(2, none.status) << none.output;
    EXPECT_NE(std::string::npos, none.output.find("warning: there is no game here")) << none.output;
    EXPECT_NE(std::string::npos, none.output.find("beside the game's executable")) << none.output;
    EXPECT_EQ(PathKind::Missing, KindOf((unpacked.path() / "Glimmerward.ini").string()));

    TempFolder other;  // a program that is no supported build of the game
    other.write("other.exe", Executable(0x266000, std::string(0x1BF0, '\xCC') + "\x55\x89\xE5\x52"));
    other.write("Glimmerward.ini", "PickupSize = 2\n");
    const CheckerRun unsupported = RunChecker({other.path().string()});
    EXPECT_EQ(1, unsupported.status) << unsupported.output;
    EXPECT_NE(std::string::npos, unsupported.output.find("warning: no supported build of the game")) << unsupported.output;
}

TEST(CheckerProgram, ASettingsFileUnderANearNameIsPointedOut) {
    TempFolder game;
    game.write("game.exe", SupportedGame(100));
    game.write("Glimmerward.ini.txt", "PickupSize = 2\n");
    const CheckerRun run = RunChecker({game.path().string()});
    EXPECT_EQ(2, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Glimmerward.ini.txt is probably a settings file saved under another name"))
        << run.output;
}

TEST(CheckerProgram, AnswersEveryCommandLineWithItsOwnStatus) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    const std::string settings = game.write("Glimmerward.ini", "PickupSize = 2\n").string();
    const std::string folder = game.path().string();
    TempFolder empty;  // no game and no settings file: no page
    const std::string pipe = (game.path() / "pipe.ini").string();
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: glimmerward-check"},
        {{"--version"}, 0, "glimmerward-check " GLIMMERWARD_VERSION},
        {{folder}, 0, "Nothing looks wrong."},
        {{settings, "--html", (game.path() / "page.html").string()}, 0, "Nothing looks wrong."},
        {{(game.path() / "missing.ini").string()}, 2, "does not exist"},
        {{"--bogus"}, 3, "unknown option --bogus"},
        {{"--html"}, 3, "--html needs the name of the page"},
        {{"--html", "--all"}, 3, "--html needs the name of the page"},
        {{folder, settings}, 3, "give one game folder or settings file"},
        {{settings, "--html", (game.path() / "no" / "such" / "page.html").string()}, 4, "cannot write the page"},
        {{folder, "--no-browser"}, 3, "--no-browser goes with --page"},
        {{empty.path().string(), "--page"}, 2, "There is no settings page here"},
        // Read, they would never end.
        {{"/dev/zero"}, 2, "/dev/zero is no file but a device or a pipe, which the checker does not read. Give the "
                           "path of the settings file itself"},
        {{pipe}, 2, pipe + " is no file but a device or a pipe, which the checker does not read"},
        {{"--set", "PickupSize=2", pipe}, 3, pipe + " is no file but a device or a pipe, from which no settings are read"},
        {{"--set", "PickupSize", settings}, 3,
         "glimmerward-check: \"PickupSize\" is no KEY=VALUE\nglimmerward-check: nothing was changed\n"},
    };
    for (const Case& c : cases) {
        const CheckerRun run = RunChecker(c.arguments);
        EXPECT_EQ(c.status, run.status) << c.arguments.front() << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.says)) << run.output;
    }
    std::ifstream page(game.path() / "page.html");
    EXPECT_TRUE(page.good());
}

// Whether `line` names `option` as a word of its own ("--set", but not within "--settings").
bool NamesOption(const std::string& line, const std::string& option) {
    for (std::size_t at = line.find(option); at != std::string::npos; at = line.find(option, at + 1)) {
        const std::size_t end = at + option.size();
        if (end == line.size() || !(std::islower(static_cast<unsigned char>(line[end])) || line[end] == '-')) return true;
    }
    return false;
}

// The option table's rules on the real program: a command line that breaks one is refused with
// status 3 and a first line naming the options that clash, and nothing is written; one that
// keeps them goes on. A missing game folder is told first.
TEST(CheckerProgram, RefusesOptionsThatDoNotGoTogetherNamingThemAndWritesNothing) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    const std::string original = "PickupSize = 2\n";
    const std::filesystem::path settings = game.write("Glimmerward.ini", original);
    const std::string folder = game.path().string();
    const std::string version = SettingsVersion(original);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> named;  // each in the refusal's first line
    };
    const Case cases[] = {
        {{"--no-browser"}, 3, {"--no-browser", "--page"}},
        {{"--replace"}, 3, {"--replace", "--save-preset"}},
        {{"--key-modifiers", "ctrl+alt"}, 3, {"--key-modifiers", "--keys", "--page"}},
        {{"--expect", version}, 3, {"--expect", "--set", "--reset", "--restore", "--apply-preset", "--import"}},
        {{"--keys", "--html", "page.html"}, 3, {"--keys", "--html", "--page", "--no-browser", "--key-modifiers", "--all"}},
        {{"--history", "--page"}, 3, {"--history", "--page", "--all", "--no-wait"}},
        {{"--restore", version, "--reset", "PickupSize"}, 3, {"--restore", "--reset"}},
        {{"--apply-preset", "Night", "--set", "PickupSize=3"}, 3, {"--apply-preset", "--set"}},
        {{"--export", "--html", "page.html"}, 3, {"--export", "--html"}},
        {{"--presets", "--import", "-"}, 3, {"--presets", "--save-preset", "--apply-preset", "--export", "--import"}},
        {{"--restore", version, "--restore", version}, 3, {"--restore"}},
        {{"--set", "--all"}, 3, {"--set"}},
        {{"--history", "--all"}, 0, {}},
        {{"--set", "PickupSize=3", "--expect", "0000000000000000"}, 5, {}},
        {{"--history", "--set", "PickupSize=3", (game.path() / "missing").string()}, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        if (c.status != 2) arguments.push_back(folder);
        const CheckerRun run = RunChecker(arguments);
        EXPECT_EQ(c.status, run.status) << c.arguments.front() << "\n" << run.output;
        const std::string first = run.output.substr(0, run.output.find('\n'));
        for (const std::string& option : c.named) EXPECT_TRUE(NamesOption(first, option)) << option << " in: " << first;
        EXPECT_EQ(original, ReadFile(settings)) << c.arguments.front();
    }
}

// --help lists every option of the table, with its argument and help text, at the start of a
// line; it names no option that the table lacks; and it fits the 80 columns that a pipe gets.
TEST(CheckerProgram, HelpListsEveryOptionOfTheTable) {
    const CheckerRun help = RunChecker({"--help"});
    EXPECT_EQ(0, help.status) << help.output;
    for (const OptionRow& row : OptionTable) {
        std::string entry = "\n  " + (row.shortName.empty() ? std::string() : std::string(row.shortName) + ", ") +
                            std::string(row.name);
        if (row.argument == Argument::OptionalName) entry += " [" + std::string(row.placeholder) + "]";
        else if (row.argument != Argument::None) entry += " " + std::string(row.placeholder);
        const std::size_t at = help.output.find(entry);
        ASSERT_NE(std::string::npos, at) << entry << " in:\n" << help.output;
        const char after = help.output[at + entry.size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << entry;
    }
    std::size_t lineStart = 0;
    for (std::size_t end; (end = help.output.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
        EXPECT_LE(end - lineStart, 80u) << help.output.substr(lineStart, end - lineStart);
    }
    for (std::size_t at = help.output.find("--"); at != std::string::npos; at = help.output.find("--", at + 2)) {
        const std::size_t end = help.output.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string name = help.output.substr(at, end - at);
        EXPECT_NE(nullptr, FindOption(name)) << name << " is no option of the table";
    }
    EXPECT_EQ(help.output, RunChecker({"-h"}).output);
}

// What is data in the checker's words, the same in every language: options, the names of what
// follows them, keys and values as the player types them, and the program's own name.
const std::regex DataInWords(
    R"(--[a-z][a-z\-]*|\b(?:Ctrl|Shift|Alt|F1[0-2]|F[1-9])\b|[\w#.\-]*[=+_#][\w#.\-]*\w|\b[A-Z][a-z]+[A-Z]\w*)"
    R"(|\b[Gg]limmerward[\w.\-]*|\b[A-Z]{2,}\b|(^|\s)-[a-z]\b|\b(?:en|ar)(?:-X[AB])?\b)"
    // In a report: numbers and bits, versions, files, the plug-in's folders and a colour's fields.
    R"(|-?[0-9.]+e[+-]?[0-9]+|0x[0-9A-F]+|\b[0-9a-f]{16}\b|\b[\w.\-]+\.(?:exe|ini|txt|html)\b|\b(?:plugins|scripts)\b)"
    R"(|\bchannel[0-3]\b|\bnumber\b)");

// The first run of English letters in `text` that is no catalog text of a pseudo-language: in
// the accented one any at all, in the mirrored one any outside the marks that mirror a word.
std::string BareEnglish(const std::string& text, bool mirrored) {
    constexpr std::string_view Mirror = "\u202e", Ends = "\u202c";
    for (std::size_t at = 0; at < text.size();) {
        if (!std::isalpha(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '\'')) ++end;
        const bool inMarks = at >= Mirror.size() && text.compare(at - Mirror.size(), Mirror.size(), Mirror) == 0 &&
                             text.compare(end, Ends.size(), Ends) == 0;
        if (!mirrored || !inMarks) return text.substr(at, end - at);
        at = end;
    }
    return "";
}

// The words of --help, of a refusal and of the report of a folder with a few problems, in the
// pseudo-languages: every word that is no data comes from the catalog (accented, or mirrored
// right to left), and every line of --help and of a refusal fits 80 columns.
TEST(CheckerProgram, HelpAndRefusalsInThePseudoLanguagesAreCatalogTextAlone) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{"--language", "en-XA", "--help"}, 0},
        {{"--help", "--language", "ar_XB"}, 0},
        {{"--language", "en-xa", "--no-such-option"}, 3},
        {{"--page", "--language", "ar-XB", "--presets"}, 3},
    };
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("plugins/Glimmerward.ini", "PickupSize = 2\nTextAlpha = 1,5\nPickupSise = 3\nTurnSpeed = 1e40\n");
    game.write("Glimmerward.ini", "PickupSize = 4\n");  // shadowed
    const std::string folder = game.path().string();
    const Case reports[] = {
        {{"--language", "en-XA", "--all", folder}, 1},
        {{"--language", "ar-XB", folder}, 1},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(reports), std::end(reports));
    for (const Case& c : all) {
        const CheckerRun run = RunChecker(c.arguments);
        EXPECT_EQ(c.status, run.status) << run.output;
        const bool mirrored = std::any_of(c.arguments.begin(), c.arguments.end(),
                                          [](const std::string& a) { return a.starts_with("ar"); });
        std::string output = run.output;
        for (std::size_t at; (at = output.find(folder)) != std::string::npos;) output.erase(at, folder.size());
        for (const PickupSetting& setting : PickupSettings) {
            const std::string key(setting.key);
            for (std::size_t at; (at = output.find(key)) != std::string::npos;) output.replace(at, key.size(), " ");
        }
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            // The report's lines are as long as the file's; --help and the refusals fit 80 columns.
            if (c.arguments.back() != folder) EXPECT_LE(TextColumns(line), 80u) << line;
            const std::string words = std::regex_replace(line, DataInWords, " ");
            EXPECT_EQ(BareEnglish(words, mirrored), "") << line;
        }
    }
}

// The language: --language wins, then the system's (LANGUAGE's list, then LC_ALL, LC_MESSAGES,
// LANG); C and POSIX are English; a language there is none of is a usage error naming them.
TEST(CheckerProgram, TheLanguageIsTheOneAskedForOrTheSystems) {
    struct Case {
        const char* environment;
        std::vector<std::string> arguments;
        int status;
        const char* shows;
    };
    const Case cases[] = {
        {"LANGUAGE=xx:en_XA LANG=de_DE.UTF-8", {"--help"}, 0, "[úšáĝé:"},
        {"LANGUAGE= LC_ALL=ar_XB.UTF-8 LANG=en_US.UTF-8", {"--help"}, 0, "\u202eusage\u202c"},
        {"LANGUAGE=C LANG=ar_XB", {"--help"}, 0, "usage: glimmerward-check"},
        {"LANGUAGE= LC_ALL= LC_MESSAGES=POSIX LANG=ar_XB", {"--help"}, 0, "usage: glimmerward-check"},
        {"LANGUAGE=en_XA", {"--language", "en", "--help"}, 0, "usage: glimmerward-check"},
        {"LANGUAGE=en_XA", {"--language", "pt_BR", "--help"}, 3, "pt_BR"},
        {"LANGUAGE=", {"--language", "xx"}, 3, "The languages are: en, en-XA, ar-XB."},
        {"LANGUAGE=", {"--language"}, 3, "--language needs a language's code"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        const CheckerRun run = RunCheckerWith(c.environment, arguments);
        EXPECT_EQ(c.status, run.status) << c.environment << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.shows)) << c.environment << "\n" << run.output;
        // An unknown language is told alone, without the usage burying it.
        if (c.status == 3 && c.arguments.size() > 1) EXPECT_EQ(std::string::npos, run.output.find("GAME_FOLDER")) << run.output;
    }
}

TEST(CheckerProgram, SetChangesTheFileThePluginUsesAndTwoAtOnceBothLand) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("Glimmerward-defaults.ini", ReleaseFile());
    const std::string folder = game.path().string();

    // No file yet: made where the first-run copy goes, from the defaults, with the change.
    const CheckerRun made = RunChecker({"--set", "PickupSize=3", folder});
    EXPECT_EQ(0, made.status) << made.output;
    const std::string path = (game.path() / "Glimmerward.ini").string();
    EXPECT_EQ(3.0f, ReadPickupSettingsFile(path.c_str()).values.floats[6]);
    EXPECT_NE(std::string::npos, made.output.find("set PickupSize = 3")) << made.output;

    // Two command lines at once: both changes land, one after the other.
    std::FILE* first = popen(("'" GLIMMERWARD_CHECKER "' --no-wait --set TurnSpeed=0.5 '" + folder + "' >/dev/null 2>&1").c_str(), "r");
    std::FILE* second = popen(("'" GLIMMERWARD_CHECKER "' --no-wait --set 'PickupColor_3=#102030' '" + folder + "' >/dev/null 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0, pclose(first));
    EXPECT_EQ(0, pclose(second));
    const PickupValues values = ReadPickupSettingsFile(path.c_str()).values;
    EXPECT_EQ(3.0f, values.floats[6]);
    EXPECT_EQ(0.5f, values.floats[7]);
    EXPECT_EQ((std::array<std::uint8_t, 4>{0x10, 0x20, 0x30, 0}), values.colors[3].channels);

    // The version the report shows guards a change; an older one is refused.
    const CheckerRun report = RunChecker({folder});
    const std::size_t at = report.output.find("version of the settings file: ");
    ASSERT_NE(std::string::npos, at) << report.output;
    const std::string version = report.output.substr(at + 30, 16);
    EXPECT_EQ(5, RunChecker({"--set", "PickupSize=4", "--expect", "0000000000000000", folder}).status);
    EXPECT_EQ(3.0f, ReadPickupSettingsFile(path.c_str()).values.floats[6]);
    EXPECT_EQ(0, RunChecker({"--set", "PickupSize=4", "--expect", version, folder}).status);
    EXPECT_EQ(4.0f, ReadPickupSettingsFile(path.c_str()).values.floats[6]);

    EXPECT_EQ(3, RunChecker({"--set", "PickupSize=2,5", folder}).status);
    EXPECT_EQ(3, RunChecker({"--set", "Volume=1", folder}).status);
    EXPECT_EQ(3, RunChecker({"--set"}).status);
    TempFolder empty;  // no game, no file: none can be made
    EXPECT_EQ(2, RunChecker({"--set", "PickupSize=1", empty.path().string()}).status);
}

// Each change keeps the version it replaced: --history lists them, newest first, and
// --restore goes back to one, byte for byte, as one more change. Looking writes nothing.
TEST(CheckerProgram, HistoryListsTheChangesAndRestoreGoesBackToAVersion) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    const std::string original = "; mine\r\nPickupSize = 2\r\n";
    const std::filesystem::path path = game.write("Glimmerward.ini", original);
    const std::string folder = game.path().string();
    for (const std::vector<std::string>& look : {std::vector<std::string>{folder}, {folder, "--all"}, {"--history", folder}}) {
        const CheckerRun run = RunChecker(look);
        EXPECT_EQ(0, run.status) << run.output;
    }
    EXPECT_NE(std::string::npos, RunChecker({"--history", folder}).output.find("No changes of "));
    EXPECT_FALSE(std::filesystem::exists(game.path() / "Glimmerward-history"));

    ASSERT_EQ(0, RunChecker({"--set", "PickupSize=3", folder}).status);
    ASSERT_EQ(0, RunChecker({"--save-preset", "Night", folder}).status);
    ASSERT_EQ(0, RunChecker({"--set", "PickupSize=4", folder}).status);
    const CheckerRun applied = RunChecker({"--apply-preset", "Night", folder});
    ASSERT_EQ(0, applied.status) << applied.output;
    const CheckerRun history = RunChecker({"--history", folder});
    EXPECT_EQ(0, history.status) << history.output;
    const std::size_t preset = history.output.find("UTC, preset \"Night\": PickupSize 4 -> 3 (version " +
                                                   SettingsVersion(ReadFile(path)) + ", in use now)");
    const std::size_t second = history.output.find("UTC, command line: PickupSize 3 -> 4 (version ");
    const std::size_t first = history.output.find("UTC, command line: PickupSize 2 -> 3 (version ");
    EXPECT_TRUE(preset != std::string::npos && second != std::string::npos && first != std::string::npos &&
                preset < second && second < first)
        << history.output;
    EXPECT_NE(std::string::npos, history.output.find("before these changes: version " + SettingsVersion(original)))
        << history.output;

    const std::string now = ReadFile(path);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    const Case refused[] = {
        {{"--restore", "0123456789abcdef", folder}, 3, "no version 0123456789abcdef is kept in the history of"},
        {{"--restore", SettingsVersion(original), "--expect", "0000000000000000", folder}, 5, "is no longer version"},
        {{"--restore", SettingsVersion(original), "--set", "PickupSize=1", folder}, 3, "--restore goes with no --set"},
        {{"--history", "--set", "PickupSize=1", folder}, 3, "--history goes with no other option"},
    };
    for (const Case& c : refused) {
        const CheckerRun run = RunChecker(c.arguments);
        EXPECT_EQ(c.status, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.says)) << run.output;
        EXPECT_EQ(now, ReadFile(path));
    }
    const CheckerRun restored =
        RunChecker({"--restore", SettingsVersion(original).substr(0, 6), "--expect", SettingsVersion(now), folder});
    EXPECT_EQ(0, restored.status) << restored.output;
    EXPECT_NE(std::string::npos, restored.output.find("set PickupSize = 2\nwent back to version " + SettingsVersion(original)))
        << restored.output;
    EXPECT_EQ(original, ReadFile(path));
    EXPECT_NE(std::string::npos, RunChecker({"--history", folder}).output.find("UTC, restore: PickupSize 3 -> 2 (version " +
                                                                                 SettingsVersion(original) + ", in use now)"));
}

// A link planted where the page goes is replaced by the page; what it points at stays as it was.
TEST(CheckerProgram, ThePageTakesThePlaceOfALinkAndNeverWritesThroughIt) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("Glimmerward.ini", "PickupSize = 2\n");
    const auto victim = game.write("elsewhere/victim.txt", "the player's own\n");
    const auto page = game.path() / "page.html";
    std::filesystem::create_symlink(victim, page);
    ASSERT_EQ(0, RunChecker({game.path().string(), "--html", page.string()}).status);
    std::ifstream kept(victim, std::ios::binary);
    EXPECT_EQ("the player's own\n", std::string(std::istreambuf_iterator<char>(kept), {}));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(page)));
    std::ifstream written(page, std::ios::binary);
    EXPECT_NE(std::string::npos, std::string(std::istreambuf_iterator<char>(written), {}).find("<html"));
}

TEST(CheckerProgram, ThePageLeadsWithTheSummaryAndTheSwatchesOfWhatDiffers) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("Glimmerward.ini", "PickupColor_5 = 255 0 0 0 1\nPickupSize = 1,5\n");
    const auto page = game.path() / "page.html";
    const auto read = [&page] {
        std::ifstream in(page, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_EQ(1, RunChecker({game.path().string(), "--html", page.string()}).status);
    const std::string summary = read();
    const std::size_t problems = summary.find("Problems in the settings file");
    const std::size_t swatch = summary.find("<span class=\"sw\" style=\"background:rgb(255,0,0)\">");
    ASSERT_NE(std::string::npos, problems);
    ASSERT_NE(std::string::npos, swatch);
    EXPECT_LT(problems, swatch);
    EXPECT_EQ(std::string::npos, summary.find("Line by line"));

    ASSERT_EQ(1, RunChecker({game.path().string(), "--all", "--html", page.string()}).status);
    const std::string all = read();
    EXPECT_LT(all.find("<span class=\"sw\""), all.find("Line by line"));
    EXPECT_NE(std::string::npos, all.find("What the plug-in writes into the game"));
}
#endif

}  // namespace
