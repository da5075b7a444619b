/*
 * Checks the words of messages: a counted message takes the form its catalog's plural rule picks,
 * placeholders are filled by name wherever a translation puts them, and a message a catalog lacks
 * comes from English. It also checks how language codes, written as players and systems write
 * them, find a catalog, which preference wins, and how the two pseudo-languages reshape every
 * message.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "words/Languages.h"
#include "words/Words.h"

// Built from the PO file named beside it: a catalog whose counted messages have three forms and
// which lacks some messages.
extern const Catalog ThreeForms;  // tests/words/three-forms.po

namespace {

TEST(Words, CountedMessagesTakeTheFormTheirCatalogsRuleGives) {
    struct Case {
        std::uint64_t count;
        const char* english;
        const char* threeForms;
    };
    // The cases put 1 and 21 in the first form, 2 and 22 in the second, and 0, 5, 11, 12 and 112
    // in the third, so the rule must look past the last digit; English says "warnings" for every
    // count but 1.
    const Case cases[] = {
        {0, "0 warnings.", "0 warning-many."},
        {1, "1 warning.", "1 warning-one."},
        {2, "2 warnings.", "2 warning-few."},
        {5, "5 warnings.", "5 warning-many."},
        {11, "11 warnings.", "11 warning-many."},
        {12, "12 warnings.", "12 warning-many."},
        {21, "21 warnings.", "21 warning-one."},
        {22, "22 warnings.", "22 warning-few."},
        {112, "112 warnings.", "112 warning-many."},
    };
    const Words three(ThreeForms);
    for (const Case& c : cases) {
        EXPECT_EQ(EnglishWords().counted(Msg::ReportWarnings, c.count), c.english) << c.count;
        EXPECT_EQ(three.counted(Msg::ReportWarnings, c.count), c.threeForms) << c.count;
    }
}

TEST(Words, PlaceholdersAreFilledWhereTheTranslationPutsThem) {
    const Words three(ThreeForms);
    // This translation names {codes} before {code}, so values go in by name, not by position.
    EXPECT_EQ(three(Msg::LanguageUnknown, {{"code", "xx"}, {"codes", "en, de"}}), "Languages: en, de. None is xx.");
    EXPECT_EQ(EnglishWords()(Msg::LanguageUnknown, {{"code", "xx"}, {"codes", "en, de"}}),
              "There is no language xx here. The languages are: en, de.");
    // A value is put in as it stands, even where it looks like a placeholder itself.
    EXPECT_EQ(EnglishWords()(Msg::LanguageUnknown, {{"code", "{codes}"}, {"codes", "en"}}),
              "There is no language {codes} here. The languages are: en.");
}

TEST(Words, AMessageTheCatalogLacksComesFromEnglishAlone) {
    const Words three(ThreeForms);
    // The catalog has no LanguageName, so the English text comes back, while a message it does
    // have keeps its own form.
    EXPECT_EQ(three(Msg::LanguageName), "English");
    EXPECT_EQ(three.counted(Msg::ReportWarnings, 2), "2 warning-few.");
}

TEST(Languages, CodesAreTakenAsPlayersAndSystemsWriteThem) {
    struct Case {
        const char* code;
        const char* found;  // nullptr: none
    };
    // Case does not matter, "_" matches "-", an encoding after "." is dropped, C and POSIX mean
    // English, and en-GB falls back to en; the pseudo-languages need their region, so "ar" and
    // "ar-EG" find none.
    const Case cases[] = {
        {"en", "en"},       {"EN", "en"},           {"en_US.UTF-8", "en"}, {"en-GB", "en"},
        {"C", "en"},        {"POSIX", "en"},        {"C.UTF-8", "en"},     {"en-XA", "en-XA"},
        {"en_xa", "en-XA"}, {"ar-XB", "ar-XB"},     {"ar", nullptr},       {"ar-EG", nullptr},
        {"", nullptr},      {"xx", nullptr},        {"e", nullptr},        {"ar_SA.UTF-8", nullptr},
    };
    for (const Case& c : cases) {
        const Catalog* catalog = CatalogForCode(c.code);
        if (c.found == nullptr) {
            EXPECT_EQ(catalog, nullptr) << c.code;
        } else {
            ASSERT_NE(catalog, nullptr) << c.code;
            EXPECT_EQ(catalog->code, c.found) << c.code;
        }
    }
}

TEST(Languages, TheFirstPreferenceWithACatalogWins) {
    // The first code with a catalog wins even when a later one has one too; no match, or no codes
    // at all, gives English.
    EXPECT_EQ(PreferredCatalog(std::vector<std::string>{"xx", "ar_XB", "en-XA"}).code, "ar-XB");
    EXPECT_EQ(PreferredCatalog(std::vector<std::string>{"xx", "yy"}).code, "en");
    EXPECT_EQ(PreferredCatalog(std::vector<std::string>{}).code, "en");
    EXPECT_EQ(CatalogCodes().substr(0, 4), "en, ");
}

TEST(Languages, ThePseudoLanguagesSayEveryMessageInTheirOwnWay) {
    const Catalog& accented = *CatalogForCode("en-XA");
    const Catalog& mirrored = *CatalogForCode("ar-XB");
    EXPECT_EQ(accented.direction, TextDirection::LeftToRight);
    EXPECT_EQ(mirrored.direction, TextDirection::RightToLeft);
    const std::string english = EnglishWords()(Msg::LanguageUnknown, {{"code", "xx"}, {"codes", "en"}});
    const std::string longer = Words(accented)(Msg::LanguageUnknown, {{"code", "xx"}, {"codes", "en"}});
    // Bracketed, every letter accented, the placeholders' values as they are, and longer.
    EXPECT_EQ(longer.front(), '[');
    EXPECT_EQ(longer.back(), ']');
    EXPECT_NE(longer.find(" xx "), std::string::npos);
    EXPECT_EQ(longer.find("There"), std::string::npos);
    // At least 30% longer: against 50 bytes of English, the accented text must pass 65.
    EXPECT_GT(longer.size(), english.size() * 13 / 10);
    const std::string rightToLeft = Words(mirrored)(Msg::LanguageUnknown, {{"code", "xx"}, {"codes", "en"}});
    // The mirrored language keeps the English word and wraps it in the right-to-left override and
    // pop-directional-formatting marks.
    EXPECT_NE(rightToLeft.find("\u202eThere\u202c"), std::string::npos);
    for (const Catalog* catalog : Catalogs()) {
        for (const CatalogMessage& message : catalog->messages) EXPECT_GT(message.forms, 0u) << catalog->code;
    }
}

}  // namespace
