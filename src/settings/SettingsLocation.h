// Where the plug-in looks for its settings file, as plain constants: the plug-in forms its
// paths from them, and the tools judge a game folder by the same ones on any system.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::size_t SettingsPathSize = 260;  // the platform's longest path, NUL included

inline constexpr std::string_view SettingsFileName = "Glimmerward.ini";
// The executable's sub-folders that may hold the settings file, the first found winning;
// the empty one is the executable's own folder.
inline constexpr std::array<std::string_view, 3> SettingsFolders{"plugins", "scripts", ""};
