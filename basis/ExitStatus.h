// The checker's exit statuses: what a script running it learns from the number alone. The
// report, the writer's outcomes and the command line all end with one of these.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

enum class ExitStatus : int {
    NothingWrong = 0,
    Warnings = 1,
    NoSettingsFile = 2,      // a settings file or preset (or the presets folder) could not be read, or made
    UsageError = 3,          // a mistaken command line, an unknown key or a bad value
    OutputNotWritten = 4,    // the page or the settings file could not be written
    NotExpectedVersion = 5,  // the settings file is no longer the version given
};

constexpr int StatusCode(ExitStatus status) { return static_cast<int>(status); }
