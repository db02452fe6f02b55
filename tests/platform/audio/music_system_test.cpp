#include "platform/audio/music_system.h"

#include "host/debug.h"

#include "audio_fixture.h"

namespace {

using namespace host::dm;

class MusicSystemTest : public AudioTest {
protected:
    // The ports and failures set by a test are global and would reach the next one. They are reset
    // before the base class shuts the sound system down.
    void TearDown() override {
        reset_test_controls();
        AudioTest::TearDown();
    }
    static PortInfo port(u32 id, u32 cls, u32 flags, u32 groups = 16, u32 effects = 0) {
        PortInfo p;
        p.caps.id = Guid{id};
        p.caps.port_class = cls;
        p.caps.flags = flags;
        p.caps.max_channel_groups = groups;
        p.caps.effects = effects;
        return p;
    }
};

TEST_F(MusicSystemTest, SetupBuildsThreePerformancesOnOnePortAndReleasesEverything) {
    // Compared again after the inner block, so what the destructor of MusicSystem releases is
    // included.
    const int before = live_objects();
    {
        host::DebugCapture cap;
        set_ports({port(5, DMUS_PC_OUTPUTCLASS, DMUS_PC_DLS, 16, DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS)}, 0);
        MusicSystem ms(1, sound_get_device());
        ASSERT_EQ(ms.setup(), 0);
        EXPECT_EQ(cap.text(), "■リバーブサポート\n■コーラスサポート\n");
        EXPECT_EQ(ms.has_reverb, 1);
        EXPECT_EQ(ms.has_chorus, 1);
        EXPECT_EQ(ms.port->id(), Guid{5});
        // One channel group for each of the three performances, which take groups 1, 2 and 3 in
        // turn.
        EXPECT_EQ(ms.port->channel_groups(), 3u);
        EXPECT_NE(ms.sink_buffer, nullptr);
        EXPECT_FALSE(ms.loader->search_directory().empty());
        for (int i = 0; i < 3; ++i) {
            const MusicPerformance& p = ms.performances[i];
            EXPECT_EQ(p.music, ms.music);
            EXPECT_EQ(p.port, ms.port);
            const Performance::Record& r = p.performance->record();
            EXPECT_EQ(r.assigned_groups, std::vector<u32>{u32(i + 1)});
            EXPECT_EQ(r.master_volume, 0);
            EXPECT_TRUE(r.has_graph);
            EXPECT_EQ(p.tool->ref_count.load(), 2);  // ours and the graph's
        }
        EXPECT_EQ(ms.setup(), 0);  // a second set-up starts from scratch
    }
    EXPECT_EQ(live_objects(), before);
}

TEST_F(MusicSystemTest, DefaultPortWithoutDlsGivesWayToTheFirstDlsOutputPort) {
    // Port 1 is the default but lacks DLS, and port 2 has DLS but is not of the output class. Port
    // 3 is the first to meet both conditions; port 4 would do as well and shows that the first
    // match wins.
    set_ports({port(1, DMUS_PC_OUTPUTCLASS, 0), port(2, 2, DMUS_PC_DLS), port(3, DMUS_PC_OUTPUTCLASS, DMUS_PC_DLS),
               port(4, DMUS_PC_OUTPUTCLASS, DMUS_PC_DLS)},
              0);
    host::DebugCapture cap;
    MusicSystem ms(1, sound_get_device());
    ASSERT_EQ(ms.setup(), 0);
    EXPECT_EQ(cap.text(), "■ポートの能力が不足している\n");
    EXPECT_EQ(ms.port->id(), Guid{3});

    set_ports({port(1, DMUS_PC_OUTPUTCLASS, 0), port(2, 2, DMUS_PC_DLS)}, 0);  // no DLS output port at all
    EXPECT_EQ(ms.setup(), 1);
    // The port chosen by the earlier successful setup does not survive the failed one.
    EXPECT_EQ(ms.port, nullptr);
}

TEST_F(MusicSystemTest, FailuresWriteTheirStringAndReturnOne) {
    struct Case {
        Call call;
        const char* message;
    } cases[] = {
        {Call::create_performance, "■DirectMusicPerformance オブジェクト作成に失敗\n"},
        {Call::init_performance, "■DirectMusicPerformance オブジェクトの初期化に失敗\n"},
        {Call::create_loader, "■DirectMusicLoader オブジェクトの作成に失敗\n"},
        {Call::default_port, "■デフォルトポートの調査に失敗\n"},
        {Call::create_port, "■デフォルトポートの作成に失敗\n"},
    };
    const int before = live_objects();
    for (const Case& c : cases) {
        {
            MusicSystem ms(1, sound_get_device());
            host::DebugCapture cap;
            // Makes one chosen step fail, so the steps before it have succeeded and their objects
            // must be released again for the count below to match.
            fail_next(c.call);
            EXPECT_EQ(ms.setup(), 1);
            EXPECT_EQ(cap.text(), c.message);
        }
        EXPECT_EQ(live_objects(), before);
    }
    MusicSystem none(1, nullptr);
    EXPECT_EQ(none.setup(), 1);  // no sound device: nothing to build on
}

TEST_F(MusicSystemTest, ToolInterfaceAndReferenceCount) {
    // Starts with one reference. The two successful queries add one each, which makes 3; the
    // refused one adds none and clears the output pointer.
    auto* tool = new MusicVolumeTool;
    void* out = nullptr;
    EXPECT_EQ(tool->query_interface(IID_Tool, &out), S_OK);
    EXPECT_EQ(out, tool);
    EXPECT_EQ(tool->query_interface(IID_Unknown, &out), S_OK);
    EXPECT_EQ(tool->query_interface(Guid{99}, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(tool->ref_count.load(), 3);
    EXPECT_EQ(tool->release(), 2u);
    EXPECT_EQ(tool->add_ref(), 3u);

    u32 v = 0;
    EXPECT_EQ(tool->get_msg_delivery_type(&v), S_OK);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(tool->get_media_type_array_size(&v), S_OK);
    EXPECT_EQ(v, 2u);
    u32 types[3] = {9, 9, 9};
    u32* p = types;
    // Asking for three types when the tool has two fails and leaves the array untouched.
    EXPECT_EQ(tool->get_media_types(&p, 3), E_FAIL);
    EXPECT_EQ(types[0], 9u);
    EXPECT_EQ(tool->get_media_types(&p, 2), S_OK);
    EXPECT_EQ(types[0], DMUS_PMSGT_MIDI);
    EXPECT_EQ(types[1], DMUS_PMSGT_PATCH);
    EXPECT_EQ(tool->init(nullptr), E_NOTIMPL);
    EXPECT_EQ(tool->flush(nullptr, nullptr, 0), E_NOTIMPL);
    tool->release();
    tool->release();
    EXPECT_EQ(tool->release(), 0u);  // deleted
}

TEST_F(MusicSystemTest, ProcessPMsgCopiesVolumeAndPatchMessages) {
    Performance* perf;
    ASSERT_EQ(Performance::create(&perf), S_OK);
    ToolGraph* graph;
    ASSERT_EQ(ToolGraph::create(&graph), S_OK);
    auto* tool = new MusicVolumeTool;
    graph->insert_tool(tool, nullptr, 0, 0);

    // Builds a message as if the graph had delivered it. The message holds its own reference to
    // the graph, hence the add_ref next to the pointer.
    auto message = [&](u32 type, u32 channel, u8 status, u8 b1, u8 b2) {
        PMsg* m;
        perf->alloc_pmsg(sizeof(PMsg), &m);
        m->type = type;
        m->pchannel = channel;
        m->status = status;
        m->byte1 = b1;
        m->byte2 = b2;
        m->graph = graph;
        graph->add_ref();
        return m;
    };

    // Status 0xB2 is a control change and controller 7 is the channel volume. The tool sends a
    // copy and remembers 100 for channel 2, while channel 3 keeps its initial 127.
    EXPECT_EQ(tool->process_pmsg(perf, message(DMUS_PMSGT_MIDI, 2, 0xB2, 7, 100)), S_OK);
    ASSERT_EQ(perf->record().sent.size(), 1u);
    EXPECT_EQ(perf->record().sent[0].byte2, 100);
    EXPECT_EQ(tool->channel_volume[2], 100);
    EXPECT_EQ(tool->channel_volume[3], 127);

    tool->channel_mute[4] = 1;
    // A muted channel sends volume 0, but the 90 that was asked for is still remembered.
    tool->process_pmsg(perf, message(DMUS_PMSGT_MIDI, 4, 0xB4, 7, 90));
    EXPECT_EQ(perf->record().sent.back().byte2, 0);
    EXPECT_EQ(tool->channel_volume[4], 90);
    tool->volume_scale = 0.5f;
    // 101 × 0.5 = 50.5, which is sent as 50.
    tool->process_pmsg(perf, message(DMUS_PMSGT_MIDI, 5, 0xB5, 7, 101));
    EXPECT_EQ(perf->record().sent.back().byte2, 50);

    tool->bank_lsb = 3;
    tool->process_pmsg(perf, message(DMUS_PMSGT_PATCH, 0, 0, 0, 0));
    EXPECT_EQ(perf->record().sent.back().bank_lsb, 3);
    EXPECT_EQ(perf->record().sent.size(), 4u);

    PMsg* other = message(DMUS_PMSGT_MIDI, 1, 0xB1, 10, 64);  // pan: passed on unchanged
    // The tool sends no copy of a message it has no use for; the message stays with the caller, so
    // the test frees it.
    EXPECT_EQ(tool->process_pmsg(perf, other), DMUS_S_REQUEUE);
    EXPECT_EQ(perf->record().sent.size(), 4u);
    perf->free_pmsg(other);
    PMsg* loose = message(DMUS_PMSGT_MIDI, 1, 0xB1, 7, 64);
    // Gives back the reference the message held, since the next line clears the pointer through
    // which it would be released. Without a graph the tool sends nothing and asks for the message
    // to be freed.
    graph->release();
    loose->graph = nullptr;
    EXPECT_EQ(tool->process_pmsg(perf, loose), DMUS_S_FREE);
    perf->free_pmsg(loose);

    // The two that remain are the test's own and the graph's; the releases below give up both.
    EXPECT_EQ(tool->ref_count.load(), 2);  // every copy gave its reference back
    tool->release();
    graph->release();
    perf->release();
}

}  // namespace
