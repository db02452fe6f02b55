// CD audio and mixer volume: our stand-in for the "cdaudio" device of the
// multimedia API and for the mixers' CD volume controls.
//
// By default there is no drive (opening the device fails, which a run with a
// window tells once on standard error) and no mixer, so the platform's CD
// thread never starts and the music start-up never waits for a CD status. Tests install a scripted drive whose tracks have lengths
// on the host clock (a FakeClock moves them) and scripted mixers whose
// controls remember the values set on them.
//
// Every call returns 0 on success and a non-zero error otherwise.
#pragma once
#include <vector>
#include "host/types.h"

namespace host {

// Device modes.
inline constexpr u32 MCI_MODE_NOT_READY = 524;
inline constexpr u32 MCI_MODE_STOP = 525;
inline constexpr u32 MCI_MODE_PLAY = 526;
inline constexpr u32 MCI_MODE_PAUSE = 529;
inline constexpr u32 kCdError = 1;

// A position or length in minutes, seconds and frames (75 per second).
struct CdTime {
    u8 minutes = 0;
    u8 seconds = 0;
    u8 frames = 0;
};

// Opens the shareable "cdaudio" device.
u32 cd_device_open(u16* device_id);
u32 cd_device_close(u16 device_id);
u32 cd_device_media_present(u16 device_id, bool* present);
// Sets the tracks-minutes-seconds-frames time format.
u32 cd_device_set_tmsf(u16 device_id);
u32 cd_device_track_length(u16 device_id, u32 track, CdTime* length);
// Plays from the start of `track` to position `to` inside it, without
// waiting.
u32 cd_device_play(u16 device_id, u32 track, const CdTime& to);
// Plays on from the current (paused) position to the same end.
u32 cd_device_resume(u16 device_id);
u32 cd_device_stop(u16 device_id);
u32 cd_device_pause(u16 device_id);
u32 cd_device_mode(u16 device_id, u32* mode);

// ---- Scripted drive (tests) ---------------------------------------------------

struct CdDriveScript {
    bool disc = true;
    std::vector<CdTime> tracks;  // track 1 first
    bool fail_time_format = false;
};
void cd_drive_insert(const CdDriveScript& drive);
// Back to no drive.
void cd_drive_remove();
// Tracks the device was asked to play (resumes not counted), in order.
std::vector<u32> cd_drive_plays();
// Device opens currently outstanding.
int cd_drive_open_count();

// ---- Mixers -------------------------------------------------------------------

inline constexpr u32 MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr u32 MIXERLINE_LINEF_SOURCE = 0x80000000u;
inline constexpr u32 MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001u;

struct MixerLineInfo {
    u32 component_type = 0;
    u32 flags = 0;
    u32 control_count = 0;
    u32 line_id = 0;
};

u32 mixer_count();
u32 mixer_open(u32 index, u32* handle);
u32 mixer_close(u32 handle);
u32 mixer_destination_count(u32 handle, u32* count);
u32 mixer_source_count(u32 handle, u32 destination, u32* count);
u32 mixer_source_line(u32 handle, u32 destination, u32 source, MixerLineInfo* line);
// The first control of `type` on the line.
u32 mixer_line_control(u32 handle, u32 line_id, u32 type, u32* control_id);
u32 mixer_get_value(u32 handle, u32 control_id, u32* value);
u32 mixer_set_value(u32 handle, u32 control_id, u32 value);

struct MixerControlScript {
    u32 type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    u32 value = 0;
    bool fail_read = false;
};
struct MixerLineScript {
    u32 component_type = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    bool source = true;
    std::vector<MixerControlScript> controls;
};
struct MixerScript {
    std::vector<std::vector<MixerLineScript>> destinations;  // the source lines of each destination
    bool fail_open = false;
};
void mixer_install(const std::vector<MixerScript>& mixers);
// A control's current value, by mixer, destination, source and control.
u32 mixer_value(u32 mixer, u32 destination, u32 source, u32 control);

}  // namespace host
