// The real checker program's presets on real game folders: a look saved, changed and put back;
// a look exported in one folder and imported in another; refusals that write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "basis/ValueText.h"
#include "src/settings/PickupSettings.h"
#include "tests/support/CheckerProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeExecutable.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct CheckerRun {
    int status;
    std::string output;  // standard output and error together
};

// `input`: a file for its standard input, or none.
CheckerRun RunChecker(std::vector<std::string> arguments, const std::string& input = {}) {
    // A shared console, and, when `input` is not empty, that file as standard input; an empty
    // `input` leaves standard input unset.
    arguments.insert(arguments.begin(), CheckerProgram());
    arguments.push_back("--no-wait");
    ChildProcess checker(arguments, ChildProcess::Console::Shared, input);
    const int status = checker.finish();
    return {status, checker.output()};
}

// A game folder as a player has it: the game, and the release's settings file in use.
struct GameFolder {
    TempFolder folder;
    fs::path settings;

    // `extra` is appended after the release's lines, so a test can give keys the release file
    // already has, or add ones it lacks.
    explicit GameFolder(const std::string& extra) {
        folder.write("game.exe", SupportedGame(110));
        settings = folder.write("Glimmerward.ini", ReadFile(GLIMMERWARD_RELEASE_INI) + extra);
    }
    std::string path() const { return folder.path().string(); }
    PickupValues values() const { return ReadPickupSettingsFile(settings.string().c_str()).values; }
};

// Returns the keys of the settings whose values SameSettingValue finds unequal, in PickupSettings
// order; an empty vector means the two files give the same look, which is how a round trip is
// checked.
std::vector<std::string> Differences(const PickupValues& a, const PickupValues& b) {
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < PickupSettings.size(); ++i) {
        if (!SameSettingValue(i, a, b)) differing.push_back(std::string(PickupSettings[i].key));
    }
    return differing;
}

// Values no decimal gives among them, which the share text carries exactly.
constexpr const char* Look =
    "PickupSize = 2.5\nTurnSpeed = 0,005\nTextAlpha = 1e39\nSize2DFX = -nan\nEffectStrength = 1e-45\n"
    "PickupColor_5 = 255 0 0 255 2.0\nPickupColor_43 = 1 2 3 4 nan\n";

TEST(PresetProgram, ExportedInOneGameFolderAndImportedInAnotherTheValuesAreEqual) {
    const GameFolder mine(Look);
    // The friend's folder starts out with other values, so an import that changed nothing would
    // show up as differences.
    const GameFolder friends("PickupSize = 7\nPickupColor_9 = 1 1 1 1 1\n");
    const CheckerRun exported = RunChecker({"--export", mine.path()});
    ASSERT_EQ(0, exported.status) << exported.output;
    EXPECT_TRUE(exported.output.starts_with("# Glimmerward settings")) << exported.output;
    // The exported text must hold nothing of the folder it came from.
    EXPECT_EQ(std::string::npos, exported.output.find(mine.path())) << exported.output;  // no path
    EXPECT_NE(std::string::npos, exported.output.find("TurnSpeed = 0")) << exported.output;  // as the plug-in took it

    // The exported text is written into the friend's folder only as the file to import.
    const fs::path shared = friends.folder.write("shared.txt", exported.output);
    const CheckerRun imported = RunChecker({"--import", shared.string(), friends.path()});
    // The report after the change warns: about the values no decimal gives, among others.
    EXPECT_EQ(1, imported.status) << imported.output;
    EXPECT_NE(std::string::npos, imported.output.find("set PickupSize = 2.5")) << imported.output;
    EXPECT_EQ(std::vector<std::string>{}, Differences(mine.values(), friends.values()));

    // The same text through standard input, as a script pipes it.
    const GameFolder piped("TextAlpha = 3\n");
    // "-" makes the checker read the shared text from standard input, here fed from the same file.
    const CheckerRun fromInput = RunChecker({"--import", "-", piped.path()}, shared.string());
    EXPECT_EQ(1, fromInput.status) << fromInput.output;
    EXPECT_EQ(std::vector<std::string>{}, Differences(mine.values(), piped.values()));
}

TEST(PresetProgram, AnImportedTextWithProblemsIsRefusedWithThemListedAndNothingWritten) {
    const GameFolder friends("");
    const std::string before = ReadFile(friends.settings);
    const fs::path shared = friends.folder.write("shared.txt", "PickupSize = 1,5\nVolume = 3\nTurnSpeed = 0.004\n");
    // More than 64 KiB of comment lines: standard input is read no further than that.
    const fs::path large = friends.folder.write("large.txt", std::string(70000, '#') + "\nPickupSize = 2\n");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> said;
        std::string input;  // standard input's file
    };
    const std::vector<std::string> problems = {"line 1: PickupSize = 1,5: warning (decimal comma)",
                                               "line 2: Volume = 3: warning (unknown key)"};
    // Cases, in order: the same problems given by file and by standard input, empty standard
    // input, input beyond the size limit, and a file that does not exist.
    const Case cases[] = {
        {{"--import", shared.string(), friends.path()}, problems, {}},
        {{"--import", "-", friends.path()}, problems, shared.string()},
        {{"--import", "-", friends.path()}, {"there is no text"}, {}},
        {{"--import", "-", friends.path()}, {"KiB a preset may have"}, large.string()},
        {{"--import", (friends.folder.path() / "none.txt").string(), friends.path()}, {"does not exist"}, {}},
    };
    // Each case must be refused with status 3, say "nothing was changed", leave the settings file
    // unchanged and create no ".bak", so the refusal comes before any backup is made.
    for (const Case& c : cases) {
        const CheckerRun refused = RunChecker(c.arguments, c.input);
        EXPECT_EQ(3, refused.status) << refused.output;
        for (const std::string& words : c.said) EXPECT_NE(std::string::npos, refused.output.find(words)) << refused.output;
        EXPECT_NE(std::string::npos, refused.output.find("nothing was changed")) << refused.output;
        EXPECT_EQ(before, ReadFile(friends.settings));
        EXPECT_FALSE(fs::exists(friends.settings.string() + ".bak"));
    }
}

// The search continues past the inserted text, so a `to` that holds `from` is not replaced again:
// "a" to "aa" on "a" gives "aa" and ends.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// An exported text as a chat delivers it is repaired, and the repairs told in one line; one
// cut off on its way is refused in words, and nothing is written.
TEST(PresetProgram, AnImportedTextIsRepairedAsAChatDeliveredItAndOneCutOffIsRefused) {
    const GameFolder mine(Look);
    const CheckerRun exported = RunChecker({"--export", mine.path()});
    ASSERT_EQ(0, exported.status) << exported.output;
    // "\xC2\xA0" is the UTF-8 non-breaking space: two replace the spaces around PickupSize's "="
    // and one more goes in before TurnSpeed's "=", three in all, and the ```ini and ``` lines add
    // the code fence, which the report must then name.
    const std::string spaced = Replaced(exported.output, "PickupSize = ", "PickupSize\xC2\xA0=\xC2\xA0");
    const std::string damaged = "```ini\n" + Replaced(spaced, "TurnSpeed =", "TurnSpeed\xC2\xA0=") + "```\n";
    const GameFolder friends("");
    const fs::path shared = friends.folder.write("shared.txt", damaged);
    const CheckerRun imported = RunChecker({"--import", shared.string(), friends.path()});
    EXPECT_EQ(1, imported.status) << imported.output;  // the report warns about values no decimal gives
    EXPECT_NE(std::string::npos, imported.output.find("repaired 3 non-breaking spaces and a code fence")) << imported.output;
    EXPECT_EQ(std::vector<std::string>{}, Differences(mine.values(), friends.values()));

    // Cut off after its second setting, through standard input.
    const std::string before = ReadFile(friends.settings);
    // The cut keeps the text up to and including the newline after the TurnSpeed line; Look has
    // seven settings, with PickupSize and TurnSpeed first, so the report says setting 2 of 7, and
    // the opening fence is still repaired.
    const fs::path cut = friends.folder.write("cut.txt", damaged.substr(0, damaged.find('\n', damaged.find("TurnSpeed")) + 1));
    const CheckerRun refused = RunChecker({"--import", "-", friends.path()}, cut.string());
    EXPECT_EQ(3, refused.status) << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("the shared text stops after setting 2 of 7: ask for the whole text"))
        << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("repaired 3 non-breaking spaces and a code fence")) << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("nothing was changed")) << refused.output;
    EXPECT_EQ(before, ReadFile(friends.settings));
}

TEST(PresetProgram, ALookSavedChangedAndAppliedComesBackAndIsSavedOverOnlyWithReplace) {
    const GameFolder game(Look);
    // Kept as they are before anything changes, so the later apply can be checked against them.
    const PickupValues saved = game.values();
    const CheckerRun save = RunChecker({"--save-preset", "My look", game.path()});
    ASSERT_EQ(0, save.status) << save.output;
    // The preset's file is named after the preset, in Glimmerward-presets next to the settings
    // file.
    const fs::path preset = game.folder.path() / "Glimmerward-presets" / "My look.ini";
    const std::string kept = ReadFile(preset);
    EXPECT_TRUE(kept.starts_with("# Glimmerward preset: My look\n")) << kept;

    // Every report on this file warns: about the values no decimal gives, and the lines the
    // look's lines replace.
    ASSERT_EQ(1, RunChecker({"--set", "PickupSize=9", "--reset", "TextAlpha", game.path()}).status);
    // "my LOOK" differs from "My look" only in case and names the same preset, so without
    // --replace the save is refused and the preset file is unchanged.
    const CheckerRun over = RunChecker({"--save-preset", "my LOOK", game.path()});
    EXPECT_EQ(3, over.status) << over.output;
    EXPECT_NE(std::string::npos, over.output.find("give --replace to save over it")) << over.output;
    EXPECT_EQ(kept, ReadFile(preset));

    // Each preset with its key number, which the share text does not carry. The console's line
    // ends are Windows' there.
    const auto lines = [](std::string output) {
        std::erase(output, '\r');
        return output;
    };
    // "My look" already has key 1, so "Dawn" gets 2.
    const CheckerRun dawn = RunChecker({"--save-preset", "Dawn", game.path()});
    ASSERT_EQ(0, dawn.status) << dawn.output;
    EXPECT_NE(std::string::npos, lines(dawn.output).find("its key number is 2\n")) << dawn.output;
    const CheckerRun listed = RunChecker({"--presets", game.path()});
    EXPECT_EQ(0, listed.status);
    // Names are sorted and padded to one column two spaces past the longest name: "Dawn" (4) gets
    // 5 spaces and "My look" (7) gets 2, so each key starts at column 9.
    EXPECT_NE(std::string::npos, lines(listed.output).find("Dawn     key 2\nMy look  key 1\n")) << listed.output;
    const CheckerRun exported = RunChecker({"--export", "My look", game.path()});
    EXPECT_EQ(0, exported.status);
    // The preset's own file keeps its key number, which the export leaves out.
    EXPECT_NE(std::string::npos, kept.find("\n# key number: 1\n")) << kept;
    EXPECT_EQ(std::string::npos, exported.output.find("key number")) << exported.output;

    // The preset is named in another case; the Differences check shows that PickupSize 9 and the
    // reset TextAlpha were undone.
    const CheckerRun applied = RunChecker({"--apply-preset", "my look", game.path()});
    EXPECT_EQ(1, applied.status) << applied.output;
    EXPECT_EQ(std::vector<std::string>{}, Differences(saved, game.values()));

    ASSERT_EQ(1, RunChecker({"--set", "PickupSize=9", game.path()}).status);
    // With --replace the same name is saved over, and the preset now holds the changed value.
    ASSERT_EQ(0, RunChecker({"--save-preset", "My look", "--replace", game.path()}).status);
    EXPECT_NE(std::string::npos, ReadFile(preset).find("PickupSize = 9\n"));
}

TEST(PresetProgram, AnswersEveryMistakenPresetCommandWithAUsageErrorAndWritesNothing) {
    const GameFolder game("");
    const std::string before = ReadFile(game.settings);
    const std::vector<std::vector<std::string>> mistakes = {
        {"--save-preset", "CON"},
        {"--save-preset", "a/b"},
        {"--save-preset"},
        {"--apply-preset", "Nowhere"},
        {"--export", "Nowhere"},
        {"--replace"},
        {"--presets", "--export"},
        {"--apply-preset", "x", "--set", "PickupSize=2"},
        {"--expect", "0123456789abcdef", "--presets"},
        {"--export", "--page"},
    };
    // Taken by value, so appending the folder leaves the table unchanged for the next run.
    for (std::vector<std::string> arguments : mistakes) {
        arguments.push_back(game.path());
        const CheckerRun refused = RunChecker(arguments);
        EXPECT_EQ(3, refused.status) << arguments.front() << ": " << refused.output;
    }
    // A refused name is told alone, as a refused value is, not buried under the usage.
    const CheckerRun device = RunChecker({"--save-preset", "con.txt", game.path()});
    EXPECT_NE(std::string::npos, device.output.find("\"con\" is the name of a Windows device")) << device.output;
    EXPECT_NE(std::string::npos, device.output.find("no preset was saved")) << device.output;
    EXPECT_EQ(std::string::npos, device.output.find("usage:")) << device.output;
    // A preset that is not there: the command line says how to see those that are.
    const CheckerRun nowhere = RunChecker({"--apply-preset", "Nowhere", game.path()});
    EXPECT_NE(std::string::npos, nowhere.output.find("there is no preset \"Nowhere\"")) << nowhere.output;
    EXPECT_NE(std::string::npos, nowhere.output.find("--presets lists the presets there")) << nowhere.output;
    EXPECT_EQ(before, ReadFile(game.settings));
    // No refused command may create the presets folder.
    EXPECT_FALSE(fs::exists(game.folder.path() / "Glimmerward-presets"));
}

#ifndef _WIN32
// The unprivileged user ("nobody") whose game folder a test run as root works in.
constexpr uid_t Player = 65534;

// Root is detected by the effective user id; as root, the player's runs go through a forked child.
bool RunAsRoot() { return ::geteuid() == 0; }

// Waits for a forked child: its exit status, or -1.
int Reaped(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a forked child: gives up root for Player, as a player's own run is.
bool DropToPlayer() { return ::setgroups(0, nullptr) == 0 && ::setgid(Player) == 0 && ::setuid(Player) == 0; }

// Whether Player may start the checker where the build put it.
bool PlayerMayRunChecker() {
    // Probes in a child that drops to Player and checks that it may execute the checker; the
    // parent is true only if the fork worked and the child exited 0.
    const pid_t child = ::fork();
    if (child == 0) _exit(DropToPlayer() && ::access(CheckerProgram().c_str(), X_OK) == 0 ? 0 : 1);
    return child > 0 && Reaped(child) == 0;
}

// The checker run by the game folder's owner: this test's user, or, when that is root, a forked
// child that gives up root for Player and then starts the real program.
CheckerRun RunAsPlayer(std::vector<std::string> arguments) {
    // Without root, the test's own user owns the folder and runs the checker directly.
    if (!RunAsRoot()) return RunChecker(std::move(arguments));
    arguments.insert(arguments.begin(), CheckerProgram());
    arguments.push_back("--no-wait");
    int pipe[2];
    // O_CLOEXEC keeps both pipe ends out of the started program; the dup2 copies on 1 and 2 do not
    // carry that flag, so they stay open.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {-1, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        // Standard input comes from /dev/null, so the checker never reads the test's input.
        const int nothing = ::open("/dev/null", O_RDONLY);
        // Status 126 marks a failure to set up the child, 127 a failed execv; either shows up as a
        // wrong status in the test.
        if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(pipe[1], 1) < 0 || ::dup2(pipe[1], 2) < 0 || !DropToPlayer()) _exit(126);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipe[1]);
    // The parent has already closed its write end, so read returns 0 once the child and everything
    // it started have closed theirs; otherwise the loop would never end.
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
        if (got < 0 && errno != EINTR) break;
    }
    ::close(pipe[0]);
    // Reaps only after the output is drained, so a child that writes more than the pipe holds is
    // not blocked while the parent waits.
    return {child > 0 ? Reaped(child) : -1, output};
}

// Gives `root` and everything in it to Player, when the test runs as root.
void GiveToPlayer(const fs::path& root) {
    // Uses lchown so links themselves change owner rather than their targets; errors are ignored.
    if (!RunAsRoot()) return;
    (void)::lchown(root.c_str(), Player, Player);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        (void)::lchown(entry.path().c_str(), Player, Player);
    }
}

// Gives uid -1 when lstat fails, a value that matches no real owner in the checks.
uid_t OwnerOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

// What other programs, other users and the player's own mistakes put in the presets' way, each
// answered by the real program with its status and words, the settings file left as it was.
TEST(PresetProgram, AnswersWhatStandsInThePresetsWayWithItsStatusAndWords) {
    enum class Who { Player, Self };  // the folder's owner; the test's own user (root, when it is)
    struct Fault {
        const char* what;
        std::function<void(const GameFolder&)> setup;  // before the folder is given to its owner
        std::vector<std::pair<std::string, unsigned>> modes;  // then: a path in the folder, its mode
        Who who;
        std::vector<std::string> arguments;  // "{game}" stands for the game folder, added at the end too
        int status;
        std::vector<std::string> said;    // in its output
        std::vector<std::string> unsaid;  // nowhere in its output
        std::function<void(const GameFolder&)> after = {};
        bool rootOnly = false;  // a run as root, followed by the player's own
    };
    // The private file's only setting line; no run may print it.
    const std::string secret = "TextAlpha = 77";
    // A link in the presets folder points to an owner-only file outside it; the checker must treat
    // the link as no preset and print nothing of its target.
    const auto linkToPrivate = [&secret](const GameFolder& game) {
        const fs::path privateFile = game.folder.write("private.ini", "# Glimmerward preset: Private\n" + secret + "\n");
        fs::permissions(privateFile, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directory(game.folder.path() / "Glimmerward-presets");
        fs::create_symlink(privateFile, game.folder.path() / "Glimmerward-presets" / "Private.ini");
    };
    // Two presets whose names differ only in case, which a case-sensitive file system can hold
    // side by side.
    const auto darkTwice = [](const GameFolder& game) {
        game.folder.write("Glimmerward-presets/Dark.ini", "# Glimmerward preset: Dark\nPickupSize = 2\n");
        game.folder.write("Glimmerward-presets/dark.ini", "# Glimmerward preset: dark\nPickupSize = 3\n");
    };
    // A preset file with no header line.
    const auto kept = [](const GameFolder& game) { game.folder.write("Glimmerward-presets/Kept.ini", "PickupSize = 2\n"); };
    // Two presets carry key 4 and a third has no key number.
    const auto keyTwice = [](const GameFolder& game) {
        game.folder.write("Glimmerward-presets/Dusk.ini", "# Glimmerward preset: Dusk\n# key number: 4\nPickupSize = 2\n");
        game.folder.write("Glimmerward-presets/Dark.ini", "# Glimmerward preset: Dark\n# key number: 4\nPickupSize = 3\n");
        game.folder.write("Glimmerward-presets/Noon.ini", "# Glimmerward preset: Noon\nPickupSize = 4\n");
    };
    const auto noPresets = [](const GameFolder& game) { EXPECT_FALSE(fs::exists(game.folder.path() / "Glimmerward-presets")); };
    const std::string unreadableFolder = "the presets folder";
    // Expected statuses in the table: 0 when the command does its work, 1 when it warns, 2 when
    // something cannot be read, 3 for refusals, 4 when the presets folder cannot be written.
    const Fault faults[] = {
        {"a link to a private file in a preset's place", linkToPrivate, {}, Who::Self, {"--export", "Private"}, 3,
         {"there is no preset \"Private\""}, {secret}},
        {"a link applied", linkToPrivate, {}, Who::Self, {"--apply-preset", "Private"}, 3, {"there is no preset \"Private\""}, {secret}},
        {"presets that differ only in case, one named exactly", darkTwice, {}, Who::Player, {"--export", "dark"}, 0,
         {"# Glimmerward preset: dark\n", "PickupSize = 3\n"}, {"PickupSize = 2"}},
        {"presets that differ only in case, neither named exactly", darkTwice, {}, Who::Player, {"--export", "DARK"}, 3,
         {"\"DARK\" names more than one preset, for \"Dark\" and \"dark\" differ only in case"}, {"PickupSize"}},
        {"presets that differ only in case, one replaced", darkTwice, {}, Who::Player, {"--save-preset", "dark", "--replace"}, 0,
         {"replaced preset \"dark\""}, {"\"Dark\""},
         [](const GameFolder& game) {
             // The other-cased "Dark" must be left byte for byte as setup wrote it.
             EXPECT_EQ("# Glimmerward preset: Dark\nPickupSize = 2\n", ReadFile(game.folder.path() / "Glimmerward-presets/Dark.ini"));
             EXPECT_NE(std::string::npos, ReadFile(game.folder.path() / "Glimmerward-presets/dark.ini").find("made by glimmerward-check"));
         }},
        {"presets that differ only in case, listed", darkTwice, {}, Who::Player, {"--presets"}, 1,
         {"Dark\ndark\n", "the presets \"Dark\" and \"dark\" differ only in case"}, {}},
        {"two presets that carry one key number, listed", keyTwice, {}, Who::Player, {"--presets"}, 1,
         {"the presets \"Dark\" and \"Dusk\" both carry key 4, so that key applies neither: give one of them another number",
          "Dark  key 4\nDusk  key 4\nNoon\n"},
         {}},
        {"a run as root, then the player's own", {}, {}, Who::Player, {"--save-preset", "By root", "--replace"}, 0,
         {"replaced preset \"By root\""}, {"another user"},
         [](const GameFolder& game) {
             // Root saved "By root" first; after the player's --replace run, the folder, its lock
             // file and the preset must all belong to Player.
             const fs::path folder = game.folder.path() / "Glimmerward-presets";
             for (const fs::path& made : {folder, folder / "presets.lock", folder / "By root.ini"}) {
                 EXPECT_EQ(Player, OwnerOf(made)) << made;
             }
         },
         true},
        {"an unreadable presets folder, listed", kept, {{"Glimmerward-presets", 0300}}, Who::Player, {"--presets"}, 2,
         {unreadableFolder, "cannot be read"}, {"no presets", "Kept"}},
        {"an unreadable presets folder, exported from", kept, {{"Glimmerward-presets", 0300}}, Who::Player, {"--export", "Kept"}, 2,
         {unreadableFolder, "cannot be read"}, {"no preset"}},
        {"an unreadable presets folder, applied from", kept, {{"Glimmerward-presets", 0300}}, Who::Player,
         {"--apply-preset", "Kept"}, 2, {unreadableFolder, "cannot be read", "nothing was changed"}, {"no preset"}},
        {"an unreadable presets folder, saved to", kept, {{"Glimmerward-presets", 0300}}, Who::Player, {"--save-preset", "New"}, 2,
         {unreadableFolder, "cannot be read", "no preset was saved"}, {}},
        {"an unreadable preset", kept, {{"Glimmerward-presets/Kept.ini", 0}}, Who::Player, {"--export", "Kept"}, 2,
         {"cannot read", "Kept.ini"}, {}},
        {"an unreadable preset applied", kept, {{"Glimmerward-presets/Kept.ini", 0}}, Who::Player, {"--apply-preset", "Kept"}, 2,
         {"cannot read", "Kept.ini", "nothing was changed"}, {}},
        {"an unreadable settings file", {}, {{"Glimmerward.ini", 0}}, Who::Player, {"--export"}, 2,
         {"cannot read", "Glimmerward.ini"}, {"# Glimmerward settings"}},
        {"an unreadable settings file applied to", kept, {{"Glimmerward.ini", 0}}, Who::Player, {"--apply-preset", "Kept"}, 2,
         {"cannot read", "Glimmerward.ini", "nothing was changed"}, {"applying"}},
        {"a presets folder that may not be written to", kept, {{"Glimmerward-presets", 0555}}, Who::Player,
         {"--save-preset", "New"}, 4, {"Glimmerward-presets may not be written to, so no preset can be saved in it"},
         {"Glimmerward-presets/presets "}},
        {"a device's name before spaces and a dot", {}, {}, Who::Self, {"--save-preset", "con .ini"}, 3,
         {"\"con\" is the name of a Windows device", "no preset was saved"}, {"usage:"}, noPresets},
        {"another device's name before spaces and a dot", {}, {}, Who::Self, {"--save-preset", "NUL .x"}, 3,
         {"\"NUL\" is the name of a Windows device", "no preset was saved"}, {"usage:"}, noPresets},
        {"a device's name exported", {}, {}, Who::Self, {"--export", "con .ini"}, 3,
         {"\"con\" is the name of a Windows device", "nothing was exported"}, {"usage:", "not both"}},
        {"a name with a star exported", {}, {}, Who::Self, {"--export", "a*b"}, 3,
         {"may not hold \"*\"", "nothing was exported"}, {"usage:", "not both"}},
        {"a pipe given as the shared text", [](const GameFolder& game) { ::mkfifo((game.path() + "/shared.txt").c_str(), 0600); },
         {}, Who::Self, {"--import", "{game}/shared.txt"}, 3,
         {"is no file but a device or a pipe", "give the file that holds the shared text"}, {"settings file itself"}},
        {"a device given as the shared text", {}, {}, Who::Self, {"--import", "/dev/null"}, 3,
         {"/dev/null is no file but a device or a pipe", "give the file that holds the shared text"}, {"settings file itself"}},
    };
    // Player's cases run only when the test is not root or Player may start the checker; otherwise
    // they are skipped with a printed line.
    const bool playerRuns = !RunAsRoot() || PlayerMayRunChecker();
    for (const Fault& fault : faults) {
        if ((fault.rootOnly && !RunAsRoot()) || (fault.who == Who::Player && !playerRuns)) {
            std::printf("skipped, %s: %s\n", fault.rootOnly ? "not run as root" : "uid 65534 may not start the checker", fault.what);
            continue;
        }
        const GameFolder game("");
        if (fault.setup) fault.setup(game);
        // Runs after setup, so the files setup made also belong to the player.
        GiveToPlayer(game.folder.path());
        // The root run comes before the modes are set, so it works in a folder it may still read
        // and write.
        if (fault.rootOnly) {
            const CheckerRun byRoot = RunChecker({"--save-preset", "By root", game.path()});
            ASSERT_EQ(0, byRoot.status) << byRoot.output;
        }
        // Modes are set last, after the change of owner, so they apply to the owner who runs the
        // checker.
        for (const auto& [relative, mode] : fault.modes) fs::permissions(game.folder.path() / relative, static_cast<fs::perms>(mode));
        const std::string before = ReadFile(game.settings);

        std::vector<std::string> arguments;
        for (std::string argument : fault.arguments) {
            // Replaces the first "{game}" only; 6 is its length.
            if (const std::size_t at = argument.find("{game}"); at != std::string::npos) argument.replace(at, 6, game.path());
            arguments.push_back(argument);
        }
        arguments.push_back(game.path());
        const CheckerRun run = fault.who == Who::Player ? RunAsPlayer(arguments) : RunChecker(arguments);
        // Restores full permissions before the settings file is read below, which a non-root test
        // user could not do on a mode 0 file.
        for (const auto& [relative, mode] : fault.modes) fs::permissions(game.folder.path() / relative, fs::perms::all);

        EXPECT_EQ(fault.status, run.status) << fault.what << ":\n" << run.output;
        for (const std::string& words : fault.said) EXPECT_NE(std::string::npos, run.output.find(words)) << fault.what << ":\n" << run.output;
        for (const std::string& words : fault.unsaid) EXPECT_EQ(std::string::npos, run.output.find(words)) << fault.what << ":\n" << run.output;
        // Whatever the fault, the settings file must be byte for byte as it was before the run.
        EXPECT_EQ(before, ReadFile(game.settings)) << fault.what;
        if (fault.after) fault.after(game);
    }
}
#endif

}  // namespace
