// The STARTUP screen: its length by when the fly-through ends, the name by
// the ship set, the boot log, and its elements' timeline through the task
// runner.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>
#include <string>

#include "game/draw2d/glyph_text.h"
#include "game/frontend/presentation/startup_screen.h"
#include "game/runtime/heap.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

class StartupScreen : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        task_system_init();
        g_launch_state = 0;
        g_startup = nullptr;  // a screen cut short by an earlier run's end
    }
    void TearDown() override {
        g_launch_state = 0;
        g_players[0].ship_set = 0;
        PlayScreenTest::TearDown();
    }
    static bool alive() {
        for (const Ptr32<TaskSlot>& slot : g_task_active)
            if (slot && slot->task_id == kTaskCallOverlay) return true;
        return false;
    }
    static void frame() {
        tables();
        task_run_all();
        task_tidy();
    }
    // Runs the screen; the fly-through ends `end` frames after its start
    // (-1 never). The main loop's frame count, or -1. `seen` looks at each
    // frame the screen drew, with its F.
    template <typename Seen>
    i32 run(i32 end, Seen seen) {
        // The work block comes back from the heap as an earlier user left
        // it: the screen sets up every field it reads.
        void* used = mem_alloc(sizeof(StartupWork));
        std::memset(used, 0xA5, sizeof(StartupWork));
        mem_free(used);
        EXPECT_NE(task_create(kTaskCallOverlay, fn_addr32(&startup_task), 0), nullptr);
        i32 loop = -1;
        i32 t_next = 0;
        EXPECT_TRUE(test_support::wait_for("the startup screen's end", 1000, [&] { return !alive(); }, [&] {
            const i32 t = t_next++;
            if (t == end) g_launch_state = -1;
            frame();
            if (g_startup) {
                loop = g_startup->frame;
                seen(*g_startup.get(), loop - 1);
            }
        }));
        EXPECT_FALSE(alive());
        return loop;
    }
    i32 run(i32 end, std::vector<i32>* drawn = nullptr) {
        return run(end, [drawn](const StartupWork&, i32) {
            if (drawn) drawn->push_back(entry4_count());
        });
    }
    // The title's and the name's glyph packets at entry 4, the grey of the
    // first title glyph linked, and whether the text sits between a
    // panel's band clip and its full clip.
    struct Text {
        i32 title = 0, name = 0;
        i32 grey = -1;
        i32 shimmer = -1;  // the first glyph's step in the shimmer's colour tables
        i32 shadow = -1;   // the grey of the first glyph of the title's second run
        i32 code = -1;     // the first glyph's code byte
        i32 run = -1;      // which of the title's four runs the first glyph is from
        bool clipped = false;
    };
    static Text entry4_text(const StartupWork& w) {
        Text out;
        auto inside = [](u32 a, const void* block, std::size_t size) {
            return a >= addr32(block) && a < addr32(block) + size;
        };
        bool band = false;
        u32 k = 0;
        for (u32 a = g_front_ot[4]; !is_end_tag(a) && !ot_is_table_entry(a) && k < 8192; a = *from32<u32>(a), ++k) {
            for (const WindowPanel& p : w.panels)
                for (const WindowPanelBlock& b : p.block) {
                    if (a == addr32(&b.p3)) band = true;
                    if (a == addr32(&b.p4)) band = false;
                }
            const bool title = inside(a, w.title, sizeof w.title), name = inside(a, w.name, sizeof w.name);
            out.title += title;
            out.name += name;
            if (title && out.grey < 0) {
                out.grey = from32<const u8>(a)[4];
                out.code = from32<const u8>(a)[7];
                out.shimmer = (from32<const PacketSprite>(a)->clut - 18928) % 64;
                out.run = i32((a - addr32(w.title)) / sizeof w.title[0]);
            }
            if (title && out.title == kStartupTitleGlyphs + 1) out.shadow = from32<const u8>(a)[4];
            if ((title || name) && band) out.clipped = true;
        }
        return out;
    }
    // Bracket sprites (224 wide) x 1000 + backdrop polygons at entry 4.
    static i32 entry4_count() {
        i32 bars = 0, polys = 0;
        u32 k = 0;
        for (u32 a = g_front_ot[4]; !is_end_tag(a) && !ot_is_table_entry(a) && k < 8192; a = *from32<u32>(a), ++k) {
            const u8 code = from32<const u8>(a)[7] & 0xFC;
            if (code == 0x64 && from32<const PacketSprite>(a)->wh.w == 224) ++bars;
            if (code == 0x38 || code == 0x30) ++polys;
        }
        EXPECT_LT(k, 8192u) << "the chain of entry 4 ends";
        return bars * 1000 + polys;
    }
};

TEST_F(StartupScreen, ItsLengthFollowsTheEndOfTheFlyThrough) {
    struct Case {
        bool before;
        i32 at;
        i32 frames;
    } cases[] = {{false, -1, 481}, {true, -1, 347}, {false, 0, 347}, {false, 100, 447}, {false, 133, 480},
                 {false, 134, 480}, {false, 400, 480}};
    for (const Case& c : cases) EXPECT_EQ(startup_length(c.before, c.at), c.frames) << c.before << " " << c.at;
}

TEST_F(StartupScreen, TheLogAndTheNames) {
    EXPECT_EQ(std::strlen(g_startup_log), 841u);
    EXPECT_NE(std::string(g_startup_log).find("ZIDO VEVIV LINKING\n"), std::string::npos);
    EXPECT_EQ(std::string(g_startup_names[0]), "ZIDO VEVIV");
    EXPECT_EQ(std::string(g_startup_names[1]), "T-VOLK");
}

TEST_F(StartupScreen, AnEndedFlyThroughCutsTheWaitAndTheLoop) {
    const int live = test_support::g_alloc_live;
    g_launch_state = -1;
    EXPECT_EQ(run(-1), 347);
    EXPECT_EQ(test_support::g_alloc_live, live) << "the work and the terminal's buffers went back";
}

TEST_F(StartupScreen, TheElementsComeAndGoOnTheirFrames) {
    g_players[0].ship_set = 1;
    std::vector<i32> drawn;  // packets at entry 4, by main-loop frame
    const i32 frames = run(-1, &drawn);
    EXPECT_EQ(frames, 481);
    ASSERT_GE(drawn.size(), 481u);
    // drawn[F + 1] holds what frame F drew (drawn[0]: the set-up frame).
    const i32 backdrop = kStartupTriangles + kStartupQuads;
    EXPECT_EQ(drawn[1], backdrop);
    EXPECT_EQ(drawn[40], backdrop) << "the brackets wait 40 frames";
    EXPECT_EQ(drawn[41], 6000 + backdrop);
    EXPECT_EQ(drawn[190], 6000 + backdrop);
    EXPECT_EQ(drawn[191], backdrop) << "the brackets end at F = 190";
    EXPECT_EQ(drawn[210], backdrop);
    EXPECT_EQ(drawn[211], 0) << "the backdrop ends at F = 210";
}

// The title and the name show from their panels' opening to F = 189, each
// line's two runs (glyphs and shadow), clipped to the panel's band while it
// opens, entering with the shimmer and fading from F = 150.
TEST_F(StartupScreen, TheTitleAndTheNameStayUntilTheirFade) {
    std::vector<Text> text(481);
    run(-1, [&](const StartupWork& w, i32 f) {
        if (f >= 0 && f < 481) text[std::size_t(f)] = entry4_text(w);
    });
    const i32 first = i32(std::find_if(text.begin(), text.end(), [](const Text& t) { return t.title > 0; }) - text.begin());
    EXPECT_GT(first, 0) << "not while the panel opens";
    EXPECT_LT(first, 20);
    EXPECT_TRUE(text[std::size_t(first)].clipped) << "the text opens inside the band";
    for (i32 f = first; f < 190; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(text[std::size_t(f)].title, 2 * kStartupTitleGlyphs);
        // The name's panel opens 12 frames after the title's.
        EXPECT_EQ(text[std::size_t(f)].name, f >= 12 + first ? 2 * 10 : 0);
        if (f >= 60) {
            EXPECT_FALSE(text[std::size_t(f)].clipped) << "the panels have closed";
        }
        if (f >= 60 && f < 150) {
            EXPECT_EQ(text[std::size_t(f)].grey, 128);
        }
        if (f > 150) {
            EXPECT_LE(text[std::size_t(f)].grey, text[std::size_t(f - 1)].grey) << "fading";
        }
    }
    EXPECT_EQ(text[150].grey, 128);
    EXPECT_LE(text[189].grey, 8);
    // The glyphs fade to sin((190 - F) x 1024 / 40) x 128 / 4096, their
    // shadows 6/5 of that less 25; the glyphs keep their code.
    EXPECT_EQ(text[170].grey, 90);
    EXPECT_EQ(text[170].shadow, 83);
    EXPECT_EQ(text[189].shadow, 0);
    EXPECT_EQ(text[170].code, text[100].code);
    // Buffer 0 draws the base run and its first copy, buffer 1 the second
    // and third copies.
    EXPECT_EQ(text[100].run + text[101].run, 2);
    EXPECT_EQ(std::abs(text[100].run - text[101].run), 2);
    // The entrance: grey from 0 over 8 frames, then a shimmer through the
    // colour tables for 60 frames that settles on the last one.
    EXPECT_EQ(text[std::size_t(first)].grey, 0);
    EXPECT_EQ(text[std::size_t(first + 4)].grey, 48);
    EXPECT_EQ(text[std::size_t(first + 8)].grey, 128);
    std::set<i32> steps;
    for (i32 f = first + 8; f < first + 68; ++f) steps.insert(text[std::size_t(f)].shimmer);
    EXPECT_GE(steps.size(), 5u);
    for (i32 f = first + 68; f < 150; ++f) EXPECT_EQ(text[std::size_t(f)].shimmer, 7) << f;
    for (i32 f = 190; f < 481; ++f) EXPECT_EQ(text[std::size_t(f)].title + text[std::size_t(f)].name, 0) << f;
}

// The panels open behind the title at F = 0 and behind the name at F = 12,
// each centred on its line and as wide.
TEST_F(StartupScreen, ThePanelsOpenBehindTheirLines) {
    struct Opened {
        i32 at = -1;
        i16 x = 0, y = 0, half_width = 0;
    } opened[2];
    run(-1, [&](const StartupWork& w, i32 f) {
        for (u32 i = 0; i < 2; ++i)
            if (opened[i].at < 0 && w.panels[i].state >= 0)
                opened[i] = {f, w.panels[i].centre_x, w.panels[i].centre_y, w.panels[i].half_width};
    });
    const i32 title = text_width_medium("STARTUP"), name = text_width_medium("ZIDO VEVIV");
    EXPECT_EQ(opened[0].at, 0);
    EXPECT_EQ(opened[0].x, title / 2 - 127);
    EXPECT_EQ(opened[0].y, -96);
    EXPECT_EQ(opened[0].half_width, title / 2);
    EXPECT_EQ(opened[1].at, 12);
    EXPECT_EQ(opened[1].x, -82 + name / 2);
    EXPECT_EQ(opened[1].y, -79);
    EXPECT_EQ(opened[1].half_width, name / 2);
}

// The brackets settle in over 40 frames from F = 40: their two images
// converge from 12 pixels apart as they brighten; from F = 150 they part
// again toward -8 as they dim. (o, brightness factor) by F; the first
// packet's grey is 104, or 120 on frames of packet buffer 1, times the
// factor, the others' a quarter of it.
TEST_F(StartupScreen, TheBracketsSettleAndWithdraw) {
    struct Case {
        i32 f, o, factor;
    } cases[] = {{40, 12, 0},      {60, 3, 2896},    {80, 0, 4096},  {120, 0, 4096},
                 {121, 0, 4096},   {150, 0, 4096},   {180, -3, 2317}, {189, -7, 246}};
    std::vector<std::vector<std::string>> problems(std::size(cases), {"not drawn"});
    run(-1, [&](const StartupWork& w, i32 f) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            if (f != c.f) continue;
            problems[i].clear();
            const u32 b = g_ot_buffer_index & 1;
            const i32 level = ((g_packet_buffer_index & 1) ? 120 : 104) * c.factor / 4096;
            for (i32 bar = 0; bar < 2; ++bar) {
                const PacketSprite* p = w.bars[bar][b];
                const i32 y = 16 * bar;
                auto expect = [&](const PacketSprite& s, i32 x, i32 sy, i32 grey) {
                    const i32 seen = s.r;
                    if (s.xy.x != x || s.xy.y != sy || seen != grey)
                        problems[i].push_back(std::to_string(s.xy.x) + "," + std::to_string(s.xy.y) + " grey " +
                                              std::to_string(seen));
                };
                expect(p[0], -90 - c.o, 70 + y - c.o, level);
                expect(p[1], -90 - c.o, 70 + y - c.o, level / 4);
                expect(p[2], c.o - 87, 72 + y + c.o, level / 4);
                if (p[0].clut != 0x50BD || p[1].clut != 0x4BB0 || p[2].clut != 0x4BB0) problems[i].push_back("colour tables");
            }
        }
    });
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(problems[i].empty()) << "F = " << cases[i].f << ": " << ::testing::PrintToString(problems[i]);
}

// The terminal types from F = 60 and, once fewer than 60 frames are left,
// fades out over 45 frames, whatever the screen's length.
TEST_F(StartupScreen, TheTerminalTypesFromSixtyAndFadesBeforeTheEnd) {
    struct Case {
        bool before;
        i32 end;  // frame of the fly-through's end, -1 never
        i32 length;
    } cases[] = {{false, -1, 481}, {true, -1, 347}, {false, 234, 447}};  // the last: ends in loop frame 100
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        task_system_init();
        g_launch_state = c.before ? -1 : 0;
        std::vector<i32> grey;  // the brightest terminal glyph by F, -1 none
        const i32 frames = run(c.end, [&](const StartupWork& w, i32 f) {
            const u32 from = addr32(w.terminal.glyphs.get());
            const u32 to = from + u32(w.terminal.capacity) * sizeof(SpritePair);
            i32 g = -1;
            for (u32 a = g_front_ot[4], k = 0; !is_end_tag(a) && !ot_is_table_entry(a) && k < 8192;
                 a = *from32<u32>(a), ++k)
                if (a >= from && a < to && (from32<const u8>(a)[7] & 0xFC) == 0x64) g = std::max<i32>(g, from32<const u8>(a)[4]);
            if (f >= 0 && std::size_t(f) == grey.size()) grey.push_back(g);
        });
        g_launch_state = 0;
        ASSERT_EQ(frames, c.length);
        ASSERT_EQ(grey.size(), std::size_t(c.length));
        EXPECT_EQ(grey[59], -1);
        EXPECT_GT(grey[60], 0) << "typing from F = 60";
        for (i32 f = 67; f <= c.length - 59; ++f) EXPECT_EQ(grey[std::size_t(f)], 120) << f;
        EXPECT_LT(grey[std::size_t(c.length - 57)], 120) << "fading";
        EXPECT_GT(grey[std::size_t(c.length - 57)], 100);
        EXPECT_LE(grey[std::size_t(c.length - 59 + 45)], 0) << "faded";
    }
}

// What entry 4 links, in chain order (drawn first to last): the draw
// modes by page word, the bar packets by bar and packet, and the runs of
// backdrop polygons, title and name glyphs by one letter each.
std::string blend_chain(const StartupWork& w) {
    auto inside = [](u32 a, const void* block, std::size_t size) {
        return a >= addr32(block) && a < addr32(block) + size;
    };
    std::string out;
    for (u32 a = g_front_ot[4], k = 0; !is_end_tag(a) && !ot_is_table_entry(a) && k < 8192; a = *from32<u32>(a), ++k) {
        const u32 word1 = from32<const u32>(a)[1];
        std::string item;
        if (inside(a, w.bars, sizeof w.bars)) {
            const u32 n = (a - addr32(w.bars)) / sizeof(PacketSprite);
            item = "b" + std::to_string(n / 6) + std::to_string(n % 3);
        } else if (inside(a, w.title, sizeof w.title)) {
            item = "t";
        } else if (inside(a, w.name, sizeof w.name)) {
            item = "n";
        } else if (inside(a, w.backdrop_triangles, sizeof w.backdrop_triangles) ||
                   inside(a, w.backdrop_quads, sizeof w.backdrop_quads)) {
            item = "p";
        } else if (word1 >> 24 == 0xE1 && !inside(a, w.terminal.glyphs.get(), u32(w.terminal.capacity) * sizeof(SpritePair))) {
            item = "m" + std::to_string(word1 & 0x7FF);
        }
        const bool same_run = item.size() == 1 && out.size() >= 2 && out.compare(out.size() - 2, 2, item + " ") == 0;
        if (!item.empty() && !same_run) out += item + " ";
    }
    return out;
}

// The backdrop adds (page word 32); each bar draws its second and third
// packets subtracting (94) and its first adding (62); each text line its
// glyphs adding (61) over their shadows subtracting (93).
TEST_F(StartupScreen, TheElementsBlendInTheirModes) {
    std::string chain;
    run(-1, [&](const StartupWork& w, i32 f) {
        if (f == 100) chain = blend_chain(w);
    });
    EXPECT_EQ(chain, "m32 p m94 b12 b11 m62 b10 m94 b02 b01 m62 b00 m61 n m93 n m61 t m93 t ");
}

// The backdrop's green sweeps in from the left over its first 60 frames
// and, from F = 150, black sweeps in after it: whether the polygons'
// corners of the buffer drawn are all black, all full green or between.
TEST_F(StartupScreen, TheBackdropSweepsInAndOut) {
    enum Look { Black, Both, Green };
    struct Case {
        i32 f;
        Look look;
    } cases[] = {{0, Black}, {30, Both}, {61, Green}, {100, Green}, {150, Green}, {180, Both}, {209, Black}};
    std::vector<i32> seen(std::size(cases), -1);
    run(-1, [&](const StartupWork& w, i32 f) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            if (f != cases[i].f) continue;
            const u32 b = g_ot_buffer_index & 1;
            // Full green is (0, 88, 24) or, on frames of packet buffer 1, (0, 104, 40).
            u32 green = 0, black = 0, other = 0;
            auto corner = [&](u8 g) { g == 0 ? ++black : g == 88 || g == 104 ? ++green : ++other; };
            for (const PacketG3& t : std::span(&w.backdrop_triangles[b * kStartupTriangles], kStartupTriangles)) {
                corner(t.g), corner(t.rgb1.g), corner(t.rgb2.g);
            }
            for (const PacketG4& q : std::span(&w.backdrop_quads[b * kStartupQuads], kStartupQuads)) {
                corner(q.g), corner(q.rgb1.g), corner(q.rgb2.g), corner(q.rgb3.g);
            }
            seen[i] = !green && !other ? Black : !black && !other ? Green : Both;
        }
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].look) << "F = " << cases[i].f;
}

TEST_F(StartupScreen, TheNameFollowsTheShipSet) {
    static StartupWork w;
    for (u8 set : {0, 1}) {
        g_players[0].ship_set = set;
        startup_title_init(&w);
        EXPECT_EQ(w.name_glyphs, set ? 6 : 10);
        EXPECT_EQ(w.name_x, set ? -16 : -82);
    }
}

}  // namespace
}  // namespace frontend_test
