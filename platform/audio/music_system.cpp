/*
 * Builds a DirectMusic-style synthesis chain and takes it down again. MusicSystem::setup creates
 * three performances on one shared music object, picks an output port, creates a sound buffer in
 * its format and attaches each performance to the port. attach also puts a MusicVolumeTool in the
 * performance's graph, where process_pmsg replaces volume and patch messages with altered copies.
 * MusicSystem owns the music object, port and loader; the performances keep plain pointers to
 * them, so they are released first.
 */
#include "platform/audio/music_system.h"

#include <unistd.h>
#include <cstring>
#include "host/debug.h"
#include "host/release.h"

using namespace host::dm;

namespace {

// Sink buffer: mute 3D at maximum distance, current-position-2, global
// focus, position notify, volume, 3D.
constexpr u32 kSinkBufferFlags = 0x00038190;

}  // namespace

// ---- MusicVolumeTool ------------------------------------------------------------

MusicVolumeTool::MusicVolumeTool() { std::memset(channel_volume, 127, sizeof channel_volume); }

// Follows the COM rule: a successful query adds a reference that the caller must release, and a
// refused one nulls *out.
i32 MusicVolumeTool::query_interface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_Unknown || iid == IID_Tool) {
        *out = this;
        add_ref();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

u32 MusicVolumeTool::add_ref() { return u32(ref_count.fetch_add(1) + 1); }

u32 MusicVolumeTool::release() {
    // The new count is kept in a local because no member may be touched once the object has
    // deleted itself.
    const i32 left = ref_count.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return u32(left);
}

i32 MusicVolumeTool::init(ToolGraph*) { return E_NOTIMPL; }
i32 MusicVolumeTool::flush(Performance*, PMsg*, i64) { return E_NOTIMPL; }

i32 MusicVolumeTool::get_msg_delivery_type(u32* type) {
    if (!type) return E_POINTER;
    *type = DMUS_PMSGF_TOOL_IMMEDIATE;
    return S_OK;
}

// The size given here and the count demanded by get_media_types must change together; the caller
// supplies the array.
i32 MusicVolumeTool::get_media_type_array_size(u32* size) {
    if (!size) return E_POINTER;
    *size = 2;
    return S_OK;
}

i32 MusicVolumeTool::get_media_types(u32** types, u32 count) {
    if (!types || !*types || count != 2) return E_FAIL;
    (*types)[0] = DMUS_PMSGT_MIDI;
    (*types)[1] = DMUS_PMSGT_PATCH;
    return S_OK;
}

// Sends an altered copy in place of the original. S_OK tells the performance that the tool has
// dealt with the message, so the original must be freed here. If no copy can be allocated,
// DMUS_S_REQUEUE passes the original on unaltered.
i32 MusicVolumeTool::send_copy(Performance* performance, PMsg* message, bool volume) {
    PMsg* copy = nullptr;
    if (failed(performance->alloc_pmsg(sizeof(PMsg), &copy))) return DMUS_S_REQUEUE;
    *copy = *message;
    // The structure copy duplicated these pointers without counting them, so the copy takes its
    // own references. The user object is cleared instead of shared.
    if (copy->tool) copy->tool->add_ref();
    if (copy->graph) copy->graph->add_ref();
    copy->user_object = nullptr;
    if (volume) {
        // Performance channels beyond the tables (only block 0 is used) are
        // scaled but not recorded or muted.
        const u32 ch = copy->pchannel;
        const bool in_table = ch < 16;
        // Records the incoming level before muting or scaling: with a scale of 0.5, a level of 100
        // is stored as 100 and sent as 50, or as 0 when the channel is muted.
        if (in_table) channel_volume[ch] = copy->byte2;
        copy->byte2 = (in_table && channel_mute[ch]) ? 0 : u8(float(copy->byte2) * volume_scale);
    } else {
        copy->bank_lsb = bank_lsb;
    }
    performance->send_pmsg(copy);
    performance->free_pmsg(message);
    return S_OK;
}

i32 MusicVolumeTool::process_pmsg(Performance* performance, PMsg* message) {
    if (!performance || !message) return E_POINTER;
    // Stamping directs the message to its next stop in the graph. It has to come before the copy
    // is made, since the copy inherits the stamp; a message that cannot be stamped is given back
    // to be freed.
    if (!message->graph || failed(message->graph->stamp_pmsg(message))) return DMUS_S_FREE;
    if (message->type == DMUS_PMSGT_PATCH) return send_copy(performance, message, false);
    if (message->type == DMUS_PMSGT_MIDI && (message->status & 0xF0) && message->byte1 == 7)
        return send_copy(performance, message, true);
    return DMUS_S_REQUEUE;
}

// ---- MusicPerformance ----------------------------------------------------------

MusicPerformance::~MusicPerformance() { release(); }

// A failure leaves whatever was created in the members, and release() clears the performance
// later.
Music* MusicPerformance::create(host::WindowHandle w, host::SoundDevice* d, Music* m) {
    if (playing || !d) return nullptr;
    window = w;
    device = d;
    music = m;
    if (failed(Performance::create(&performance))) {
        host::debug_string("■DirectMusicPerformance オブジェクト作成に失敗\n");
        return nullptr;
    }
    // Passes the address of music, so that a null pointer can be filled in with a new object and
    // returned to the caller for the next performance.
    if (failed(performance->init(&music, device, window))) {
        host::debug_string("■DirectMusicPerformance オブジェクトの初期化に失敗\n");
        return nullptr;
    }
    return music;
}

// Maps performance channel block 0 to the given channel group of the port; groups count from 1.
// Port and loader are borrowed without adding a reference.
i32 MusicPerformance::attach(Port* p, Loader* l, i32 group) {
    if (!performance || !p || !l || group < 1) return 1;
    port = p;
    loader = l;
    performance->add_port(port);
    performance->assign_pchannel_block(0, port, u32(group));
    performance->set_global_master_volume(0);
    if (tool) tool->release();
    // The new tool starts with a count of 1, which belongs to this performance until release() or
    // another attach drops it.
    tool = new MusicVolumeTool;
    ToolGraph* graph = nullptr;
    // A graph that cannot be created or filled is tolerated: the performance stays attached
    // without the tool, and the result is still 0.
    if (!failed(ToolGraph::create(&graph))) {
        if (!failed(graph->insert_tool(tool, nullptr, 0, 0))) performance->set_graph(graph);
        graph->release();
    }
    return 0;
}

// Leaves `playing` as it is, even after a successful stop; release() is what resets it.
i32 MusicPerformance::stop() {
    if (!playing) return 0;
    if (!performance) return 1;
    if (failed(performance->stop_all())) {
        host::debug_string("■セグメントの再生停止に失敗しました\n");
        return 4;
    }
    return 0;
}

void MusicPerformance::release() {
    stop();
    host::release_and_clear(tool);
    if (performance) {
        // stop() returns early when nothing is marked as playing, so the performance is stopped
        // again here before it is closed down. The music pointer is left alone because MusicSystem
        // releases it.
        performance->stop_all();
        performance->close_down();
        host::release_and_clear(performance);
    }
    playing = 0;
}

// ---- MusicSystem ---------------------------------------------------------------

MusicSystem::MusicSystem(host::WindowHandle w, host::SoundDevice* d) : window(w), device(d) {}

// The performances' own destructors run after this body and find their pointers already null.
MusicSystem::~MusicSystem() { release_all(); }

void MusicSystem::stop_all() {
    for (MusicPerformance& p : performances) p.stop();
}

void MusicSystem::release_all() {
    stop_all();
    for (MusicPerformance& p : performances) p.release();
    host::release_and_clear(port);
    host::release_and_clear(loader);
    host::release_and_clear(sink_buffer);
    host::release_and_clear(music);
}

// Starts from a full release, so it can be called again to rebuild everything. An early return
// leaves a partly built chain, which the next release_all takes down.
i32 MusicSystem::setup() {
    release_all();
    for (MusicPerformance& p : performances) {
        // The first pass hands in null and gets a new music object; the other two share it.
        Music* m = p.create(window, device, music);
        if (!m) return 1;
        music = m;
    }
    if (failed(Loader::create(&loader))) {
        host::debug_string("■DirectMusicLoader オブジェクトの作成に失敗\n");
        return 1;
    }
    char cwd[260];
    if (!getcwd(cwd, sizeof cwd)) {
        host::debug_string("■カレントディレクトリの取得に失敗\n");
        return 1;
    }
    loader->set_search_directory(cwd, false);

    Guid id;
    if (failed(music->get_default_port(&id))) {
        host::debug_string("■デフォルトポートの調査に失敗\n");
        return 1;
    }
    PortParams params;
    params.size = 36;
    // The valid mask names the one field that is filled in. Three groups give each performance a
    // group of 16 channels.
    params.valid = DMUS_PORTPARAMS_CHANNELGROUPS;
    params.channel_groups = 3;
    if (failed(music->create_port(id, params, &port))) {
        host::debug_string("■デフォルトポートの作成に失敗\n");
        return 1;
    }
    PortCaps caps;
    caps.size = 308;
    if (failed(port->get_caps(&caps))) {
        host::debug_string("■ポートの能力を取得に失敗\n");
        // Nulling the port here is what sends set-up into the search for another one below.
        host::release_and_clear(port);
    } else if (caps.port_class != DMUS_PC_OUTPUTCLASS || !(caps.flags & DMUS_PC_DLS) || caps.max_channel_groups < 3) {
        host::debug_string("■ポートの能力が不足している\n");
        host::release_and_clear(port);
    }
    if (caps.effects & DMUS_EFFECT_REVERB) {
        host::debug_string("■リバーブサポート\n");
        has_reverb = 1;
    }
    if (caps.effects & DMUS_EFFECT_CHORUS) {
        host::debug_string("■コーラスサポート\n");
        has_chorus = 1;
    }

    if (!port) {
        // Takes the first output port with DLS. Any result but S_OK, such as the end of the list,
        // makes set-up fail.
        for (u32 i = 0;; ++i) {
            PortCaps c;
            const i32 r = music->enum_port(i, &c);
            if (r != S_OK) return 1;  // no DLS output port
            if (c.port_class != DMUS_PC_OUTPUTCLASS || !(c.flags & DMUS_PC_DLS)) continue;
            if (failed(music->create_port(c.id, params, &port))) return 1;
            break;
        }
    }

    host::WaveFormat fmt;
    u32 fmt_size = 0, buffer_bytes = 0;
    // The first call, without a format, asks for the sizes; the second fills the format using
    // them.
    port->get_format(nullptr, &fmt_size, &buffer_bytes);
    port->get_format(&fmt, &fmt_size, &buffer_bytes);
    host::release_and_clear(sink_buffer);
    host::BufferDesc d;
    d.size = 36;
    d.flags = kSinkBufferFlags;
    d.buffer_bytes = buffer_bytes;
    d.format = &fmt;
    if (!device || failed(device->create_buffer(d, &sink_buffer))) return 1;

    // Performances 0 to 2 get channel groups 1 to 3, and the port is activated once all are
    // attached.
    for (i32 i = 0; i < 3; ++i)
        if (performances[i].attach(port, loader, i + 1) != 0) return 1;
    port->activate(true);
    return 0;
}
