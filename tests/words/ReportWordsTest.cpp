// The checker's report in words: the English sentences of the findings that surprise players,
// and a real game folder's report in the accented pseudo-language, where every word that is
// not data must come out accented.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "checker/SettingsCheck.h"
#include "checker/SettingsRead.h"
#include "files/FileSystem.h"
#include "program/GameFolderReport.h"
#include "src/settings/PickupSettings.h"
#include "src/settings/SettingsLocation.h"
#include "tests/support/FakeExecutable.h"
#include "tests/support/TempFolder.h"
#include "words/Languages.h"
#include "words/ReportWords.h"

namespace {

// The words of the one warning of a one-line text.
std::string WarningText(const std::string& text) {
    const SettingsCheck check = CheckSettingsText(text);
    for (const PieceVerdict& piece : check.pieces) {
        for (const Note& note : piece.notes) {
            if (IsWarning(note.kind)) return NoteText(EnglishWords(), note);
        }
    }
    return {};
}

TEST(ReportWords, SaysPlainlyWhatTheSurprisingValuesGive) {
    struct Case {
        std::string text;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"PickupColor_6 = 255 0 0\n",
         {"warning (stops early): the plug-in reads only channel0, channel1 and channel2 (3 of the 5 fields); channel3 gets 0 and number gets 1.",
          "Write all five"}},
        // Entry 7's default is 97 194 247 0 1: channel1 and channel2 lose theirs, number keeps its own.
        {"PickupColor_7 = 255\n",
         {"channel1 gets 0 (its default is 194), channel2 gets 0 (its default is 247), channel3 gets 0 and number gets 1."}},
        {"PickupColor_5 = 255 0 0 0\n", {"number gets 1.", "(4 of the 5 fields)"}},
        {"PickupColor_5 = 0xFF0000\n", {"It stops at \"xFF0000\"", "decimal, from 0 to 255, not hexadecimal"}},
        {"PickupSize = 150%\n", {"the value is 150 itself, not a share of the default"}},
        {"PickupSize = 0x10\n", {"\"0x10\" is a hexadecimal number: the plug-in reads it as 16"}},
        {"PickupSize = 1e40\n", {"writes infinity", "The game may misbehave"}},
        {"TurnSpeed = -nan\n", {"NaN", "The game may misbehave"}},
        {"EffectDistance = 1e-50\n", {"so the plug-in writes 0."}},
        {"TurnSped = 1\n", {"unknown key \"TurnSped\": the plug-in looks it up nowhere. Did you mean TurnSpeed?"}},
    };
    for (const Case& c : cases) {
        const std::string said = WarningText(c.text);
        for (const std::string& words : c.says) EXPECT_NE(std::string::npos, said.find(words)) << c.text << said;
    }
}

// `text` with every occurrence of `data` taken out.
void Remove(std::string& text, const std::string& data) {
    if (data.empty()) return;
    for (std::size_t at = text.find(data); at != std::string::npos; at = text.find(data, at)) text.erase(at, data.size());
}

TEST(ReportWords, AGameFolderReportInThePseudoLanguageHoldsNoEnglishBesideItsData) {
    TempFolder game;
    game.write("game.exe", SupportedGame(110));
    game.write("plugins/Glimmerward.ini", "pickupsize = 2\nTextAlpha = 1,5\nPickupColor_5 = 255 0 0\nTurnSpeed = 1e40\n");
    game.write("scripts/Glimmerward.ini", "PickupSize = 3\n");  // shadowed
    game.write("Glimmerward.ini.txt", "PickupSize = 4\n");      // a near name
    Report report;
    report.subject = {ReportSubject::GameFolder, game.path()};
    DescribeBuilds(game.path(), report);
    const std::filesystem::path file = DescribeSearch(game.path(), report);
    ReadSettingsInto(report, file);
    ASSERT_TRUE(report.read);
    ASSERT_EQ(4u, report.remarks.size());  // the build, the file used, the shadowed one, the near name

    // The lines that still hold ASCII letters once the data is taken out: the folder's path,
    // the keys, each piece as the file holds it and the keys it names, the colour fields' names,
    // the names of files and folders, the command, and each value's bits.
    const auto english = [&](const Words& words) {
        std::string text = TextReport(words, report, ReportDetail::All);
        Remove(text, PathText(game.path()));
        Remove(text, "Glimmerward.ini.txt");
        for (const PieceVerdict& piece : report.check.pieces) {
            Remove(text, piece.shown);
            for (const Note& note : piece.notes) Remove(text, note.key);
        }
        for (const PickupSetting& setting : PickupSettings) Remove(text, std::string(setting.key));
        for (const std::string_view name : ColorFieldNames) Remove(text, std::string(name));
        for (const std::string_view name : {SettingsFileName, ReleaseSettingsFileName, std::string_view("glimmerward-check --all"),
                                            std::string_view("plugins"), std::string_view("scripts"), std::string_view("game.exe"),
                                            // The product's name, and NaN: names that no language changes.
                                            std::string_view("Glimmerward"), std::string_view("NaN")}) {
            Remove(text, std::string(name));
        }
        text = std::regex_replace(text, std::regex("0x[0-9A-F]{8}|-?[0-9.]+e[+-]?[0-9]+|\\binf\\b"), "");
        std::vector<std::string> left;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (std::regex_search(line, std::regex("[A-Za-z]+"))) left.push_back(line);
        }
        return left;
    };
    EXPECT_LT(20u, english(EnglishWords()).size());  // the test sees English where there is some
    const Catalog* pseudo = CatalogForCode("en-XA");
    ASSERT_NE(nullptr, pseudo);
    for (const std::string& line : english(Words(*pseudo))) ADD_FAILURE() << line;
}

}  // namespace
