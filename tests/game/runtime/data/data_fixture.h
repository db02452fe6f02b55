// Shared by the data-file, sound-effect and music tests: a fresh current
// folder for fixture files, a captured debug sink, and the data, sound and
// settings state as game start-up leaves it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "host/debug.h"
#include "host/run_options.h"
#include "host/sound.h"
#include "game/runtime/records.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/voices.h"
#include "tests/support/temp_cwd.h"
#include "tools/resource_writer.h"

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = g_settings;
        g_settings.flags = 0;
        g_settings.se_volume = 75;
        g_settings.bgm_volume = 75;
        g_phase = 0;
        g_se_in_attract = 0;
        load_yield_clear();
        resource_area_reset();
        // A data error presents a frame: the walk needs the display
        // framework's tables cleared, as start-up leaves them.
        display_reset_frame_state();
    }
    void TearDown() override {
        g_settings = saved_settings_;
        g_phase = 0;
        g_se_in_attract = 0;
    }

    // Writes a fixture file under the current folder.
    void put(const std::string& name, const std::vector<u8>& bytes) {
        ASSERT_TRUE(tools::write_data_file(cwd_.path(), name, bytes)) << name;
    }
    void put_words(const std::string& name, const std::vector<u32>& words) { put(name, tools::word_bytes(words)); }
    // The file name of a resource id.
    static std::string name_of(i32 id) { return g_resource_files[id].name.get(); }
    // Lines of the data-error messages seen so far.
    int errors() const {
        return debug_.count("PC-FILE") + debug_.count("FILE MALLOC") + debug_.count("NOT TIM FORMAT") +
               debug_.count("RESOURCE AREA");
    }

    test_support::TempCwd cwd_;
    host::DebugCapture debug_;
    SettingsBlock saved_settings_{};
};

// A data test with the sound system started headless and the sound-effect
// driver initialised (as game start-up does).
class SoundTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        host::reset_sound_test_controls();
        host::RunOptions o = host::run_options();
        o.headless = true;
        host::set_run_options(o);
        ASSERT_EQ(sound_system_init(1, 128, 16000, 1, 16), 1);
        se_system_init();
    }
    void TearDown() override {
        sound_bank_shutdown();
        sound_system_shutdown();
        host::reset_sound_test_controls();
        DataTest::TearDown();
    }
    // The sample files of a bank, as many as its programs name.
    void put_bank_samples(i32 bank, u32 count = 0) {
        if (count == 0) count = se_bank_sample_count(bank);
        ASSERT_TRUE(tools::write_sound_bank_samples(cwd_.path(), g_sound_bank_names[bank], count));
    }
    static i32 slot_samples(i32 bank) { return g_bank_slots[g_se_bank_handles[bank]].sample_count; }
};
