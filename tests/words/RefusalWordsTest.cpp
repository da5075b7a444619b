// The words for the writer's, the file layer's and the value parser's refusals: each kind with
// its facts gives the English sentence the tools have always said, and in the accented
// pseudo-language no English word is left beside the data.
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "words/ChangeWords.h"
#include "words/FileWords.h"
#include "words/Languages.h"

namespace {

namespace fs = std::filesystem;

// A fixed path that appears word for word in the expected sentences and must stay unchanged in
// every language.
const fs::path Settings = "/games/Glimmer Run/Glimmerward.ini";
const fs::path Lock = "/games/Glimmer Run/Glimmerward.ini.lock";

// One refusal: `say` builds its message in the given Words, `english` is the exact expected text
// and `name` labels failures.
struct Case {
    const char* name;
    std::function<std::string(const Words&)> say;
    std::string english;
    std::vector<std::string> data;  // what stays as it is in every language
};

const std::string NumberAdvice =
    "write a number in decimal digits, with a point for decimals and a minus sign if needed, and nothing else, such as "
    "2.5, -0.75 or 40";
// Only channel0, channel2 and channel3 appear in this advice, which is why the colour cases list
// those three and not channel1 as data.
const std::string ColorAdvice =
    "write four whole numbers from 0 to 255 (channel0 to channel3) and a number, separated by spaces, such as 255 128 0 "
    "0 1.0; or # and six hexadecimal digits for channel0 to channel2, such as #FF8000";

std::vector<Case> Cases() {
    // The expected text is built through SystemErrorText(denied), so these tests do not fix that
    // wording.
    const SystemFailure denied = {SystemError::NotAllowed, 13};
    return {
        {"a decimal comma",
         [](const Words& w) {
             // The suggestion comes first in the sentence: "2.5 rather than 2,5".
             return ValueProblemText(w, {.refusal = ValueRefusal::DecimalComma, .given = "2,5", .suggested = "2.5"});
         },
         "Write a point for decimals, not a comma: 2.5 rather than 2,5.", {"2,5", "2.5"}},
        {"a colour's number with a decimal comma",
         [](const Words& w) {
             // With the colour's number as its shape, the same refusal is prefixed by which field
             // it is.
             return ValueProblemText(w, {.refusal = ValueRefusal::DecimalComma, .shape = ValueShape::ColorNumber, .given = "1,5",
                                         .suggested = "1.5"});
         },
         "The number (the fifth field) is not right. Write a point for decimals, not a comma: 1.5 rather than 1,5.",
         {"1,5", "1.5"}},
        {"a colour of four numbers",
         [](const Words& w) {
             // The count given appears as the digit 4, beside the words "five numbers".
             return ValueProblemText(w, {.refusal = ValueRefusal::FieldCount, .shape = ValueShape::Color, .count = 4});
         },
         "A colour needs five numbers, this has 4: " + ColorAdvice + ".", {"channel0", "channel2", "channel3", "#FF8000"}},
        {"a channel out of range",
         [](const Words& w) {
             // Channel 0 is named channel0 in the sentence.
             return ValueProblemText(w, {.refusal = ValueRefusal::Channel, .shape = ValueShape::Color, .given = "256", .channel = 0});
         },
         "channel0 is 256, but a channel is a whole number from 0 to 255: " + ColorAdvice + ".",
         {"channel0", "channel2", "channel3", "#FF8000"}},
        {"a bad value of a setting",
         [](const Words& w) {
             // The key comes before the value's refusal, as "PickupSize: ...".
             return WriteProblemText(
                 w, {.kind = WriteProblemKind::BadValue, .key = "PickupSize", .value = {.refusal = ValueRefusal::NotDecimal}},
                 Settings);
         },
         "PickupSize: This is not a plain decimal number: " + NumberAdvice + ".", {"PickupSize"}},
        {"a device in the settings file's place",
         [](const Words& w) { return FileProblemText(w, {.kind = FileProblemKind::NotAFile, .path = "/dev/zero"}); },
         "/dev/zero is no file but a device or a pipe, from which no settings are read: give the path of the settings file "
         "itself",
         {"/dev/zero"}},
        {"a lock that is a link",
         [](const Words& w) {
             // The lock's path, not the settings file's, is the one named twice.
             return WriteProblemText(
                 w, {.kind = WriteProblemKind::NoTurn, .file = {.kind = FileProblemKind::LockLink, .path = Settings, .lock = Lock}},
                 Settings);
         },
         Lock.string() + " is a link, so the checker does not take turns through it. Delete " + Lock.string() +
             " (it holds nothing), then try again",
         {Lock.string()}},
        {"a folder that may not be written",
         [](const Words& w) {
             // The folder is /games/Glimmer Run, whose words are also inside the settings path
             // listed as data.
             return FileProblemText(
                 w, {.kind = FileProblemKind::FolderNotWritable, .path = Settings, .folder = Settings.parent_path()});
         },
         "the folder /games/Glimmer Run may not be written to, so " + Settings.string() +
             " cannot be written. Check that you may write to that folder; a game in Program Files needs the checker "
             "started as administrator",
         {Settings.string()}},
        {"a file too large",
         [](const Words& w) {
             // The limit is expected to be written as 16 MiB.
             return FileProblemText(w, {.kind = FileProblemKind::TooLarge, .path = Settings, .limit = LargestSettingsFile});
         },
         Settings.string() + " is larger than 16 MiB: no settings file is that large", {Settings.string()}},
        {"a file the system would not let be written",
         [denied](const Words& w) {
             return FileProblemText(w, {.kind = FileProblemKind::NotWritten, .path = Settings, .failure = denied});
         },
         "cannot write " + Settings.string() + ": " + SystemErrorText(denied), {Settings.string(), SystemErrorText(denied)}},
        {"a stale version",
         [](const Words& w) {
             // Both versions are data and appear unchanged in every language.
             return WriteProblemText(w, {.kind = WriteProblemKind::StaleVersion, .expected = "0123456789abcdef", .found = "fedcba9876543210"},
                                     Settings);
         },
         Settings.string() + " is no longer version 0123456789abcdef but fedcba9876543210: it changed meanwhile. Check it "
                             "again and give its new version",
         {Settings.string(), "0123456789abcdef", "fedcba9876543210"}},
    };
}

// The English words of `english` that are no data: each must be gone from a translation.
std::vector<std::string> EnglishWordsOf(const std::string& english, const std::vector<std::string>& data) {
    std::vector<std::string> found;
    // Only runs of four or more ASCII letters count, so "is", "not" and "a" are never checked;
    // from "PickupSize: This is not a plain decimal number" it finds "This", "plain", "decimal"
    // and "number", and "PickupSize" only when it is not data.
    const std::regex word("[A-Za-z]{4,}");
    for (auto it = std::sregex_iterator(english.begin(), english.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string text = it->str();
        bool isData = false;
        // A word counts as data when it is part of any data string: "channel", matched inside
        // "channel0", and "Glimmer" from the settings path are skipped.
        for (const std::string& kept : data) isData = isData || kept.find(text) != std::string::npos;
        if (!isData) found.push_back(text);
    }
    return found;
}

TEST(RefusalWords, EachKindSaysTheSentenceItAlwaysSaid) {
    // Each case's English text must come out character for character.
    for (const Case& c : Cases()) EXPECT_EQ(c.english, c.say(EnglishWords())) << c.name;
}

TEST(RefusalWords, NoEnglishIsLeftInAnotherLanguageButTheData) {
    // Dereferenced at once: the test needs a catalogue for en-XA.
    const Words accented(*CatalogForCode("en-XA"));
    for (const Case& c : Cases()) {
        const std::string said = c.say(accented);
        // Every data string must appear unchanged in the accented sentence.
        for (const std::string& kept : c.data) EXPECT_NE(std::string::npos, said.find(kept)) << c.name << ": " << kept;
        for (const std::string& english : EnglishWordsOf(c.english, c.data)) {
            // A case-sensitive search anywhere in the sentence, so an English word left inside a
            // longer accented word also fails.
            EXPECT_EQ(std::string::npos, said.find(english)) << c.name << ": \"" << english << "\" in " << said;
        }
    }
}

// The same advice must come from the file layer, the writer's problem and the writer's status and
// obstacle.
TEST(RefusalWords, TheReadOnlyAdviceIsOneMessageWhereverItIsGiven) {
    const std::string advice = "/games/Glimmer Run/Glimmerward.ini is read-only: clear \"Read-only\" in its Properties and try again";
    EXPECT_EQ(advice, FileProblemText(EnglishWords(), {.kind = FileProblemKind::ReadOnly, .path = Settings}));
    // The problem carries no path here, so the settings path is given beside it.
    EXPECT_EQ(advice, WriteProblemText(EnglishWords(), {.kind = WriteProblemKind::ReadOnly}, Settings));
    EXPECT_EQ(advice, WriteAdvice(EnglishWords(), WriteStatus::NotWritten, WriteObstacle::ReadOnly, Settings));
}

}  // namespace
