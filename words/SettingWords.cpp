#include "words/SettingWords.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "src/settings/PickupSettings.h"

namespace {

constexpr std::string_view SettingKeyPrefix = "setting.";

// The message "setting.<key>", found by the key that the settings table gives, so that a
// setting added to the table without its message stops the build here.
constexpr std::optional<Msg> MessageOf(std::string_view settingKey) {
    for (std::size_t i = 0; i < MessageCount; ++i) {
        const std::string_view key = MessageKeys[i];
        if (key.starts_with(SettingKeyPrefix) && key.substr(SettingKeyPrefix.size()) == settingKey) {
            return static_cast<Msg>(i);
        }
    }
    return std::nullopt;
}

constexpr std::array<std::optional<Msg>, FloatSettingCount> FloatMessages = [] {
    std::array<std::optional<Msg>, FloatSettingCount> messages{};
    for (std::size_t i = 0; i < FloatSettingCount; ++i) messages[i] = MessageOf(FloatSettings[i].key);
    return messages;
}();
static_assert(std::ranges::all_of(FloatMessages, [](const std::optional<Msg>& message) { return message.has_value(); }),
              "every number setting needs its message setting.<key> in words/catalogs/en.po");

}  // namespace

std::string SettingDescription(const Words& words, std::size_t setting) {
    // The table holds the number settings first, then colour entries 0 to 43.
    if (PickupSettings.at(setting).kind == SettingKind::Float) return words(*FloatMessages[setting]);
    return words(Msg::SettingPickupColor, {{"number", static_cast<std::uint64_t>(setting - FloatSettingCount)}});
}
