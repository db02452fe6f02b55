// The sound device: our stand-in for the DirectSound device, its primary and
// secondary buffers, position notifications and 3D objects.
//
// One device mixes its playing secondary buffers into the output format that
// the primary buffer's set_format chose (22,050 Hz stereo until then). The
// output is always signed 16-bit. The real backend opens an SDL audio device
// that pulls the mix; headless (run_options().headless) no audio device is
// ever opened, and tests pull the mix themselves with sound_render.
//
// Buffers hold PCM only (8-bit unsigned or 16-bit signed, one or two
// channels, 100 to 200,000 frames a second, resampled linearly to the
// output's rate). Every buffer
// operation runs under the device's lock, so a lock/unlock pair is applied
// atomically with respect to the mixing thread: lock hands out a private copy
// of the region and unlock writes it back.
//
// Notifications: a position fires its event when the play cursor moves past
// it (every position passed fires, whatever the step), and the stop position
// fires when a playing buffer stops (stop, or a non-looping buffer reaching
// its end, which also returns its position to 0).
//
// Results are HRESULT-style codes: DS_OK (0) or a negative error. Only the
// value of DSERR_BUFFERLOST is fixed by the platform code that tests it.
#pragma once
#include <atomic>
#include <vector>
#include "host/thread.h"
#include "host/types.h"
#include "host/window.h"

namespace host {

inline constexpr i32 DS_OK = 0;
inline constexpr i32 DSERR_BUFFERLOST = i32(0x88780096u);
inline constexpr i32 DSERR_ALLOCATED = i32(0x8878000Au);
inline constexpr i32 DSERR_CONTROLUNAVAIL = i32(0x8878001Eu);
inline constexpr i32 DSERR_INVALIDPARAM = i32(0x80070057u);
inline constexpr i32 DSERR_INVALIDCALL = i32(0x88780032u);
inline constexpr i32 DSERR_GENERIC = i32(0x80004005u);
inline constexpr i32 DSERR_BADFORMAT = i32(0x88780064u);
inline constexpr i32 DSERR_UNSUPPORTED = i32(0x80004001u);
inline constexpr i32 DSERR_NODRIVER = i32(0x88780078u);
inline constexpr i32 DSERR_OUTOFMEMORY = i32(0x8007000Eu);
inline constexpr i32 DSERR_UNINITIALIZED = i32(0x887800AAu);
inline constexpr i32 DSERR_NOAGGREGATION = i32(0x80040110u);
inline bool ds_failed(i32 r) { return r < 0; }

// Buffer description flags.
inline constexpr u32 DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr u32 DSBCAPS_STATIC = 0x00000002;
inline constexpr u32 DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr u32 DSBCAPS_CTRL3D = 0x00000010;
inline constexpr u32 DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr u32 DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr u32 DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr u32 DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr u32 DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr u32 DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
inline constexpr u32 DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;

// Status bits, play and lock flags, notification offset of the stop.
inline constexpr u32 DSBSTATUS_PLAYING = 0x1;
inline constexpr u32 DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr u32 DSBSTATUS_LOOPING = 0x4;
inline constexpr u32 DSBPLAY_LOOPING = 0x1;
inline constexpr u32 DSBLOCK_ENTIREBUFFER = 0x2;
inline constexpr u32 DSBPN_OFFSETSTOP = 0xFFFFFFFFu;

// Device capability flags, cooperative level, speaker configurations.
inline constexpr u32 DSCAPS_PRIMARYMONO = 0x1;
inline constexpr u32 DSCAPS_PRIMARYSTEREO = 0x2;
inline constexpr u32 DSCAPS_PRIMARY8BIT = 0x4;
inline constexpr u32 DSCAPS_PRIMARY16BIT = 0x8;
inline constexpr u32 DSSCL_EXCLUSIVE = 3;
inline constexpr u32 DSSPEAKER_MONO = 2;
inline constexpr u32 DSSPEAKER_STEREO = 4;

inline constexpr i32 DSBVOLUME_MIN = -10000;
inline constexpr i32 DSBVOLUME_MAX = 0;

inline constexpr u16 WAVE_FORMAT_PCM = 1;
inline constexpr u16 WAVE_FORMAT_IMA_ADPCM = 0x11;

// What a buffer takes: PCM of 1 to kMaxBufferChannels channels, 8 or 16 bits,
// kMinBufferRate to kMaxBufferRate frames a second, the block alignment
// one frame. Any other format is refused (DSERR_BADFORMAT, or
// DSERR_INVALIDPARAM for PCM).
inline constexpr u32 kMinBufferRate = 100;
inline constexpr u32 kMaxBufferRate = 200000;
inline constexpr u16 kMaxBufferChannels = 2;

// The wave format record (WAVEFORMATEX) as plain fields.
struct WaveFormat {
    u16 format_tag = 0;
    u16 channels = 0;
    u32 samples_per_sec = 0;
    u32 avg_bytes_per_sec = 0;
    u16 block_align = 0;
    u16 bits_per_sample = 0;
    u16 extra_size = 0;
};

struct BufferDesc {
    u32 size = 36;  // description size, as the platform fills it
    u32 flags = 0;
    u32 buffer_bytes = 0;
    const WaveFormat* format = nullptr;
};

struct SoundDeviceCaps {
    u32 flags = 0;
};

struct NotifyPosition {
    u32 offset;  // byte offset, or DSBPN_OFFSETSTOP
    Event* event;
};

// Reference-counted device objects: created with one reference; release()
// destroys the object at zero.
class SoundObject {
public:
    u32 add_ref();
    u32 release();

protected:
    SoundObject() = default;
    virtual ~SoundObject() = default;
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

private:
    std::atomic<u32> refs_{1};
};

class SoundNotify;
class Sound3DBuffer;
class SoundListener;

class SoundBuffer : public SoundObject {
public:
    i32 get_status(u32* status);
    i32 play(u32 reserved, u32 priority, u32 flags);
    i32 stop();
    i32 get_current_position(u32* play, u32* write);
    i32 set_current_position(u32 position);
    i32 set_volume(i32 hundredths_db);
    i32 get_volume(i32* hundredths_db);
    // One region, or two when [offset, offset + bytes) wraps past the end.
    i32 lock(u32 offset, u32 bytes, void** p1, u32* n1, void** p2, u32* n2, u32 flags);
    i32 unlock(void* p1, u32 n1, void* p2, u32 n2);
    i32 restore();
    // Primary buffer only: sets the device's output format.
    i32 set_format(const WaveFormat* format);
    i32 get_format(WaveFormat* format);
    i32 query_notify(SoundNotify** out);
    i32 query_3d(Sound3DBuffer** out);
    i32 query_listener(SoundListener** out);

    // Tests: the buffer reports lost until restored.
    void test_mark_lost();
    // Tests: a copy of the whole buffer memory.
    std::vector<u8> test_contents();

    struct State;
    explicit SoundBuffer(State* s);
    ~SoundBuffer() override;

private:
    friend class SoundNotify;
    State* s_;
};

class SoundNotify : public SoundObject {
public:
    i32 set_notification_positions(u32 count, const NotifyPosition* positions);
    explicit SoundNotify(SoundBuffer* owner);
    ~SoundNotify() override;

private:
    SoundBuffer* owner_;
};

// 3D objects carry no behaviour: the game only keeps and releases them.
class Sound3DBuffer : public SoundObject {
public:
    explicit Sound3DBuffer(SoundBuffer* owner);
    ~Sound3DBuffer() override;

private:
    SoundBuffer* owner_;
};

class SoundListener : public SoundObject {
public:
    explicit SoundListener(SoundBuffer* owner);
    ~SoundListener() override;

private:
    SoundBuffer* owner_;
};

class SoundDevice : public SoundObject {
public:
    i32 set_cooperative_level(WindowHandle window, u32 level);
    i32 create_buffer(const BufferDesc& desc, SoundBuffer** out);
    i32 get_caps(SoundDeviceCaps* caps);
    i32 compact();
    i32 set_speaker_config(u32 config);
    i32 get_speaker_config(u32* config);

    struct Core;
    explicit SoundDevice(Core* c);
    ~SoundDevice() override;

private:
    Core* c_;
};

// Creates the device on the default audio output. Fails (DSERR_NODRIVER)
// when the real backend cannot open an audio device or a test made the
// device unavailable. The real backend's failure (here, or when a new format
// reopens the output) is told once on standard error in plain words: the
// game then goes on without sound.
i32 sound_device_create(SoundDevice** out);

// The output format of the newest device (rate and channels).
struct MixFormat {
    u32 rate = 0;
    u16 channels = 0;
};
MixFormat sound_mix_format();

// Tests and headless runs: mixes the next `frames` output frames of the
// newest device (frames × channels samples). After every notification that
// fires, it waits until the thread waiting on that event has gone back to
// waiting, so the output is what the buffer holds when it is played.
std::vector<i16> sound_render(u32 frames);

// ---- Test controls ----------------------------------------------------------

struct SoundDeviceTraits {
    bool available = true;
    bool primary_16bit = true;
    bool primary_stereo = true;
};
// Applies to devices created afterwards; reset_sound_test_controls restores
// the defaults and clears pending failures.
void sound_set_device_traits(const SoundDeviceTraits& traits);

enum class SoundCall { create_buffer, set_speaker_config, get_status, play, stop, lock, restore, get_position, set_position, set_volume };
// The next `times` calls of that kind (on any buffer or device) fail with
// `code`.
void sound_fail_next(SoundCall call, i32 code, int times = 1);
void reset_sound_test_controls();

// Tests: speaker configurations applied successfully, in order.
std::vector<u32> sound_speaker_log();

}  // namespace host
