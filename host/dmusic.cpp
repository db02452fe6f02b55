/*
 * Keeps reference counts and records calls in place of making music. A Performance shares a Music
 * object, holds ports and a tool graph by reference and gives them all back in close_down, which
 * its destructor also runs. Messages carry references to their tool and graph: stamp_pmsg moves
 * the tool reference along the graph, and free_pmsg or send_pmsg ends the message. The test
 * controls are process-wide state under one lock; they choose the ports offered and make chosen
 * calls fail.
 */
#include "host/dmusic.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace host::dm {
namespace {

// Guards the port list, the default index and the pending failures. It is not recursive, so
// ports() and fails() must not be called while holding it.
std::mutex g_lock;
std::vector<PortInfo> g_ports;
u32 g_default_port = 0;
// Tells a list set to empty, meaning no ports at all, from one never set, which gives the built-in
// port.
bool g_ports_set = false;
std::set<Call> g_failures;
std::atomic<int> g_live{0};

PortInfo default_port_info() {
    PortInfo p;
    p.caps.id = Guid{100};
    p.caps.port_class = DMUS_PC_OUTPUTCLASS;
    p.caps.flags = DMUS_PC_DLS;
    p.caps.max_channel_groups = 1000;
    p.caps.effects = DMUS_EFFECT_REVERB;
    return p;
}

// Returns a copy, so callers can walk the list without the lock.
std::vector<PortInfo> ports() {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_ports_set) return {default_port_info()};
    return g_ports;
}

// Asking uses the failure up: after one fail_next the next such call fails and the one after it
// succeeds. Being a set, it holds a call once however often it was requested.
bool fails(Call c) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_failures.erase(c) > 0;
}

// The static creators: a new object with the caller's reference, unless the
// test controls make this call fail.
template <class T>
i32 create_object(T** out, Call call) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The caller's pointer is already null here, so a refused call leaves no stale object behind.
    if (fails(call)) return E_FAIL;
    *out = new T;
    return S_OK;
}

}  // namespace

Object::Object() { ++g_live; }
Object::~Object() { --g_live; }

u32 Object::add_ref() { return refs_.fetch_add(1) + 1; }

// The new count is kept in a local because the object may be gone by the time it is returned.
u32 Object::release() {
    u32 left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// ---- Ports -------------------------------------------------------------------

Port::Port(const PortCaps& caps, u32 groups, const WaveFormat& format, u32 buffer_bytes)
    : caps_(caps), groups_(groups), format_(format), buffer_bytes_(buffer_bytes) {}

i32 Port::get_caps(PortCaps* caps) {
    if (!caps) return E_POINTER;
    if (fails(Call::port_caps)) return E_FAIL;
    *caps = caps_;
    return S_OK;
}

// Each pointer may be null and is then skipped. The size is only written, not read as the room
// available.
i32 Port::get_format(WaveFormat* format, u32* format_size, u32* buffer_bytes) {
    if (format_size) *format_size = 18;
    if (buffer_bytes) *buffer_bytes = buffer_bytes_;
    if (format) *format = format_;
    return S_OK;
}

i32 Port::activate(bool) { return S_OK; }

// ---- Music object ----------------------------------------------------------------

i32 Music::get_default_port(Guid* id) {
    if (!id) return E_POINTER;
    if (fails(Call::default_port)) return E_FAIL;
    std::vector<PortInfo> p = ports();
    u32 d;
    {
        // Taken only after ports() has returned, since that locks too.
        std::lock_guard<std::mutex> g(g_lock);
        d = g_default_port;
    }
    // set_ports does not check the index, so one past the end, or an empty list, fails here.
    if (d >= p.size()) return E_FAIL;
    *id = p[d].caps.id;
    return S_OK;
}

i32 Music::create_port(const Guid& id, const PortParams& params, Port** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (fails(Call::create_port)) return E_FAIL;
    for (const PortInfo& p : ports()) {
        if (!(p.caps.id == id)) continue;
        // Without the valid flag the requested count is ignored and one group is given. With it,
        // 2000 groups on a port allowing 1000 become 1000; a port whose limit is 0 is treated as
        // allowing 1.
        u32 groups = (params.valid & DMUS_PORTPARAMS_CHANNELGROUPS) ? params.channel_groups : 1;
        groups = std::min(groups, std::max<u32>(p.caps.max_channel_groups, 1));
        *out = new Port(p.caps, groups, p.format, p.buffer_bytes);
        return S_OK;
    }
    return E_FAIL;
}

i32 Music::enum_port(u32 index, PortCaps* caps) {
    if (!caps) return E_POINTER;
    std::vector<PortInfo> p = ports();
    if (index >= p.size()) return S_FALSE;
    *caps = p[index].caps;
    return S_OK;
}

// ---- Loader and tool graph ---------------------------------------------------------

i32 Loader::create(Loader** out) { return create_object(out, Call::create_loader); }

i32 Loader::set_search_directory(const std::string& path, bool) {
    dir_ = path;
    return S_OK;
}

i32 ToolGraph::create(ToolGraph** out) { return create_object(out, Call::create_graph); }

ToolGraph::~ToolGraph() {
    for (Tool* t : tools_) t->release();
}

// The graph holds its own reference to the tool until the graph is destroyed. Tools are kept in
// the order of insertion, whatever index is passed.
i32 ToolGraph::insert_tool(Tool* tool, const u32*, u32, i32) {
    if (!tool) return E_POINTER;
    tool->add_ref();
    tools_.push_back(tool);
    tool->init(this);
    return S_OK;
}

// With tools A and B, a message without a tool goes to A, then to B, then to none. A tool that is
// not in this graph also leads to none. The message's reference to the old tool is released and
// one to the new tool is taken, so m->tool must own a reference on entry.
i32 ToolGraph::stamp_pmsg(PMsg* m) {
    if (!m) return E_POINTER;
    auto it = std::find(tools_.begin(), tools_.end(), m->tool);
    Tool* next = nullptr;
    if (!m->tool)
        next = tools_.empty() ? nullptr : tools_.front();
    else if (it != tools_.end() && it + 1 != tools_.end())
        next = *(it + 1);
    if (m->tool) m->tool->release();
    m->tool = next;
    if (next) next->add_ref();
    return S_OK;
}

// ---- Performance ------------------------------------------------------------------

i32 Performance::create(Performance** out) { return create_object(out, Call::create_performance); }

Performance::~Performance() {
    close_down();
}

i32 Performance::init(Music** music, SoundDevice*, WindowHandle) {
    if (fails(Call::init_performance)) return E_FAIL;
    if (music) {
        if (!*music) *music = new Music;  // created with the caller's reference
        music_ = *music;
        // The performance's own reference, given back in close_down; a Music made here therefore
        // stands at two.
        music_->add_ref();
    }
    rec_.initialised = true;
    return S_OK;
}

i32 Performance::add_port(Port* port) {
    if (!port) return E_POINTER;
    port->add_ref();
    ports_.push_back(port);
    return S_OK;
}

// Groups count from 1: a port with 2 groups accepts 1 and 2 and refuses 0 and 3.
i32 Performance::assign_pchannel_block(u32, Port* port, u32 group) {
    if (!port || group < 1 || group > port->channel_groups()) return E_FAIL;
    rec_.assigned_groups.push_back(group);
    return S_OK;
}

i32 Performance::set_global_master_volume(i32 volume) {
    rec_.master_volume = volume;
    return S_OK;
}

i32 Performance::set_graph(ToolGraph* graph) {
    // The new graph is referenced before the old one is released, so setting the same graph again
    // cannot destroy it.
    if (graph) graph->add_ref();
    if (graph_) graph_->release();
    graph_ = graph;
    rec_.has_graph = graph != nullptr;
    return S_OK;
}

i32 Performance::stop_all() {
    ++rec_.stops;
    return S_OK;
}

i32 Performance::close_down() {
    // Makes a second call harmless, such as the destructor's after an explicit close, so no
    // reference is released twice.
    if (rec_.closed) return S_OK;
    rec_.closed = true;
    set_graph(nullptr);
    for (Port* p : ports_) p->release();
    ports_.clear();
    if (music_) music_->release();
    music_ = nullptr;
    return S_OK;
}

i32 Performance::alloc_pmsg(u32 size, PMsg** out) {
    if (!out || size < sizeof(PMsg)) return E_FAIL;
    *out = new PMsg;
    return S_OK;
}

// Gives back the references the message holds to its tool and graph, then deletes it; the pointer
// is invalid afterwards.
i32 Performance::free_pmsg(PMsg* m) {
    if (!m) return E_POINTER;
    if (m->tool) m->tool->release();
    if (m->graph) m->graph->release();
    delete m;
    ++rec_.freed;
    return S_OK;
}

i32 Performance::send_pmsg(PMsg* m) {
    if (!m) return E_POINTER;
    // The recorded copy drops its tool and graph because free_pmsg releases the references behind
    // them, and the copy owns none.
    rec_.sent.push_back(*m);
    rec_.sent.back().tool = nullptr;
    rec_.sent.back().graph = nullptr;
    // Nothing plays: the message ends here.
    --rec_.freed;
    return free_pmsg(m);
}

// ---- Test controls ------------------------------------------------------------------

void set_ports(const std::vector<PortInfo>& p, u32 default_index) {
    std::lock_guard<std::mutex> g(g_lock);
    g_ports = p;
    g_ports_set = true;
    g_default_port = default_index;
}

void fail_next(Call call) {
    std::lock_guard<std::mutex> g(g_lock);
    g_failures.insert(call);
}

// Live objects are untouched, and so is their count.
void reset_test_controls() {
    std::lock_guard<std::mutex> g(g_lock);
    g_ports.clear();
    g_ports_set = false;
    g_default_port = 0;
    g_failures.clear();
}

int live_objects() { return g_live.load(); }

}  // namespace host::dm
