// Reading the settings file into the report: the verdicts on it, or, when no file can be
// read, what stands in the way and the defaults that the plug-in then writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "checker/Report.h"

// The release's settings file, which the checker copies to "Glimmerward.ini" on the first run.
inline constexpr std::string_view ReleaseSettingsFileName = "Glimmerward-defaults.ini";

// Reads the file at `path` (none when empty) into `report`: its verdicts and `read`, and
// remarks on why it could not be read. Gives the version of the bytes checked, empty when
// none were read whole.
std::string ReadSettingsInto(Report& report, const std::filesystem::path& path);

// The same for a file already read whole: `bytes` as read from the file at `path`, none when
// it does not exist.
std::string CheckSettingsInto(Report& report, const std::filesystem::path& path, std::optional<std::string_view> bytes);
