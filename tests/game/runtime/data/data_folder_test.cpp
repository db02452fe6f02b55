// The data folder fixture against the tables: every set, texture pack, bank
// and music track of the game loads from it without a data error.
#include <algorithm>
#include <filesystem>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "data_fixture.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/resource_sets.h"
#include "host/fs.h"

namespace {

class DataFolder : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_TRUE(tools::write_data_folder(cwd_.path()));
    }
};

TEST_F(DataFolder, EverySetLoadsWithoutErrors) {
    const u16* screens[] = {g_resource_set_attract, g_resource_set_title,   g_resource_set_options,
                            g_resource_set_select,  g_resource_set_results, g_resource_set_ranking,
                            g_resource_set_ending1, g_resource_set_ending2, g_resource_set_card1,
                            g_resource_set_card2};
    se_bank0_load();
    for (const u16* set : screens) {
        se_banks_close_keep0();
        resource_set_load(set);
    }
    se_bank_load_common();
    for (u8 option : {0x00, 0x10}) {
        g_settings.flags = option;
        for (const auto& table : g_stage_resource_sets)
            for (const u16* set : table) {
                if (!set) continue;
                se_banks_close_keep_common();
                resource_set_load(set);
                // Every file of the set is loaded, and its bank.
                for (const u16* p = set; *p; ++p) {
                    const u16 kind = *p & kSetKindMask, index = *p & kSetIndexMask;
                    if (kind == kSetBank)
                        EXPECT_GE(g_se_bank_handles[index], 0);
                    else
                        EXPECT_TRUE(g_resource_files[index + (kind == kSetVariant && option ? 1 : 0)].data) << index;
                }
            }
    }
    EXPECT_EQ(errors(), 0) << debug_.text();
    EXPECT_LT(g_resource_cursor.get(), resource_area_end());
}

TEST_F(DataFolder, BanksTracksAndPacksAreComplete) {
    se_bank0_load();
    for (i32 bank = 0; bank < i32(kSoundBankCount); ++bank) {
        se_banks_close_keep0();
        if (bank != 0) mem_free(se_bank_load(bank));
        i32 samples = 0;
        for (i32 i = 0; i < g_sound_banks[bank].program_count; ++i)
            samples = std::max<i32>(samples, g_sound_banks[bank].programs[i].sample);
        EXPECT_EQ(slot_samples(bank), samples) << bank;
    }
    for (u32 track = 0; track < kBgmTrackCount; ++track)
        EXPECT_TRUE(std::filesystem::exists(host::resolve_path(g_bgm_files[track]))) << g_bgm_files[track];
    // The title pictures cover the font's pages: the font comes after them,
    // as the game reloads it after a title picture.
    for (i32 pack : {8, 11, 22, 23, 24, 25, 26, 29, 30, 228, 229, 230, 231, 232, 233, 235, 236, 237, 28})
        texture_pack_load(pack);
    EXPECT_EQ(errors(), 0) << debug_.text();
    // The font: 'A' (code 65, cell 33: column 1, row 2) has ink in its top
    // row at u = 8 + 1 + 2 (the glyph's middle column), and colour 0's table
    // has white ink.
    const u16 word = vram_read(640 + (8 + 3) / 4, 256 + 123 + 16 + 0);
    EXPECT_EQ((word >> (((8 + 3) % 4) * 4)) & 15, 1);
    EXPECT_EQ(vram_read(768, 320), 0);
    EXPECT_EQ(vram_read(769, 320), 0x7FFF);
}

}  // namespace
