// The real plug-in in the stand-in host, with presets saved beside its settings file: each test
// starts and ends with no presets and no history there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "presets/Presets.h"
#include "tests/presets/PresetProblems.h"
#include "tests/edit/LiveHost.h"
#include "tests/standin/StandInFixture.h"

class PresetsInStandInTest : public PluginInStandInTest {
protected:
    void SetUp() override {
        PluginInStandInTest::SetUp();
        RemovePresets();
    }
    void TearDown() override {
        PluginInStandInTest::TearDown();
        RemovePresets();
    }

    static void RemovePresets() {
        std::filesystem::remove_all(StandInHost::HostFolder() / std::string(PresetFolderName));
        std::filesystem::remove_all(StandInHost::HostFolder() / "Glimmerward-history");
    }

    // Each live version saved as the preset named with it, as a player saves them, and then
    // version 0 in the settings file. Call it through ASSERT_NO_FATAL_FAILURE.
    static void SaveVersionsAsPresets(std::initializer_list<std::pair<int, const char*>> presets) {
        for (const auto& [version, name] : presets) {
            LiveHost::WriteVersion(Settings(), version, "a player's file, before any preset");
            const PresetOutcome saved = SavePreset(Settings().string(), name, false);
            ASSERT_EQ(WriteStatus::Written, saved.status) << Said(saved.problems);
        }
        LiveHost::WriteVersion(Settings(), 0, "a player's file, before any preset");
    }
};
