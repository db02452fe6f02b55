// The data folder's tables of the fixture writers (resource files, sound
// banks, music tracks, pack tags), transcribed from the documents, against
// the game's.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/runtime/data_files.h"
#include "game/runtime/music.h"
#include "game/runtime/sound_effects.h"
#include "tools/resource_writer.h"

namespace {

namespace data = tools::data_layout;

TEST(LayoutCrosscheck, DataFolderTables) {
    EXPECT_EQ(data::kResourceFileCount, kResourceFileCount);
    EXPECT_EQ(data::kSoundBankCount, kSoundBankCount);
    EXPECT_EQ(data::kMusicTrackCount, kBgmTrackCount);
    EXPECT_EQ(data::kTagImageList, kTagImageList);
    EXPECT_EQ(data::kTagKeptBlock, kTagKeptBlock);
    EXPECT_EQ(data::kTagEnd, kTagEnd);
    // Pins the font pack's index to a literal name, since the comparison by position below would
    // accept an index that points at the wrong row.
    EXPECT_STREQ(g_resource_files[data::kFontPackFile].name.get(), "com/t_asc.bin");

    for (u32 id = 0; id < data::kResourceFileCount; ++id)
        EXPECT_STREQ(data::kResourceFiles[id], g_resource_files[id].name.get()) << "file " << id;
    for (u32 bank = 0; bank < data::kSoundBankCount; ++bank) {
        SCOPED_TRACE(bank);
        const data::SoundBankRow& w = data::kSoundBanks[bank];
        const SoundBankEntry& g = g_sound_banks[bank];
        EXPECT_EQ(w.header_file, g.file_id);
        EXPECT_EQ(w.program_count, g.program_count);
        // The game's bank has no sample count to compare, so one is derived: the highest sample
        // number among its programs. Programs using samples 2, 5 and 3 give 5, which matches a
        // count because samples are numbered from 1. A bank without programs gives 0.
        i32 samples = 0;
        for (i32 i = 0; i < g.program_count; ++i) samples = std::max<i32>(samples, g.programs[i].sample);
        EXPECT_EQ(w.sample_count, samples);
        EXPECT_STREQ(w.sample_base, g_sound_bank_names[bank]);
    }
    // Tracks are matched by position, so two swapped names fail even though both exist.
    for (u32 track = 0; track < data::kMusicTrackCount; ++track)
        EXPECT_STREQ(data::kMusicFiles[track], g_bgm_files[track]) << "track " << track;
}

}  // namespace
