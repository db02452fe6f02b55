// Inert music-synthesis objects: our stand-in for the DirectMusic object,
// performances, the loader, output ports and tool graphs. Nothing is ever
// played through them: they exist so that the platform's set-up and release
// run as written. Performances remember what was set on them and which
// messages were sent, for tests.
//
// Objects are reference counted (created with one reference). The tool
// interface is implemented by the platform; its operations keep their slot
// order.
#pragma once
#include <atomic>
#include <string>
#include <vector>
#include "host/sound.h"
#include "host/types.h"
#include "host/window.h"

namespace host::dm {

inline constexpr i32 S_OK = 0;
inline constexpr i32 S_FALSE = 1;
inline constexpr i32 E_FAIL = i32(0x80004005u);
inline constexpr i32 E_NOINTERFACE = i32(0x80004002u);
inline constexpr i32 E_NOTIMPL = i32(0x80004001u);
inline constexpr i32 E_POINTER = i32(0x80004003u);
// Success codes a tool returns from process_pmsg.
inline constexpr i32 DMUS_S_REQUEUE = 0x08781200;  // pass the message on unchanged
inline constexpr i32 DMUS_S_FREE = 0x08781201;     // free the message
inline bool failed(i32 r) { return r < 0; }

// Interface identifiers, compared by value.
struct Guid {
    u32 value = 0;
    bool operator==(const Guid&) const = default;
};
inline constexpr Guid IID_Unknown{1};
inline constexpr Guid IID_Tool{2};

// Message types and delivery.
inline constexpr u32 DMUS_PMSGT_MIDI = 0;
inline constexpr u32 DMUS_PMSGT_PATCH = 7;
inline constexpr u32 DMUS_PMSGF_TOOL_IMMEDIATE = 4;

// Port classes, capability and effect flags, parameter validity.
inline constexpr u32 DMUS_PC_OUTPUTCLASS = 1;
inline constexpr u32 DMUS_PC_DLS = 0x1;
inline constexpr u32 DMUS_EFFECT_REVERB = 0x1;
inline constexpr u32 DMUS_EFFECT_CHORUS = 0x2;
inline constexpr u32 DMUS_PORTPARAMS_CHANNELGROUPS = 0x2;

class Tool;
class ToolGraph;
class Performance;

// A performance message. The platform copies messages whole.
struct PMsg {
    u32 size = sizeof(PMsg);
    i64 time = 0;
    u32 flags = 0;
    u32 pchannel = 0;
    u32 type = 0;
    Tool* tool = nullptr;
    ToolGraph* graph = nullptr;
    void* user_object = nullptr;
    // MIDI message: status and two data bytes.
    u8 status = 0;
    u8 byte1 = 0;
    u8 byte2 = 0;
    // Patch message.
    u8 instrument = 0;
    u8 bank_msb = 0;
    u8 bank_lsb = 0;
};

class Object {
public:
    u32 add_ref();
    u32 release();

protected:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    std::atomic<u32> refs_{1};
};

// The tool interface, in slot order.
class Tool {
public:
    virtual i32 query_interface(const Guid& iid, void** out) = 0;
    virtual u32 add_ref() = 0;
    virtual u32 release() = 0;
    virtual i32 init(ToolGraph* graph) = 0;
    virtual i32 get_msg_delivery_type(u32* type) = 0;
    virtual i32 get_media_type_array_size(u32* size) = 0;
    virtual i32 get_media_types(u32** types, u32 count) = 0;
    virtual i32 process_pmsg(Performance* performance, PMsg* message) = 0;
    virtual i32 flush(Performance* performance, PMsg* message, i64 time) = 0;

protected:
    virtual ~Tool() = default;
};

struct PortCaps {
    u32 size = 308;
    Guid id;
    u32 port_class = 0;
    u32 flags = 0;
    u32 max_channel_groups = 0;
    u32 effects = 0;
};

struct PortParams {
    u32 size = 36;
    u32 valid = 0;
    u32 channel_groups = 0;
};

class Port : public Object {
public:
    i32 get_caps(PortCaps* caps);
    // Wave format and the size of the buffer the port renders into.
    i32 get_format(WaveFormat* format, u32* format_size, u32* buffer_bytes);
    i32 activate(bool on);
    Guid id() const { return caps_.id; }
    u32 channel_groups() const { return groups_; }

    Port(const PortCaps& caps, u32 groups, const WaveFormat& format, u32 buffer_bytes);

private:
    PortCaps caps_;
    u32 groups_;
    WaveFormat format_;
    u32 buffer_bytes_;
};

class Music : public Object {
public:
    i32 get_default_port(Guid* id);
    i32 create_port(const Guid& id, const PortParams& params, Port** out);
    // S_FALSE past the last port.
    i32 enum_port(u32 index, PortCaps* caps);
};

class Loader : public Object {
public:
    static i32 create(Loader** out);
    i32 set_search_directory(const std::string& path, bool clear_cache);
    const std::string& search_directory() const { return dir_; }

private:
    std::string dir_;
};

class ToolGraph : public Object {
public:
    static i32 create(ToolGraph** out);
    i32 insert_tool(Tool* tool, const u32* channels, u32 channel_count, i32 index);
    // Points the message at the next tool of the graph (none after the last).
    i32 stamp_pmsg(PMsg* message);
    ~ToolGraph() override;

private:
    std::vector<Tool*> tools_;
};

class Performance : public Object {
public:
    static i32 create(Performance** out);
    // With *music null, a new Music object is created and returned through
    // it; otherwise the given one is shared.
    i32 init(Music** music, SoundDevice* device, WindowHandle window);
    i32 add_port(Port* port);
    i32 assign_pchannel_block(u32 block, Port* port, u32 group);
    i32 set_global_master_volume(i32 volume);
    i32 set_graph(ToolGraph* graph);
    i32 stop_all();
    i32 close_down();
    i32 alloc_pmsg(u32 size, PMsg** out);
    i32 free_pmsg(PMsg* message);
    i32 send_pmsg(PMsg* message);
    ~Performance() override;

    // What was done to this performance, for tests.
    struct Record {
        bool initialised = false;
        std::vector<u32> assigned_groups;
        i32 master_volume = -1;
        bool has_graph = false;
        int stops = 0;
        bool closed = false;
        std::vector<PMsg> sent;
        int freed = 0;
    };
    const Record& record() const { return rec_; }
    ToolGraph* graph() const { return graph_; }

private:
    Record rec_;
    Music* music_ = nullptr;
    std::vector<Port*> ports_;
    ToolGraph* graph_ = nullptr;
};

// ---- Test controls ----------------------------------------------------------

struct PortInfo {
    PortCaps caps;
    WaveFormat format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    u32 buffer_bytes = 8820;
};
// The ports the system offers and which one is the default. By default one
// output port with DLS, 1,000 channel groups and reverb, which is the default.
void set_ports(const std::vector<PortInfo>& ports, u32 default_index);
enum class Call { create_performance, init_performance, create_loader, default_port, create_port, port_caps, create_graph };
void fail_next(Call call);
void reset_test_controls();
// Objects currently alive (performances, music objects, ports, loaders,
// graphs).
int live_objects();

}  // namespace host::dm
