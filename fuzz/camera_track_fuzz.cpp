// Camera tracks in any frame order: the input is a stage file's path track
// (its last frame, then keys of 40 bytes), wrapped in the stage content's
// layout and read by the stage's reader; a track it takes is evaluated at
// every frame from before its first key to past its last.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/play/motion/motion.h"
#include "game/stage/stage_content.h"
#include "host/le_bytes.h"

namespace {

namespace L = stage_content_layout;
constexpr i32 kStage = 1;
constexpr u32 kMostKeys = 64;
constexpr i32 kMostFrames = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 2) return 0;
    u32 keys = u32((size - 2) / kSplineKeyBytes);
    if (keys > kMostKeys) keys = kMostKeys;
    const u32 track_at = L::kHeaderBytes + L::kSectionBytes;
    const u32 track_bytes = L::kTrackHeaderBytes + keys * kSplineKeyBytes;
    std::vector<u8> file(track_at + track_bytes, 0);
    host::store_le32(file.data() + 0, L::kTag);
    host::store_le16(file.data() + 4, kStage);
    host::store_le16(file.data() + 6, 1);
    host::store_le16(file.data() + L::kHeaderBytes, L::kPathTrack);
    host::store_le32(file.data() + L::kHeaderBytes + 4, track_at);
    host::store_le32(file.data() + L::kHeaderBytes + 8, track_bytes);
    file[track_at] = data[0];
    file[track_at + 1] = data[1];
    host::store_le16(file.data() + track_at + 2, keys);
    std::copy(data + 2, data + 2 + keys * kSplineKeyBytes, file.begin() + track_at + L::kTrackHeaderBytes);

    fuzz::Area area;
    const StageContent& content = stage_content_read(kStage, file.data(), u32(file.size()));
    const SplineTrack& track = content.tracks[kTrackPath];
    if (track.key_count == 0) return 0;
    // Frames as the keys hold them (0 .. 65535); the evaluation takes the
    // frame counter's 16 bits.
    const i32 first = host::load_le16(track.keys.get() + kSplineKeyFrameAt);
    i32 last = host::load_le16(track.keys.get() + (track.key_count - 1) * kSplineKeyBytes + kSplineKeyFrameAt);
    if (last - first > kMostFrames) last = first + kMostFrames;
    i32 out[6];
    for (i32 frame = std::max(first - 2, -32768); frame <= std::min(last + 2, 32767); ++frame)
        keyframe_spline_eval(&track, i16(frame), out);
    return 0;
}
