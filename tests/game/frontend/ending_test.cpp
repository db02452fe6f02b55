// The ending presentation through the real game frame, headless: the
// screens' lengths, the modes ending_start chooses, the skip (ignored until
// the credits allow it, then ending the presentation within a frame and
// leaving no block behind), and a golden frame of the credits on the sample
// folder's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "host/le_bytes.h"
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/ending_sprite_screen.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/task.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_end.h"
#include "game/stage/stage_scripts.h"
#include "host/debug.h"
#include "tests/game/frontend/ending_fixture.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/temp_cwd.h"
#include "tools/ending_pictures.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

// The path starts from VT_SOURCE_DIR and not from the working directory, so it is still found by a
// test that runs in a TempCwd.
std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

// The files of the ending's resource set.
std::vector<u32> ending_files() {
    return {52, 32, 33, tools::sound_bank_header_file(22), tools::sound_bank_header_file(23)};
}

// The fixture's start takes the body as a template argument of type void (*)(), so a screen with a
// parameter needs a wrapper without one. Where the variant is known only at run time, the wrapper
// reads it from g_kind.
void credits1() { ending_credits(1); }
i32 g_kind;
void start_credits() { ending_credits(g_kind); }
void credits2() { ending_credits(2); }

// No resource files are written here: the lengths must come out of the timelines alone, whether or
// not there are pictures to show.
TEST_F(EndingTasks, TheScreensTakeTheirFrames) {
    struct Case {
        const char* name;
        void (*start)();
        i32 frames;
    } cases[] = {
        // The credits' timeline, and variant 1's two frames after the music stops.
        {"credits 1", &start<credits1>, 4006 + 2},
        {"credits 2", &start<credits2>, 3016},
        {"slideshow", &start<ending_slideshow>, 1300},
    };
    EXPECT_EQ(credits_length(1), 4006);
    EXPECT_EQ(credits_length(2), 3016);
    for (const Case& c : cases) {
        c.start();
        // The 4,100 is only a limit against hanging, above the longest case of 4,008. The length
        // itself is g_body_frames, which the body task takes between entering the screen and
        // leaving it.
        EXPECT_TRUE(finish(4100)) << c.name;
        EXPECT_EQ(g_body_frames, c.frames) << c.name;
        // Without a work area a screen returns at once.
        test_support::g_alloc_failures = 1;
        // With one failure set, the screen's request for its work area is refused. The body then
        // returns in the frame it was entered, so its count is 0, though the task itself still
        // needs a frame or two to be run.
        c.start();
        EXPECT_TRUE(finish(2)) << c.name;
        EXPECT_EQ(g_body_frames, 0) << c.name;
        test_support::g_alloc_failures = 0;
    }
}

// The first t at which each thing happens in a screen, read from its work
// area after every frame until the screen returns.
struct Timeline {
    std::map<std::string, i32> first;
    void note(const std::string& what, bool now, i32 t) {
        // Keeps the first t only, so a condition that stays true for many frames may be noted in
        // each of them.
        if (now && !first.count(what)) first[what] = t;
    }
    // An event that was not seen reads as kCreditsNever. It can therefore be compared straight
    // with a time table, whose entry for something a variant leaves out has to be that same value.
    i32 at(const std::string& what) const { return first.count(what) ? first.at(what) : kCreditsNever; }
};

TEST_F(EndingTasks, TheCreditsRunTheirTimeline) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    resource_set_load(g_resource_set_ending2);
    for (i32 variant : {1, 2}) {
        SCOPED_TRACE(variant);
        // Variants count from 1, the table from 0.
        const CreditsTimes& c = g_credits_times[variant - 1];
        // Taken after the resource set is loaded, so that what the set occupies is not counted
        // against the credits.
        const int live = test_support::g_alloc_live;
        Timeline line;
        i32 fades = 0, roll_moves = 0;
        u16 first_mode = 0;
        g_kind = variant;
        start<start_credits>();
        ASSERT_TRUE(test_support::wait_for("the credits' end", 4100, [&] { return g_body_done; }, [&] {
            frame();
            // There is a work area only while the screen runs. It is asked for again after each
            // frame, since that frame may have been the one that freed it.
            const auto* w = static_cast<const CreditsWork*>(ending_screen_work());
            if (!w) return;
            for (i32 p = 0; p < 4; ++p) {
                // The first three passages go with sprites 0 and 1, 2 and 3, 4 and 5. The single
                // picture takes 6, so the fourth passage has 7 and 8, and the closing pair 9 and
                // 10.
                const i32 sprite = p < 3 ? 2 * p : 7;
                line.note("pair " + std::to_string(p),
                          w->sprites[sprite].active && w->sprites[sprite + 1].active, w->t);
                line.note("opens " + std::to_string(p), w->windows[p].state == kStoryTyping, w->t);
                line.note("closes " + std::to_string(p), w->windows[p].state == kStoryClosing, w->t);
                // A window is idle before it opens as well as after it has gone, so idle counts as
                // closed only once its closing has been noted.
                line.note("closed " + std::to_string(p),
                          w->windows[p].state == kStoryIdle && line.at("closes " + std::to_string(p)) != kCreditsNever,
                          w->t);
            }
            line.note("single", w->sprites[6].active, w->t);
            line.note("closing pair", w->sprites[9].active && w->sprites[10].active, w->t);
            line.note("debris", w->debris.active, w->t);
            // A released fragment is freed in the same frame.
            const bool live = std::any_of(std::begin(w->debris.objects), std::end(w->debris.objects),
                                          [](const DebrisObject& o) { return o.state == 1; });
            line.note("fragments", live, w->t);
            // No live fragment is also the state before the debris starts. The release therefore
            // counts only after fragments have been seen, and while the field itself is still
            // active.
            line.note("released", w->debris.active && !live && line.at("fragments") != kCreditsNever, w->t);
            // Fades in are numbered as they start, so a second one gets a name of its own instead
            // of being lost behind the first.
            if (fade_started(w->fade, 21)) {
                line.note("in " + std::to_string(fades++), true, w->t);
                if (!first_mode) first_mode = w->fade.draw_mode;
            }
            if (fade_started(w->fade, 11)) line.note("out", true, w->t);
            // Counts the frames with t above 0 in which the roll has left its starting position,
            // one screen height back in 16.16 fixed point.
            if (w->t > 0 && w->roll.position > -kStaffScreen * 65536) ++roll_moves;
        }));
        EXPECT_TRUE(g_body_done);
        for (i32 p = 0; p < 4; ++p) {
            EXPECT_EQ(line.at("pair " + std::to_string(p)), c.opens[p]) << p;
            // A passage's window and its pair of pictures share one entry of the table and appear
            // at the same t.
            EXPECT_EQ(line.at("opens " + std::to_string(p)), c.opens[p]) << p;
            EXPECT_EQ(line.at("closes " + std::to_string(p)), c.closes[p]) << p;
            const i32 closed = line.at("closed " + std::to_string(p));
            // The close time starts the closing, and the window is idle again only after
            // kStoryCloseDelay, within 40 frames more.
            EXPECT_GT(closed, c.closes[p] + kStoryCloseDelay) << p << ": the passage fades, then its window goes";
            EXPECT_LT(closed, c.closes[p] + kStoryCloseDelay + 40) << p;
        }
        EXPECT_EQ(line.at("single"), c.single);
        EXPECT_EQ(line.at("closing pair"), c.closing);
        // The opening of the full picture, the start of the debris and the second fade in fall on
        // one t; the release of the debris and the fade out fall on another.
        EXPECT_EQ(line.at("debris"), c.open_full);
        EXPECT_EQ(line.at("fragments"), c.open_full);
        EXPECT_EQ(line.at("released"), c.release);
        EXPECT_EQ(line.at("in 0"), 0);
        EXPECT_EQ(first_mode, variant == 1 ? kFadeAdditive : kFadeSubtractive) << "variant 1 comes out of white";
        EXPECT_EQ(line.at("in 1"), c.open_full);
        EXPECT_EQ(line.at("out"), c.release);
        EXPECT_GT(roll_moves, c.end - 10) << "the staff roll moves every frame";
        // The backgrounds stopped at the end free themselves in the next frames.
        for (i32 k = 0; k < 4; ++k) frame();
        EXPECT_EQ(test_support::g_alloc_live, live) << "the fragments, windows and backgrounds are freed";
        // The body task does not end when its screen returns: it goes on waiting in a loop.
        // Setting the task system up anew drops it before the next variant starts.
        task_system_init();
    }
}

// In every frame of both variants no glyph that the staff roll draws enters
// the place of a story passage on screen (from just left of its text to the
// right edge, a little above and below its lines: what its picture keeps
// clear) or the single picture laid over the roll.
TEST_F(EndingTasks, TheStaffRollPassesBesideTheStoryPassages) {
    namespace layout = tools::ending_pictures_layout;
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    resource_set_load(g_resource_set_ending2);
    struct Box {
        i32 x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
        const char* what;
    };
    for (i32 variant : {1, 2}) {
        SCOPED_TRACE(variant);
        g_kind = variant;
        start<start_credits>();
        // Counts the glyphs that were really compared with a kept place. Without it the test would
        // also pass if the roll drew nothing or no passage opened.
        i32 beside = 0;
        std::string first_overlap;
        ASSERT_TRUE(test_support::wait_for("the credits' end", 4100, [&] { return g_body_done; }, [&] {
            // The roll's areas emptied, so that what holds a glyph afterwards
            // was drawn in this frame.
            if (auto* w = static_cast<CreditsWork*>(ending_screen_work()))
                std::memset(static_cast<void*>(w->roll.packets), 0, sizeof w->roll.packets);
            frame();
            // Fetched again, because the frame may have created the work area or freed it since
            // the packets were cleared.
            const auto* w = static_cast<const CreditsWork*>(ending_screen_work());
            if (!w) return;
            std::vector<Box> kept;
            for (const StoryWindow& s : w->windows)
                if (s.state != kStoryIdle)
                    kept.push_back({s.window.left - layout::kStoryMargin[0], s.window.top - layout::kStoryMargin[1],
                                    160, s.window.top + s.window.height + layout::kStoryMargin[1], "a passage"});
            const EndingSprite& single = w->sprites[6];
            // Bit 0 of the flags hides a sprite that is otherwise active, and a hidden picture
            // covers nothing. Its place is read from its packet, where it was really drawn.
            if (single.active && !(single.flags & 1)) {
                const PacketSprite& p = single.pair.entry[0][0].sprite;
                kept.push_back({p.xy.x, p.xy.y, p.xy.x + p.wh.w, p.xy.y + p.wh.h, "the single picture"});
            }
            for (const auto& area : w->roll.packets)
                for (const PacketSprite& g : area) {
                    // The areas were zeroed before the frame, so a width of 0 marks a packet that
                    // was not filled in this frame.
                    if (g.wh.w == 0 || kept.empty()) continue;
                    ++beside;
                    for (const Box& b : kept)
                        if (g.xy.x < b.x1 && g.xy.x + g.wh.w > b.x0 && g.xy.y < b.y1 && g.xy.y + g.wh.h > b.y0 &&
                            first_overlap.empty())
                            first_overlap = "t " + std::to_string(w->t) + ": a glyph at (" + std::to_string(g.xy.x) +
                                            ", " + std::to_string(g.xy.y) + ") in " + b.what + " at (" +
                                            std::to_string(b.x0) + ", " + std::to_string(b.y0) + ")";
                }
        }));
        EXPECT_TRUE(g_body_done);
        EXPECT_GT(beside, 10000) << "the roll runs beside the passages";
        EXPECT_EQ(first_overlap, "");
        task_system_init();
    }
}

// Each slide shows and fades in, holds, then fades out.
TEST_F(EndingTasks, TheSlideshowShowsEachSlideBetweenItsFades) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    resource_set_load(g_resource_set_ending2);
    // The first pixel of each slide's picture, where its upload puts it.
    struct Pixel {
        u32 x, y;
        u16 value;
    } pixels[kSlides];
    // Each picture is unpacked here a second time, apart from the screen, to learn where in video
    // memory its first pixel belongs and what it should be.
    for (u32 k = 0; k < kSlides; ++k) {
        u32 bytes = 0;
        const u32* at = ending_file_entry(kEndingSlides + k, &bytes);
        ASSERT_NE(at, nullptr) << k;
        const CompressedPicture picture(reinterpret_cast<const u8*>(at), bytes);
        std::vector<u8> tim(lzss_decoded_length(picture));
        ASSERT_EQ(lzss_decode_copy2(picture, tim), tim.size());
        u32 block = 8;
        // A TIM picture starts with 8 bytes of header. If bit 3 of its flags is set, a palette
        // block follows, which begins with its own length and has to be skipped. A 16-colour
        // palette takes 12 + 32 = 44 bytes, so the image block would start at 8 + 44 = 52.
        if (host::load_le32(tim.data() + 4) & 8) block += host::load_le32(tim.data() + block);
        // In the image block the length comes first, then x at 4, y at 6, the size, and the first
        // pixel at 12.
        pixels[k] = {host::load_le16(tim.data() + block + 4), host::load_le16(tim.data() + block + 6),
                     host::load_le16(tim.data() + block + 12)};
        // The place is filled with the inverse of the expected value, so the later comparison can
        // hold only if the upload has written there.
        g_vram[pixels[k].y * kVramWidth + pixels[k].x] = u16(~pixels[k].value);
    }
    Timeline line;
    bool uploaded = false;
    start<ending_slideshow>();
    ASSERT_TRUE(test_support::wait_for("the slideshow's end", 1400, [&] { return g_body_done; }, [&] {
        frame();
        const auto* w = static_cast<const SlideshowWork*>(ending_screen_work());
        if (!w) return;
        // Checked once, in the first frame that has a work area: the pictures of all the slides
        // must be there by then, not just that of the slide on show.
        if (!uploaded) {
            for (const Pixel& p : pixels) EXPECT_EQ(vram_read(p.x, p.y), p.value) << "the slides are uploaded";
            uploaded = true;
        }
        // The frame within the slide.
        const i32 t = w->frame;
        // The slide's number is part of each event's name, because the frame count starts again
        // with each slide and the first t would otherwise be that of slide 0.
        const std::string s = std::to_string(w->slide);
        line.note("shown " + s, w->sprites[w->slide].active, t);
        line.note("in " + s, fade_started(w->fade, 21), t);
        line.note("out " + s, fade_started(w->fade, 11), t);
    }));
    EXPECT_TRUE(g_body_done);
    EXPECT_TRUE(uploaded);
    // The frame within each slide at which its fade out starts; the last slide is held 120 frames
    // less than the others.
    const i32 holds[kSlides] = {410, 410, 290};
    for (i32 k = 0; k < kSlides; ++k) {
        const std::string s = std::to_string(k);
        EXPECT_EQ(line.at("shown " + s), 0) << k;
        EXPECT_EQ(line.at("in " + s), 0) << k;
        EXPECT_EQ(line.at("out " + s), holds[k]) << k;
    }
}

// Set back to -1 before a run where it matters, so that a presentation that has not returned can
// be told from one cut short (0) and one played whole (1).
i32 g_whole = -1;  // what ending_start returned
void start_ending() { g_whole = ending_start(g_kind) ? 1 : 0; }

TEST_F(EndingTasks, EndingStartPlaysMode1ForAnyKindBut0And2) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    struct Case {
        i32 kind;
        i32 track;
    } cases[] = {{1, 32}, {3, 32}, {-1, 32}, {2, 33}};
    for (const Case& c : cases) {
        g_kind = c.kind;
        start<start_ending>();
        // Ten frames are enough for the music to be asked for, which is what tells the modes apart
        // here: track 33 for kind 2 and track 32 for the others tried. The presentation is not
        // played to its end.
        for (i32 k = 0; k < 10; ++k) frame();
        ASSERT_TRUE(g_bgm_pending_row) << c.kind;
        EXPECT_EQ(g_bgm_pending_row.get(), &g_bgm_tracks[c.track]) << c.kind;
        task_system_init();
    }
}

// Unskipped, each mode plays its screens one after the other and then says
// it is done: the credits and the slideshow, or the credits and the sprite
// screen.
TEST_F(EndingTasks, EachModePlaysItsScreensInTurnThenSaysItIsDone) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    // The hooks are global. They are emptied so that the sprite screen runs without the stage-10
    // scene, and put back at the end; the checks in between are not fatal ones, so that line is
    // reached.
    const SpriteScreenHooks hooks = g_sprite_screen_hooks;
    g_sprite_screen_hooks = {};
    struct Case {
        i32 kind, frames;
    } cases[] = {{1, 4006 + 2 + kSlideshowFrames}, {2, 3016 + kSpriteScreenFrames + 2}};
    for (const Case& c : cases) {
        g_kind = c.kind;
        g_whole = -1;
        start<start_ending>();
        EXPECT_TRUE(finish(c.frames + 20)) << c.kind;
        EXPECT_EQ(g_whole, 1) << c.kind << ": played whole";
        // The presentation may take up to 4 frames more than its screens together, but not a frame
        // less.
        EXPECT_GE(g_body_frames, c.frames) << c.kind;
        EXPECT_LE(g_body_frames, c.frames + 4) << c.kind;
        task_system_init();
    }
    g_sprite_screen_hooks = hooks;
}

TEST_F(EndingTasks, ASkipCountsOnlyOnceAllowedAndEndsWithinAFrameLeavingNothing) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    for (i32 kind : {1, 2}) {
        g_kind = kind;
        // Counted from the start of this presentation, because the waits below compare the count
        // with frames of the credits.
        g_frames_run = 0;
        const int live = test_support::g_alloc_live;
        start<start_ending>();
        // t = 30 comes in frame 30 - start + 2 of the credits.
        const i32 allowed = 30 - g_credits_times[kind - 1].start + 2;
        while (g_frames_run < allowed - 20) frame();
        // The button is down for 10 frames and up again 10 frames before the skip is allowed, so
        // the early press can't carry over into the time when it would count.
        g_pad_state[0].pressed = 0x40;
        for (i32 k = 0; k < 10; ++k) frame();
        EXPECT_FALSE(g_body_done) << kind << ": a button before t = 30 is ignored";
        g_pad_state[0].pressed = 0;
        while (g_frames_run < allowed + 40) frame();
        // The credits have switched the skip on by themselves by now, and without a press the
        // presentation still goes on.
        EXPECT_EQ(g_presentation_skip_enable, 1);
        EXPECT_FALSE(g_body_done);
        g_pad_state[0].pressed = 0x40;
        frame();
        // The music row is cleared in the very frame that sees the press. The body's own return
        // may take a few frames more.
        EXPECT_EQ(g_bgm_pending_row.get(), nullptr) << kind << ": ended in the frame of the press";
        g_pad_state[0].pressed = 0;
        EXPECT_TRUE(finish(4));
        EXPECT_EQ(g_whole, 0) << kind << ": it says it was cut short";
        // Compared as soon as the body has returned, with no frames in between for anything to be
        // freed late.
        EXPECT_EQ(test_support::g_alloc_live, live) << kind << ": the credits' work and windows are freed";
        task_system_init();
    }
}

// A damaged offset table names no entry: one out of the table, a zero
// offset or one past the file's end gives none, and the screens that load
// from it go on without it.
TEST_F(EndingTasks, TheEndingFileRefusesEntriesOutsideIt) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    resource_set_load(g_resource_set_ending2);
    // The file begins with its table of offsets, counted in 32-bit words from the table's own
    // start, so entry k lies at table + table[k].
    u32* table = resource_entry(kEndingFile, 1);
    ASSERT_NE(table, nullptr);
    u32 bytes = 0;
    // The size is that of the file which holds the pointer. It gives the limit in words that the
    // damaged offsets below are measured against.
    ASSERT_EQ(resource_file_holding(table, &bytes), kEndingFile);
    const u32 words = bytes / 4;
    u32 left = 0;
    const u32* backdrop = ending_file_entry(kEndingBackdrop, &left);
    ASSERT_EQ(backdrop, table + table[kEndingBackdrop]);
    // With a file of 100 words and an offset of 40 this would be (100 - 40) * 4 = 240 bytes.
    EXPECT_EQ(left, (words - table[kEndingBackdrop]) * 4) << "the bytes from the entry to the file's end";
    EXPECT_EQ(ending_file_entry(words, &left), nullptr) << "an entry past the table";
    const u32 kept = table[kEndingBackdrop];
    // The three refused cases: 0, the first word past the end, and an offset so large that adding
    // it to the table's address would wrap or run far outside.
    for (u32 offset : {0u, words, 0xFFFFFFFFu}) {
        table[kEndingBackdrop] = offset;
        EXPECT_EQ(ending_file_entry(kEndingBackdrop, &left), nullptr) << offset;
    }
    // The backdrop's offset is still 0xFFFFFFFF from the loop's last pass, so from here on both
    // the backdrop and this model are refused while the screen runs.
    table[kEndingArcModel] = words;
    EXPECT_EQ(ending_file_model(kEndingArcModel), nullptr);
    const SpriteScreenHooks hooks = g_sprite_screen_hooks;
    g_sprite_screen_hooks = {};
    start<ending_sprite_screen>();
    EXPECT_TRUE(finish(kSpriteScreenFrames + 10)) << "the screen runs without its backdrop and models";
    g_sprite_screen_hooks = hooks;
    table[kEndingBackdrop] = kept;
}

TEST_F(EndingTasks, TheDebrisGeneratorTurnsAZeroStateInto5406720) {
    // After one draw from each, both the results and the new states must agree, so a zero state is
    // replaced before the first number is made and not after it.
    u32 zero = 0, start = 5406720;
    EXPECT_EQ(debris_random(&zero), debris_random(&start));
    EXPECT_EQ(zero, start);
    u32 s = kDebrisSeed;
    for (i32 k = 0; k < 1000; ++k) {
        const i32 r = debris_random(&s);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 32768);
        // The number returned is the low 15 bits of the new state, which gives the range 0 to
        // 32,767.
        EXPECT_EQ(u32(r), s & 0x7FFF);
    }
}

DebrisField g_field;

TEST_F(EndingTasks, TheDebrisFieldOrbitsItsFragmentsAndFreesThemOnRelease) {
    test_support::TempCwd folder;
    ASSERT_TRUE(tools::write_resource_files(folder.path(), ending_files()));
    resource_set_load(g_resource_set_ending2);
    const int live = test_support::g_alloc_live;
    debris_init(&g_field);
    // The fourth fragment finds no memory: it ends, the others go on.
    test_support::g_alloc_successes = 3;
    test_support::g_alloc_failures = 1;
    debris_start(&g_field);
    test_support::g_alloc_failures = 0;
    EXPECT_EQ(test_support::g_alloc_live, live + kDebrisObjects - 1);
    for (i32 i = 0; i < kDebrisObjects; ++i) {
        const DebrisObject& o = g_field.objects[i];
        EXPECT_EQ(o.state, i == 3 ? 0 : 1) << i;
        if (i == 3) continue;
        // 64 bits are needed for the squares: a coordinate can reach about 3 * 36,863 = 110,589,
        // and its square of some 12 billion does not fit in 32.
        const i64 x = o.position[0], y = o.position[1];
        const i64 r = i64(std::sqrt(double(x * x + y * y)));
        // The fragments lie in three rings by their index modulo 3, at 2, 3 and 1 times a base
        // radius of 28,672 to 36,863. For index 0 that is 57,344 to 73,726; the 8 either way
        // allows for rounding.
        const i32 times = i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 1;
        EXPECT_GE(r, times * 28672 - 8) << i;
        EXPECT_LE(r, times * (28672 + 8191) + 8) << i;
        // The fragments with an index divisible by 3 do not drift; the others have a velocity on
        // at least one axis.
        EXPECT_EQ(o.velocity[0] == 0 && o.velocity[1] == 0 && o.velocity[2] == 0, i % 3 == 0) << i;
    }
    // A full copy of the field as it started, to measure the drift and the turning against after
    // 300 steps.
    const DebrisField start = g_field;
    // The entries of the current table that hold packets.
    auto drawn_entries = [] {
        i32 n = 0;
        for (u32 e = 0; e < 4096; ++e) n += !ot_is_table_entry(g_current_ot[e]) && !is_end_tag(g_current_ot[e]);
        return n;
    };
    i32 drawn = 0;
    for (i32 k = 0; k < 300; ++k) {
        tables();
        debris_step(&g_field);
        // The largest count over the run is kept, because it is enough that the fragments are seen
        // in some frame.
        drawn = std::max(drawn, drawn_entries());
        if (k == 89) {
            // k = 89 is the 90th step, and the angle still has its starting value after it.
            EXPECT_EQ(g_field.angle[0], 6372 << 16) << "the first look angle swings from frame 90";
        }
    }
    EXPECT_EQ(g_field.angle[1], -182 << 16) << "the second look angle has settled";
    EXPECT_GT(drawn, 0) << "the fragments are drawn";
    // Each drifts by its velocity a frame, and they tumble about every axis.
    i32 turned[3] = {};
    for (i32 i = 0; i < kDebrisObjects; ++i) {
        const DebrisObject &o = g_field.objects[i], &before = start.objects[i];
        if (o.state != 1) continue;
        for (i32 k = 0; k < 3; ++k) {
            // The drift adds up exactly, without rounding or any limit. A fragment with a velocity
            // of 5 must stand 1,500 further on after 300 steps.
            EXPECT_EQ(o.position[k], before.position[k] + 300 * o.velocity[k]) << i << " " << k;
            // Counted over the whole field: a single fragment need not turn about each axis, but
            // each axis must have at least one that does.
            turned[k] += o.angles[k] != before.angles[k];
        }
    }
    for (i32 k = 0; k < 3; ++k) EXPECT_GT(turned[k], 0) << k;
    EXPECT_GT(g_field.angle[0], -16384 << 16);
    EXPECT_LT(g_field.angle[0], 6372 << 16);
    EXPECT_FALSE(ot_is_table_entry(g_current_ot[0]) && ot_is_table_entry(g_current_ot[4095]));
    // The memory is checked only after one more step, the first that sees the release.
    debris_release(&g_field);
    tables();
    debris_step(&g_field);
    EXPECT_EQ(test_support::g_alloc_live, live);
    for (const DebrisObject& o : g_field.objects) EXPECT_EQ(o.state, 0);
}

// ---- The sprite screen ------------------------------------------------------------------

i32 tasks_of(u16 id) {
    // A task whose end has been requested no longer counts, even if it still sits in the active
    // list. Empty slots are passed over.
    i32 n = 0;
    for (const Ptr32<TaskSlot>& slot : g_task_active)
        if (slot && (slot->flags & kTaskInUse) && !(slot->flags & kTaskKillRequested) && slot->task_id == id) ++n;
    return n;
}

// Runs the sprite screen with the real stage functions behind its hooks, so that the stage-10
// scene plays beside it. A test that doesn't want the scene clears scene_start after this set-up.
class SpriteScreenTasks : public EndingTasks {
protected:
    void SetUp() override {
        EndingTasks::SetUp();
        saved_hooks_ = g_sprite_screen_hooks;
        g_sprite_screen_hooks = {.scene_start = [] { task_create(kTaskStageScript, kStage10, 0); },
                                 .scene_track = [](u32 slot) { return stage_track(StageTrackSlot(slot)); },
                                 .clut_store = clut_set_store,
                                 .clut_restore = clut_set_restore};
        ASSERT_TRUE(tools::write_resource_files(folder_.path(), ending_files()));
    }
    void TearDown() override {
        g_sprite_screen_hooks = saved_hooks_;
        // The screen sets the stage number for its scene, and the number outlives the screen, so
        // it is put back to 0 for later tests.
        g_stage_id = 0;
        EndingTasks::TearDown();
    }
    test_support::TempCwd folder_;
    SpriteScreenHooks saved_hooks_{};
};

TEST_F(SpriteScreenTasks, ItsTimelineRuns2580FramesAndFadesTheMusic120BeforeTheEnd) {
    resource_set_load(g_resource_set_ending2);
    // Music has to be playing for the screen to have something to fade. The fade length is cleared
    // next, so that the 99 seen later can only be this screen's.
    bgm_play(33);
    g_bgm_fade_total = 0;  // an earlier screen's fade
    g_frames_run = 0;
    start<ending_sprite_screen>();
    // The events of t run in frame t + 2 (the new task first runs in the
    // frame after the one that creates it).
    auto until = [](i32 t) {
        while (g_frames_run < t + 2) frame();
    };
    until(1);
    EXPECT_EQ(tasks_of(kTaskCallScene), 1) << "the starfield";
    EXPECT_EQ(tasks_of(kTaskStageEventsPools), 1) << "the stage-10 scene's objects";
    EXPECT_EQ(g_stage_id, kStage10);
    until(10);
    // The camera is moved away by hand after t = 10. That the held values are back one frame later
    // shows that they are written anew in each frame and not just once.
    g_camera_state.angles[0] = 0;
    g_camera_state.eye_pitch = 0;
    until(11);
    EXPECT_EQ(g_camera_state.angles[0], kHoldAngles[0]) << "held from t = 10";
    EXPECT_EQ(g_camera_state.eye_pitch, kHoldEyePitch);
    EXPECT_EQ(g_starfield_appear, 1);
    until(359);
    EXPECT_EQ(tasks_of(kTaskCallScene), 1);
    until(360);
    // The starfield is killed; the rings and the layered background B start,
    // and the arc builds its six models.
    EXPECT_EQ(tasks_of(kTaskCallScene), 2);
    EXPECT_EQ(g_camera_state.angles[0] == kHoldAngles[0] && g_camera_state.eye_pitch == kHoldEyePitch, false);
    until(719);
    // The clock starts with the path: the frames t = 720 to 724 advance it five times, and a first
    // pass of 360 frames leaves it at 360 for t = 1,080.
    EXPECT_EQ(g_stage_clock, 0) << "no path before t = 720";
    until(724);
    EXPECT_EQ(g_stage_clock, 5);
    EXPECT_EQ(g_ending_path_running, 1);
    until(1080);
    EXPECT_EQ(g_stage_clock, 360) << "the first pass";
    EXPECT_EQ(g_ending_path_running, 0);
    until(2070 + 121);
    // The third pass starts at t = 2,070 and takes 121 frames, so here it has just run out.
    EXPECT_EQ(g_stage_clock, g_stage_end_clock) << "the third pass ends at the path's end";
    EXPECT_EQ(tasks_of(kTaskStageEventsPools), 0) << "the scene's objects end with it";
    until(kSpriteScreenMusicFade - 1);
    // The frame before the fade still must not have it; together with the check at
    // kSpriteScreenMusicFade this pins the start to one frame.
    EXPECT_NE(g_bgm_fade_total, 99);
    until(kSpriteScreenMusicFade);
    EXPECT_EQ(kSpriteScreenFrames - kSpriteScreenMusicFade, 120);
    EXPECT_EQ(g_bgm_fade_total, 99);
    EXPECT_TRUE(finish(200));
    // The timeline, then the two frames after the music stops.
    EXPECT_EQ(g_body_frames, kSpriteScreenFrames + 2);
    EXPECT_EQ(tasks_of(kTaskCallScene), 0);
    // Without a work area it returns at once.
    test_support::g_alloc_failures = 1;
    start<ending_sprite_screen>();
    EXPECT_TRUE(finish(2));
    EXPECT_EQ(g_body_frames, 0);
}

// The stage-10 scene's objects hold stage memory until the next stage;
// without them, whatever the screen itself takes it gives back.
TEST_F(SpriteScreenTasks, ASkipInAnyPartEndsItLeavingNothing) {
    g_sprite_screen_hooks.scene_start = nullptr;
    resource_set_load(g_resource_set_ending2);
    const int before = test_support::g_alloc_live;
    start<ending_sprite_screen>();
    // First one run without a skip, as a measure. The four frames after it give the stopped
    // backgrounds time to free themselves.
    EXPECT_TRUE(finish(kSpriteScreenFrames + 10));
    for (i32 k = 0; k < 4; ++k) frame();
    EXPECT_EQ(test_support::g_alloc_live, before) << "the work, the arc's models and the backgrounds are freed";
    task_system_init();
    // Mode 2: the credits (3,016 frames), then the sprite screen.
    for (i32 t : {100, 500, 800, 1700, 2300}) {
        // The five times fall into different parts of the timeline: the starfield before 360, the
        // arc before 720, the first camera pass before 1,080, the second one from 1,620, and the
        // time after the third.
        g_kind = 2;
        g_frames_run = 0;
        const int live = test_support::g_alloc_live;
        start<start_ending>();
        while (g_frames_run < 3016 + t) frame();
        EXPECT_FALSE(g_body_done) << t;
        g_pad_state[0].pressed = 0x40;
        frame();
        g_pad_state[0].pressed = 0;
        EXPECT_TRUE(finish(4)) << t;
        for (i32 k = 0; k < 4; ++k) frame();
        // Counts the ending's own task as well as those it started: none of the three kinds may
        // outlive the skip.
        EXPECT_EQ(tasks_of(kTaskCallScene) + tasks_of(kTaskStageEventsPools) + tasks_of(kTaskEnding), 0) << t;
        EXPECT_EQ(test_support::g_alloc_live, live) << t;
        task_system_init();
    }
}

// Each sprite shows from its frame of the timeline (and the backdrop and
// the middle lines go again); the two fade panels start to darken at
// t = 330 and 1,500; a sprite shown is stepped (row 44 slides in).
TEST_F(SpriteScreenTasks, ItsSpritesAndPanelsComeAndGoOnTheirFrames) {
    // The sprites follow the screen's own timeline and not the scene's, so the test does without
    // the scene.
    g_sprite_screen_hooks.scene_start = nullptr;
    resource_set_load(g_resource_set_ending2);
    struct Row {
        u8 row;
        i32 shown, hidden;  // the t of each (-1: never hidden)
    } rows[] = {
        {40, 0, 360},     {41, 0, 360},     {27, 30, -1},     {28, 390, -1},    {29, 750, -1},   {30, 750, -1},
        {42, 1080, 1620}, {23, 1140, -1},   {47, 1170, 1620}, {48, 1170, 1620}, {44, 1200, 1620},
        {24, 1380, -1},   {25, 1620, -1},   {26, 1860, -1},   {49, 2040, -1},   {50, 2040, -1},  {53, 2160, -1},
        {54, 2160, -1},
    };
    // Keeps the list complete: a sprite added to the screen without a line here stops the build.
    static_assert(std::size(rows) == kSpriteScreenSprites);
    i32 shown[kSpriteScreenSprites], hidden[kSpriteScreenSprites];
    std::fill(std::begin(shown), std::end(shown), -1);
    std::fill(std::begin(hidden), std::end(hidden), -1);
    i32 darkens[2] = {-1, -1};
    i32 brightens_arc = -1, brightens_path = -1;  // the arc's and the second pass's panels
    i32 row44_x = 0;
    start<ending_sprite_screen>();
    ASSERT_TRUE(test_support::wait_for("the sprite screen's end", kSpriteScreenFrames + 4, [&] { return g_body_done; }, [&] {
        frame();
        const auto* w = static_cast<const SpriteScreenWork*>(ending_screen_work());
        if (!w) return;
        for (i32 i = 0; i < kSpriteScreenSprites; ++i) {
            // Only the first showing and the first hiding after it are kept. A sprite not yet
            // shown is inactive too, so hiding counts only once it has been seen.
            if (w->sprites[i].active && shown[i] < 0) shown[i] = w->t;
            if (!w->sprites[i].active && shown[i] >= 0 && hidden[i] < 0) hidden[i] = w->t;
        }
        for (i32 f = 0; f < 2; ++f)
            if ((w->fades[f].state == 10 || w->fades[f].state == 11) && darkens[f] < 0) darkens[f] = w->t;
        // Either state of a fade counts, 20 or 21 for an in as 10 or 11 for an out, so a fade is
        // noticed in its first frame whichever of the two it is in by then.
        auto brightening = [](const FadePanel& p) { return p.state == 20 || p.state == 21; };
        if (brightening(w->arc.fade) && brightens_arc < 0) brightens_arc = w->t;
        if (brightening(w->path.fade) && brightens_path < 0) brightens_path = w->t;
        // From t = 1,200 to 1,381 the sprite has been stepped 182 times, as often as in the test
        // that steps row 44 by itself, so it must have come equally far.
        if (w->t == 1200 + 181) row44_x = w->sprites[11].x;
    }));
    EXPECT_TRUE(g_body_done);
    for (const Row& r : rows) {
        // The list above is in order of appearance and not in the order of the screen's table, so
        // each row is looked up there. The index is checked before it is used on the arrays.
        const i32 i = i32(std::find(g_sprite_screen_rows, g_sprite_screen_rows + kSpriteScreenSprites, r.row) -
                          g_sprite_screen_rows);
        ASSERT_LT(i, kSpriteScreenSprites) << int(r.row);
        EXPECT_EQ(shown[i], r.shown) << "row " << int(r.row);
        EXPECT_EQ(hidden[i], r.hidden) << "row " << int(r.row);
    }
    EXPECT_EQ(darkens[0], 330);
    EXPECT_EQ(darkens[1], 1500);
    EXPECT_EQ(brightens_arc, 360);
    EXPECT_EQ(brightens_path, 1620) << "only the second pass fades in";
    // Sprite 11 is read by its number inside the loop; this check makes sure that it is row 44.
    EXPECT_EQ(g_sprite_screen_rows[11], 44);
    EXPECT_EQ(row44_x, 32 + 63) << "row 44 is stepped while shown";
}

CameraPathPlayer g_player;

TEST_F(SpriteScreenTasks, ACameraPathFadesOutOverItsLastFramesAndAZeroLengthMeansNone) {
    resource_set_load(g_resource_set_ending2);
    g_stage_clock = 0;
    // Far beyond the 901 frames of the three cases together, so that a path stops because its
    // frames have run out and not because it reached the end of the stage's clock.
    g_stage_end_clock = 10000;
    struct Case {
        i32 frames, fade_in, fade_out;
        i32 fade_from;  // the step after which the panel fades out (-1: never)
    } cases[] = {{360, 0, 16, 360 - 16}, {121, 0, 30, 121 - 30}, {420, 30, 0, -1}};
    for (const Case& c : cases) {
        CameraPathPlayer& player = g_player;
        player = {};
        ending_fade_init(&player.fade);
        ending_camera_path_start(&player, c.frames, c.fade_in, c.fade_out);
        // A length of 0 is stored as kPathNoFade, so the path can tell no fade from a fade due at
        // its very end.
        EXPECT_EQ(player.fade_out, c.fade_out ? c.fade_out : kPathNoFade);
        for (i32 k = 1; k <= c.frames; ++k) {
            tables();
            camera_path_step(&player);
            const bool out = player.fade.state == 10 || player.fade.state == 11;
            // The fade in belongs to the first step, and only if it has a length.
            if (k == 1) {
                EXPECT_EQ(player.fade.state == 20 || player.fade.state == 21, c.fade_in > 0) << c.frames;
            }
            // The start is fixed from both sides. For 360 frames with a fade of 16 the panel must
            // not darken on step 343 and must on step 344. With no fade out, each step is checked.
            if (k == c.fade_from - 1 || c.fade_from < 0) {
                EXPECT_FALSE(out) << c.frames << " " << k;
            }
            if (k == c.fade_from) {
                EXPECT_TRUE(out) << c.frames;
            }
        }
        // The panel was stepped: its fade ran its frames.
        if (c.fade_out) {
            // After the path's last frame the panel stands on the last frame of its fade, fully
            // run. In the case without a fade out, the 30-frame fade in is long over and the panel
            // is off.
            EXPECT_EQ(player.fade.state, 11) << c.frames;
            EXPECT_EQ(player.fade.frame, c.fade_out) << c.frames;
        } else {
            EXPECT_EQ(player.fade.state, kFadeOff) << c.frames;
        }
        // The player is still in state 2 after the last of its frames; it takes one more step to
        // stop it.
        EXPECT_EQ(player.state, 2);
        tables();
        camera_path_step(&player);
        EXPECT_EQ(player.state, 0) << "below 0 the player stops";
        task_system_init();
    }
}

EndingSprite g_sprite;

TEST_F(SpriteScreenTasks, Row44SlidesIn63PixelsAndRow40DriftsDown32) {
    EndingSprite& s = g_sprite;
    ending_sprite_init(&s, 44);
    ending_sprite_show(&s);
    for (i32 k = 0; k < 182; ++k) {
        tables();
        ending_sprite_step(&s);
    }
    // The row starts at x = 32 and is sent 64 to the right, but a sine move on x ends a pixel
    // short, hence 63. The move of row 40 is on y and arrives exactly.
    EXPECT_EQ(s.x, 32 + 63);
    EXPECT_EQ(s.brightness, 128);
    ending_sprite_init(&s, 40);
    ending_sprite_show(&s);
    for (i32 k = 0; k < 482; ++k) {
        tables();
        ending_sprite_step(&s);
    }
    EXPECT_EQ(s.x, -128);
    EXPECT_EQ(s.y, -16 + 32);
}

class EndingFrames : public RecordsTest {
protected:
    void TearDown() override {
        // These tests stop in the middle of a screen, so the skip flag and the clear colour it has
        // set are cleared here for the tests that follow.
        g_presentation_skip_enable = 0;
        g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = 0;
        RecordsTest::TearDown();
    }
};

// The credits of a variant over the sample folder's ending files and font
// pack.
template <i32 kVariant>
void credits_on_the_sample() {
    // Loads happen inside the body, on the first frame that runs it. The folder must therefore
    // have its files before r.frames() is called, not before the runner is built.
    texture_pack_load(28);
    display_set_320();
    resource_set_load(g_resource_set_ending2);
    ending_credits(kVariant);
}
void add_credits_files(ScreenRunner& r) {
    std::vector<u32> files = ending_files();
    files.push_back(28);
    EXPECT_TRUE(tools::write_resource_files(r.folder(), files));
}

TEST_F(EndingFrames, TheCreditsShowAPicturePairAStoryPassageAndTheStaffRoll) {
    ScreenRunner r(credits_on_the_sample<1>);
    add_credits_files(r);
    host::DebugCapture log;
    // By the count used for the skip, t comes in frame t - start + 2. With a start of -180 this is
    // t = 100.
    r.frames(180 + 2 + 100);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ending_credits")));
    // The captured log must show that the drawing list was walked to its end and that nothing
    // reported an error; a matching picture alone would not prove either.
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();
    EXPECT_EQ(log.count("ERROR"), 0) << log.text();
}

// The stage-19 ending's credits (variant 2) while its first passage shows:
// the first pair and the staff roll, without the closing pair, which only
// the other variant shows near its end.
TEST_F(EndingFrames, TheStage19CreditsShowNoClosingPair) {
    ScreenRunner r(credits_on_the_sample<2>);
    add_credits_files(r);
    // The same count with a start of -120 gives t = 250.
    r.frames(120 + 2 + 250);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ending_credits_stage19")));
}

// The sprite screen as mode 2 shows it after the credits: the backdrop
// and the starfield under the held camera with its first line, then the
// stage-10 scene's craft on its cradle under the camera path with two
// more lines.
TEST_F(EndingFrames, TheSpriteScreenShowsItsBackdropThenTheSceneOfTheCraft) {
    ScreenRunner r([] {
        display_set_320();
        resource_set_load(g_resource_set_ending2);
        // The stage number is set by the test before the screen starts, since the body is run on
        // its own here and not after the credits.
        g_stage_id = kStage10;
        ending_sprite_screen();
    });
    EXPECT_TRUE(tools::write_resource_files(r.folder(), ending_files()));
    host::DebugCapture log;
    // The first picture is taken at t = 200, in the starfield's part, which lasts until 360. The
    // 600 frames more lead to t = 800, inside the first camera pass from 720 to 1,080.
    r.frames(2 + 200);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ending_sprite_screen_stars")));
    r.frames(600);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ending_sprite_screen_scene")));
    EXPECT_EQ(log.count("walk stopped"), 0) << log.text();
    EXPECT_EQ(log.count("ERROR"), 0) << log.text();
    EXPECT_EQ(log.count("pending"), 0) << log.text();
}

}  // namespace
}  // namespace frontend_test
