// The STARTUP screen: its length by when the fly-through ends, the name by
// the ship set, the boot log, and its elements' timeline through the task
// runner.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/frontend/presentation/startup_screen.h"
#include "game/runtime/heap.h"
#include "tests/game/frontend/play_screen_fixture.h"

namespace frontend_test {
namespace {

class StartupScreen : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        task_system_init();
        g_launch_state = 0;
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
        EXPECT_NE(task_create(kTaskCallOverlay, fn_addr32(&startup_task), 0), nullptr);
        i32 loop = -1;
        for (i32 t = 0; t < 1000 && alive(); ++t) {
            if (t == end) g_launch_state = -1;
            frame();
            if (g_startup) {
                loop = g_startup->frame;
                seen(*g_startup.get(), loop - 1);
            }
        }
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
            if (title && out.grey < 0) out.grey = from32<const u8>(a)[4];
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
    void* probe = mem_alloc(64);
    mem_free(probe);
    g_launch_state = -1;
    EXPECT_EQ(run(-1), 347);
    void* again = mem_alloc(64);
    EXPECT_EQ(again, probe) << "the work and the terminal's buffers went back";
    mem_free(again);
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
// opens and fading from F = 150.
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
        if (f >= 12 + first) {
            EXPECT_EQ(text[std::size_t(f)].name, 2 * 10);
        }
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
    for (i32 f = 190; f < 481; ++f) EXPECT_EQ(text[std::size_t(f)].title + text[std::size_t(f)].name, 0) << f;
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
