#include <cctype>
#include <cstring>
#include <filesystem>

#include "host/debug.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "data_fixture.h"
#include "game/runtime/data_errors.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/task.h"
#include "platform/heap_listed.h"
#include "tests/support/bounded_wait.h"

namespace {

using tools::PackBuilder;
using tools::tag_word;

constexpr i32 kScene = 65;    // r1/scr1.bin
constexpr i32 kProgram = 37;  // prg/prg1.bin
constexpr i32 kZz = 68;       // r1/zz1.bin, its "p" variant is 69
constexpr i32 kFont = 28;     // com/t_asc.bin

// A direct-colour image of w x 1 pixels at (x, y), pixel i = base + i.
tools::TimImage image_at(u16 x, u16 y, u16 base, u16 w = 2) {
    tools::TimImage im;
    im.mode = 2;
    im.pixels.x = x;
    im.pixels.y = y;
    im.pixels.w = w;
    im.pixels.h = 1;
    for (u16 i = 0; i < w; ++i) im.pixels.data.push_back(u16(base + i));
    return im;
}

class DataFiles : public DataTest {};

TEST_F(DataFiles, ReadsAreSplitIntoChunksOf65532Bytes) {
    struct Case {
        u32 size, calls;
    } cases[] = {{0, 1}, {1, 1}, {65532, 1}, {65533, 2}, {131064, 2}, {131065, 3}, {0x100000, 17}};
    for (const Case& c : cases) EXPECT_EQ(pc_file_read_calls(c.size), c.calls) << c.size;

    // The bytes on both sides of a chunk boundary arrive where they belong.
    std::vector<u8> bytes(65533);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = u8(i * 7 + 3);
    put("r1/zz1.bin", bytes);
    pc_path_prefix_set(".");
    ASSERT_EQ(pc_file_load("r1/zz1.bin"), 65533);
    EXPECT_EQ(std::memcmp(pc_staging_buffer(), bytes.data(), bytes.size()), 0);
    // Exactly the staging size still fits.
    put("big.bin", std::vector<u8>(kStagingSize, 0x5A));
    EXPECT_EQ(pc_file_load("big.bin"), i32(kStagingSize));
    EXPECT_EQ(pc_staging_buffer()[kStagingSize - 1], 0x5A);
    EXPECT_EQ(errors(), 0);
}

// Each failure shows one message with the upper-cased path, returns -1 and
// reads nothing.
TEST_F(DataFiles, FailuresShowOneMessageAndReadNothing) {
    const std::string fits(57, 'n');    // "./" + 57 + terminator = 60 bytes
    const std::string long_name(58, 'n');
    put(fits, {1, 2, 3});
    put("big.bin", std::vector<u8>(kStagingSize + 1, 0x11));
    struct Case {
        std::string name, message;
    } cases[] = {
        {"r1/zz1.bin", "PC-FILE OPEN ERROR ./R1/ZZ1.BIN"},
        {"big.bin", "PC-FILE BUFFER OVERFLOW ./BIG.BIN"},
        {long_name, "PC-FILE NAME OVERFLOW ./" + std::string(57, 'N')},
        {"r1", "PC-FILE OPEN ERROR ./R1"},  // a folder
    };
    pc_path_prefix_set(".");
    EXPECT_EQ(pc_file_load(fits.c_str()), 3);
    for (const Case& c : cases) {
        debug_.clear();
        std::memset(pc_staging_buffer(), 0, 16);
        std::filesystem::create_directories(cwd_.file("r1"));
        EXPECT_EQ(pc_file_load(c.name.c_str()), -1) << c.name;
        EXPECT_EQ(debug_.count("PC-FILE"), 1) << c.name;
        EXPECT_TRUE(debug_.contains(c.message + "\n")) << debug_.text();
        EXPECT_EQ(pc_staging_buffer()[0], 0) << c.name;
        EXPECT_LT(std::strlen(pc_path_buffer()), kPathBufferSize);
    }
    // resource_load of a missing file: no block, the entry not loaded.
    debug_.clear();
    host::notice_once_reset();  // its path was told above
    EXPECT_EQ(resource_load(kZz), nullptr);
    EXPECT_FALSE(g_resource_files[kZz].data);
    EXPECT_EQ(errors(), 1);
}

TEST_F(DataFiles, ResourceLoadCopiesIntoABlock) {
    put("r1/zz1.bin", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0});  // 10 bytes: 3 words, the last padded
    u32* block = resource_load(kZz);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(g_resource_files[kZz].data.get(), block);
    EXPECT_EQ(resource_entry(kZz, 0), block + 1);
    EXPECT_EQ(block[0], 1u);
    EXPECT_EQ(*resource_entry(kZz, 1), 3u);
    mem_free(block);
}

TEST_F(DataFiles, SetSqueezesImagesAndKeepsBlocksAndLooseWords) {
    for (u32 i = 0; i < 4; ++i) g_vram[300 * kVramWidth + 900 + i] = 0;
    const u32 kLoose1 = 0x11111111, kLoose2 = 0x22222222, kLoose3 = 0x33333333;
    put("r1/scr1.bin", PackBuilder()
                           .words({kLoose1})
                           .image_list({image_at(900, 300, 0x1230)}, 7)
                           .kept_block({0xA, 0xB})
                           .words({kLoose2})
                           .image_list({image_at(902, 300, 0x4560)})
                           .words({kLoose3})
                           .end()
                           .words({0xDEAD})
                           .bytes());
    put("prg/prg1.bin", {0xB0, 0, 0, 0, 0xB1, 0, 0, 0, 0xB2, 0, 0, 0, 0xB3, 0xB4});  // 14 bytes
    const u16 set[] = {kScene, kSetWhole | kProgram, 0};
    resource_set_load(set);

    u32* scene = g_resource_files[kScene].data.get();
    ASSERT_EQ(scene, resource_area_start());
    EXPECT_EQ(resource_entry(kScene, 0), scene + 1);
    const u32 kept[] = {kLoose1, tag_word("2000"), 2, 0xA, 0xB, kLoose2, kLoose3};
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(scene[i], kept[i]) << i;
    // The next file starts on the scene's "0000" word.
    u32* program = g_resource_files[kProgram].data.get();
    EXPECT_EQ(program, scene + 7);
    EXPECT_EQ(program[0], 0xB0u);
    EXPECT_EQ(program[3], 0xB4B3u);
    EXPECT_EQ(g_resource_cursor.get(), program + 4);
    EXPECT_EQ(vram_read(900, 300), 0x1230);
    EXPECT_EQ(vram_read(901, 300), 0x1231);
    EXPECT_EQ(vram_read(902, 300), 0x4560);
    EXPECT_EQ(errors(), 0);

    // A new set starts over: the old files are no longer loaded.
    const u16 only_program[] = {kSetWhole | kProgram, 0};
    resource_set_load(only_program);
    EXPECT_FALSE(g_resource_files[kScene].data);
    EXPECT_EQ(g_resource_files[kProgram].data.get(), resource_area_start());
}

TEST_F(DataFiles, AFileThatBeginsWithTheEndTagLeavesNothing) {
    put("r1/scr1.bin", PackBuilder().end().words({1, 2, 3}).bytes());
    put_words("prg/prg1.bin", {0xB0});
    const u16 set[] = {kScene, kSetWhole | kProgram, 0};
    resource_set_load(set);
    EXPECT_EQ(g_resource_files[kProgram].data.get(), g_resource_files[kScene].data.get());
    EXPECT_EQ(g_resource_cursor.get(), resource_area_start() + 1);
}

TEST_F(DataFiles, TheTagWalkStopsAtTheEndOfTheFile) {
    // A kept block and an image run that claim more words than the file
    // holds, and no end tag.
    put("r1/scr1.bin", PackBuilder().words({5}).kept_block({1, 2}).bytes());
    std::vector<u32> words = PackBuilder().kept_block({1}).words();
    words[1] = 0x7FFFFFFF;
    put_words("r1/zz1.bin", words);
    std::vector<u32> list = PackBuilder().words({9}).image_list({image_at(904, 300, 0x700)}).words();
    list[3] = 1000;  // the run's length
    put_words("r1/e12hmR1.bin", list);
    const u16 set[] = {kScene, kZz, 61, 0};
    resource_set_load(set);
    u32* scene = g_resource_files[kScene].data.get();
    EXPECT_EQ(g_resource_files[kZz].data.get(), scene + 5);
    EXPECT_EQ(g_resource_files[61].data.get(), scene + 5 + 3);
    // The list and everything after it are gone; the loose word stays.
    EXPECT_EQ(g_resource_cursor.get(), scene + 5 + 3 + 1);
    EXPECT_EQ(g_resource_files[61].data.get()[0], 9u);
}

TEST_F(DataFiles, VariantFilesFollowTheOptionBit) {
    put_words("r1/zz1.bin", {0x100});
    put_words("r1/zz1p.bin", {0x200});
    const u16 set[] = {kSetVariant | kZz, 0};
    resource_set_load(set);
    EXPECT_EQ(*g_resource_files[kZz].data, 0x100u);
    EXPECT_FALSE(g_resource_files[kZz + 1].data);
    g_settings.flags = 0x10;
    resource_set_load(set);
    EXPECT_FALSE(g_resource_files[kZz].data);
    EXPECT_EQ(*g_resource_files[kZz + 1].data, 0x200u);
}

TEST_F(DataFiles, ASetThatWouldOverflowTheAreaIsRefused) {
    put("prg/prg1.bin", std::vector<u8>(kStagingSize, 0x42));
    // One more than the area holds, then the end of the list.
    std::vector<u16> set(kResourceAreaSize / kStagingSize + 2, u16(kSetWhole | kProgram));
    set.back() = 0;
    resource_set_load(set.data());
    EXPECT_EQ(debug_.count("RESOURCE AREA OVERFLOW PRG/PRG1.BIN\n"), 1);
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(g_resource_cursor.get(), resource_area_end());
    EXPECT_EQ(g_resource_files[kProgram].data.get(), resource_area_end() - kStagingSize / 4);
}

TEST_F(DataFiles, MissingFilesInASetAreSkipped) {
    put_words("prg/prg1.bin", {7});
    const u16 set[] = {kScene, kSetWhole | kProgram, 0};
    resource_set_load(set);
    EXPECT_EQ(debug_.count("PC-FILE OPEN ERROR ./R1/SCR1.BIN"), 1);
    EXPECT_FALSE(g_resource_files[kScene].data);
    EXPECT_EQ(g_resource_files[kProgram].data.get(), resource_area_start());
    // Its entries are nothing: the open error said why.
    EXPECT_EQ(resource_entry(kScene, 0), nullptr);
    EXPECT_EQ(debug_.count("FILE CUT SHORT"), 0);
}

// Every entry lies in its own file: one past what was loaded is nothing,
// never a word of the file loaded after it, and the file is reported cut
// short once.
TEST_F(DataFiles, EntriesAreBoundedByTheirOwnFile) {
    put_words("r1/e12hmR1.bin", {});
    put_words("r1/scr1.bin", {0xA0, 0xA1, 0xA2});
    put_words("r1/zz1.bin", {0xB0, 0xB1});
    const u16 set[] = {kSetWhole | 61, kSetWhole | kScene, kSetWhole | kZz, 0};
    resource_set_load(set);
    ASSERT_EQ(g_resource_files[61].data.get(), g_resource_files[kScene].data.get()) << "the empty file takes no room";
    EXPECT_EQ(*resource_entry(kScene, -1), 0xA0u);
    EXPECT_EQ(*resource_entry(kScene, 1), 0xA2u);
    EXPECT_EQ(errors(), 0);
    struct Case {
        i32 file, entry;
        const char* name;
    } cases[] = {{61, 0, "R1/E12HMR1.BIN"}, {61, -1, "R1/E12HMR1.BIN"}, {kScene, 2, "R1/SCR1.BIN"},
                 {kZz, 1, "R1/ZZ1.BIN"}, {kZz, 0x7FFFFFFF, "R1/ZZ1.BIN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        debug_.clear();
        EXPECT_EQ(resource_entry(c.file, c.entry), nullptr);
        EXPECT_EQ(resource_entry(c.file, c.entry), nullptr);
        EXPECT_EQ(debug_.count(std::string("FILE CUT SHORT FILE: ") + c.name + "\n"), 1) << debug_.text();
    }
    EXPECT_EQ(resource_entry(kZz, -2), nullptr);
    EXPECT_EQ(resource_entry(-1, 0), nullptr);
    EXPECT_EQ(resource_entry(kResourceFileCount, 0), nullptr);
}

// The picture sets of the menus, results and ending, one file zeroed: the
// set's walk meets no end tag in it and names it once, and the set's other
// files load as ever (these were once taken without a word).
TEST_F(DataFiles, AZeroedPictureFileOfASetIsNamedOnce) {
    struct Case {
        const u16* set;
        const char* file;
    } cases[] = {
        {g_resource_set_title, "title/title.bin"},   {g_resource_set_ranking, "rank/rank.bin"},
        {g_resource_set_results, "rslt/result.bin"}, {g_resource_set_card2, "rslt/autosave.bin"},
        {g_resource_set_select, "ps/select.bin"},    {g_resource_set_attract, "atrct/atrct.bin"},
        {g_resource_set_attract, "atrct/t_net0.bin"}, {g_resource_set_ending1, "end1/end1.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<u32> ids, banks;
        i32 zeroed = -1;
        for (const u16* p = c.set; *p; ++p) {
            if ((*p & kSetKindMask) == kSetBank) {
                banks.push_back(tools::sound_bank_header_file(*p & kSetIndexMask));
                continue;
            }
            ids.push_back(*p & kSetIndexMask);
            if (name_of(ids.back()) == c.file) zeroed = i32(ids.back());
        }
        ASSERT_GE(zeroed, 0) << "in its set";
        ASSERT_TRUE(tools::write_resource_files(cwd_.path(), ids));
        ASSERT_TRUE(tools::write_resource_files(cwd_.path(), banks));
        const std::string path = cwd_.path() + "/" + c.file;
        put(c.file, std::vector<u8>(std::filesystem::file_size(path), 0));
        resource_area_reset();
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        debug_.clear();
        resource_set_load(c.set);
        EXPECT_EQ(debug_.count(" FILE: "), 1) << debug_.text();
        std::string upper = c.file;
        for (char& ch : upper) ch = char(std::toupper(u8(ch)));
        EXPECT_EQ(debug_.count("NOT TIM FORMAT FILE: " + upper + "\n"), 1) << debug_.text();
        EXPECT_EQ(errors(), 1) << "the other files load: " << debug_.text();
        for (u32 id : ids)
            EXPECT_TRUE(i32(id) == zeroed || g_resource_files[id].data) << name_of(i32(id));
    }
}

TEST_F(DataFiles, TexturePacksUploadEveryListAndFreeTheirBlock) {
    // The blocks of the listed heap.
    const auto blocks = [] {
        u32 n = 0;
        for (const HeapListNode* h = g_heap_list; h; h = h->next) ++n;
        return n;
    };
    put("com/t_asc.bin", PackBuilder()
                             .image_list({image_at(906, 301, 0x100), image_at(908, 301, 0x200)})
                             .image_list({image_at(910, 301, 0x300)})
                             .end()
                             .bytes());
    data_file_errors_forget();
    host::notice_once_reset();  // told anew, as in a run of its own
    const u32 before = blocks();
    texture_pack_load(kFont);
    EXPECT_EQ(vram_read(906, 301), 0x100);
    EXPECT_EQ(vram_read(909, 301), 0x201);
    EXPECT_EQ(vram_read(910, 301), 0x300);
    EXPECT_FALSE(g_resource_files[kFont].data);
    EXPECT_EQ(blocks(), before) << "the pack's block is freed";
    EXPECT_EQ(errors(), 0);
    EXPECT_FALSE(data_errors_shown_since_set_load());

    // Another tag: the message, on a frame of its own, then the block is
    // read as a list all the same. Damaged image data gets the same message.
    std::vector<u32> words = PackBuilder().image_list({image_at(912, 301, 0x400)}).end().words();
    words[0] = tag_word("2000");
    put_words("com/t_asc.bin", words);
    const u32 buffer = g_ot_buffer_index;
    texture_pack_load(kFont);
    EXPECT_TRUE(debug_.contains("NOT TIM FORMAT FILE: COM/T_ASC.BIN\n"));
    EXPECT_NE(g_ot_buffer_index, buffer) << "the message's frame was presented";
    EXPECT_TRUE(data_errors_shown_since_set_load());
    EXPECT_EQ(vram_read(912, 301), 0x400);
    EXPECT_EQ(blocks(), before);
    debug_.clear();
    data_file_errors_forget();
    host::notice_once_reset();  // told anew, as in a run of its own
    std::vector<u32> damaged = PackBuilder().image_list({image_at(914, 301, 0x500)}).end().words();
    damaged[5] = 4;  // the pixel block's length, below its header
    put_words("com/t_asc.bin", damaged);
    texture_pack_load(kFont);
    EXPECT_EQ(debug_.count("NOT TIM FORMAT"), 1);
}

// A damaged pack shows its message like any other damaged file: cut short,
// without its end tag, or with a run that holds no image that fits in video
// memory.
TEST_F(DataFiles, DamagedTexturePacksShowTheirMessage) {
    const std::vector<u32> good = PackBuilder().image_list({image_at(920, 303, 0x700)}).end().words();
    std::vector<u8> seven = tools::word_bytes(good);
    seven.resize(7);
    std::vector<u32> no_end = good;
    no_end.pop_back();
    std::vector<u32> bad_id = good;
    bad_id[3] = 0x11;  // the image's first word
    tools::TimImage tall = image_at(920, 511, 0x700);
    tall.pixels.h = 2;  // rows 511 and 512
    tall.pixels.data.insert(tall.pixels.data.end(), {0x702, 0x703});
    tools::TimImage clut_off = image_at(920, 303, 0x11);
    clut_off.mode = 0;  // 4-bit, with its 16 colours at x 1020..1035
    clut_off.clut = tools::TimBlock{};
    clut_off.clut->x = 1020;
    clut_off.clut->y = 303;
    clut_off.clut->w = 16;
    clut_off.clut->h = 1;
    clut_off.clut->data = std::vector<u16>(16, 0x7FFF);
    const char* const kNotTim = "NOT TIM FORMAT";
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* message;  // null: none
    } cases[] = {
        {"empty", {}, kFileEmptyMessage},
        {"seven bytes", seven, kNotTim},
        {"no end tag", tools::word_bytes(no_end), kNotTim},
        {"zeroed", std::vector<u8>(16384, 0), kNotTim},
        {"every word a wrong tag", tools::word_bytes(std::vector<u32>(999, tag_word("2000"))), kNotTim},
        {"bad image id", tools::word_bytes(bad_id), kNotTim},
        {"past the right edge", PackBuilder().image_list({image_at(1023, 303, 0x700)}).end().bytes(), kNotTim},
        {"past the bottom row", PackBuilder().image_list({tall}).end().bytes(), kNotTim},
        {"CLUT past the right edge", PackBuilder().image_list({clut_off}).end().bytes(), kNotTim},
        {"on the last row", PackBuilder().image_list({image_at(920, 511, 0x700)}).end().bytes(), nullptr},
        {"at column 0", PackBuilder().image_list({image_at(0, 303, 0x700)}).end().bytes(), nullptr},
        {"below video memory (skipped)", PackBuilder().image_list({image_at(920, 512, 0x700)}).end().bytes(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug_.clear();
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        put("com/t_asc.bin", c.bytes);
        texture_pack_load(kFont);
        EXPECT_EQ(debug_.count(" FILE: "), c.message ? 1 : 0) << debug_.text();
        if (c.message) {
            EXPECT_EQ(debug_.count(std::string(c.message) + " FILE: COM/T_ASC.BIN\n"), 1) << debug_.text();
        }
        EXPECT_FALSE(g_resource_files[kFont].data);
    }
}

// Frames that a task takes to run `load` (at most 100).
int frames_to_load(void (*load)()) {
    static void (*s_load)();
    static bool done;
    s_load = load;
    done = false;
    TaskTableEntry saved[kTaskTableRows];
    std::memcpy(saved, g_task_table, sizeof saved);
    g_task_table[kTaskAttract].entry = [](void*, u32) {
        s_load();
        done = true;
        task_wait(1000);
    };
    task_system_init();
    task_create(kTaskAttract, 0, 0);
    int frames = 0;
    EXPECT_TRUE(test_support::wait_for("the load's end", 100, [&] { return done; }, [&] {
        task_run_all();
        task_tidy();
        ++frames;
    }));
    task_kill(kTaskSelAllOthers);
    std::memcpy(g_task_table, saved, sizeof saved);
    return frames;
}

// With the load-yield flag set, a task's set load waits one frame per image
// list; without it the load finishes in the frame it starts.
TEST_F(DataFiles, UploadsYieldOnceAListWhenAsked) {
    put("r1/scr1.bin", PackBuilder()
                           .image_list({image_at(916, 302, 1)})
                           .image_list({image_at(918, 302, 2)})
                           .end()
                           .bytes());
    auto load = [] {
        static const u16 set[] = {kScene, 0};
        resource_set_load(set);
    };
    const int plain = frames_to_load(load);
    load_yield_set();
    EXPECT_EQ(frames_to_load(load), plain + 2);
    load_yield_clear();
}

// A damaged pack that a task loads with the yield set costs no more frames
// than its image lists: a zeroed font or common pack, once read three words
// and a frame at a time, held the game for thousands of frames.
TEST_F(DataFiles, ADamagedPackLoadsInTheFramesOfItsLists) {
    struct Case {
        const char* what;
        std::vector<u32> words;
        int lists;
    } cases[] = {
        {"zeroed", std::vector<u32>(4096, 0), 0},
        {"a wrong tag before a list of one image",
         [] {
             std::vector<u32> w = PackBuilder().image_list({image_at(916, 302, 1)}).end().words();
             w[0] = 0;
             return w;
         }(),
         1},
        {"one list, then zeros", [] {
             std::vector<u32> w = PackBuilder().image_list({image_at(916, 302, 1)}).words();
             w.resize(w.size() + 4096, 0);
             return w;
         }(),
         1},
    };
    load_yield_set();
    auto load = [] { texture_pack_load(kFont); };
    put_words("com/t_asc.bin", PackBuilder().end().words());
    const int no_list = frames_to_load(load);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_words("com/t_asc.bin", c.words);
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        debug_.clear();
        EXPECT_EQ(frames_to_load(load), no_list + c.lists);
        EXPECT_EQ(debug_.count("NOT TIM FORMAT FILE: COM/T_ASC.BIN\n"), 1) << debug_.text();
        if (c.lists) {
            EXPECT_EQ(vram_read(916, 302), 1);
        }
    }
    load_yield_clear();
}

}  // namespace
