// Every setting's description from the catalog, against the comments of the release's
// settings file, which players share and which stay English.
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "src/settings/PickupSettings.h"
#include "src/settings/SettingsFile.h"
#include "words/Languages.h"
#include "words/SettingWords.h"

namespace {

using Comments = std::array<std::string, PickupSettingCount>;

// The comment lines just above each setting's line in the release's file, each without its
// ";" and the blanks around it, joined by blanks; read as the plug-in reads the file.
Comments CommentsAboveEachSetting() {
    std::ifstream in(GLIMMERWARD_RELEASE_INI, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Comments comments;
    std::string above;
    ReadSettingsPieces(TextSource(text), [&](const SettingsPiece& piece) {
        if (piece.kind == PieceKind::Comment) {
            std::string_view words = piece.text;
            words.remove_prefix(std::min(words.size(), words.find_first_of(";#") + 1));
            const std::size_t first = words.find_first_not_of(" \t");
            if (first != std::string_view::npos) {
                words = words.substr(first, words.find_last_not_of(" \t\r") - first + 1);
                above += (above.empty() ? "" : " ") + std::string(words);
            }
            return;
        }
        if (piece.kind == PieceKind::Entry) {
            if (const auto setting = FindPickupSetting(piece.key)) comments[*setting] = above;
        }
        above.clear();
    });
    return comments;
}

TEST(SettingWords, EachSettingsEnglishDescriptionIsTheCommentAboveItsLineInTheReleaseFile) {
    const Comments comments = CommentsAboveEachSetting();
    for (std::size_t i = 0; i < PickupSettingCount; ++i) {
        EXPECT_NE(comments[i], "") << PickupSettings[i].key;
        EXPECT_EQ(SettingDescription(EnglishWords(), i), comments[i]) << PickupSettings[i].key;
    }
}

// In the accented pseudo-language no plain letter is left: every word came from the catalog.
TEST(SettingWords, EveryDescriptionComesFromTheCatalogAndAColourEntryKeepsItsNumber) {
    const Words accented(*CatalogForCode("en-XA"));
    constexpr std::string_view PlainLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < PickupSettingCount; ++i) {
        const std::string said = SettingDescription(accented, i);
        EXPECT_EQ(said.find_first_of(PlainLetters), std::string::npos) << PickupSettings[i].key << ": " << said;
    }
    const std::string entry = SettingDescription(accented, *FindPickupSetting("PickupColor_43"));
    EXPECT_NE(entry.find(" 43 "), std::string::npos) << entry;
}

}  // namespace
