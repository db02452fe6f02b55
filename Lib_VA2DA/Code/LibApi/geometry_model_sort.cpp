/*
 * Turns blocks of prebuilt polygon records into linked draw packets, one block per call. The
 * public entry points only bind a layout constant and a culling style, then hand over to one
 * shared loop, which projects each record into one of its two packets, tests it and links the
 * survivors. The projection and clip calls work through the global geometry registers, so a call
 * overwrites the screen and depth queues and the flag word left by earlier geometry work. A
 * dropped record is simply not linked, and its packet may already hold new coordinates.
 */
#include "Lib_VA2DA/Code/LibApi/geometry_model_sort.h"

#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "platform/display/frame_pacing.h"

namespace {

// Byte layout of one record kind. The loop trusts these numbers for its stride and its pointers,
// so they must match the packet structures exactly.
struct SortKind {
    u32 packet_size;
    u32 record_size;
    int corners;
    u32 xy[4];  // offsets of the xy fields inside a packet
};

constexpr SortKind kF3{20, 64, 3, {8, 12, 16, 0}};
constexpr SortKind kG3{28, 80, 3, {8, 16, 24, 0}};
// Same xy offsets as kG3, but packets of 32 bytes instead of 28, so the two are not
// interchangeable.
constexpr SortKind kFT3{32, 88, 3, {8, 16, 24, 0}};
constexpr SortKind kGT3{40, 104, 3, {8, 20, 32, 0}};
constexpr SortKind kF4{24, 80, 4, {8, 12, 16, 20}};
constexpr SortKind kG4{36, 104, 4, {8, 16, 24, 32}};
constexpr SortKind kFT4{40, 112, 4, {8, 16, 24, 32}};
constexpr SortKind kGT4{52, 136, 4, {8, 20, 32, 44}};

// Two packets, then the vertices.
constexpr bool layout_ok(const SortKind& k) {
    // For kGT4: 2 * 52 + 8 * 4 = 136.
    return 2 * k.packet_size + 8 * static_cast<u32>(k.corners) == k.record_size;
}
static_assert(layout_ok(kF3) && layout_ok(kG3) && layout_ok(kFT3) && layout_ok(kGT3));
static_assert(layout_ok(kF4) && layout_ok(kG4) && layout_ok(kFT4) && layout_ok(kGT4));

enum class Cull { Stored, Both, Reverse };

// The flag word gathers the bits of all the record's vertices, so one bad corner drops the whole
// polygon. Other bits, such as a clamped IR value, do not.
constexpr u32 kRejectFlags = GeoFlag::kNear | GeoFlag::kSx | GeoFlag::kSy;  // 0x26000

void sort_block(const SortKind& kind, Cull cull, bool frame_skip_test, void* block, PacketTag* ot, i32 shift,
                i32 buffer) {
    // Leaves before the block is read, so packets and table keep their earlier contents.
    if (frame_skip_test && g_frame_skip != 0) return;
    u8* rec = static_cast<u8*>(block);
    // A count of 0 makes the loop do nothing; the upper half of the count word is ignored.
    const u32 n = static_cast<u16>(rec[0] | rec[1] << 8);
    rec += 4;
    // x86 shift counts wrap at 32; a shift outside 0..14 cannot index the
    // table's 2^shift entries sensibly anyway.
    const u32 entry_shift = static_cast<u32>(14 - shift) & 31;
    for (u32 i = 0; i < n; ++i, rec += kind.record_size) {
        // Any non-zero buffer picks the second packet; for F3 that is rec + 20, with the shared
        // vertices at rec + 40.
        u8* packet = rec + (buffer != 0 ? kind.packet_size : 0);
        const ShortVector* v = reinterpret_cast<const ShortVector*>(rec + 2 * kind.packet_size);
        ScreenXY* xy[4];
        // For triangles xy[3] stays unset, so only the four-corner paths may read it.
        for (int k = 0; k < kind.corners; ++k) xy[k] = reinterpret_cast<ScreenXY*>(packet + kind.xy[k]);

        // Required by the projection calls; its value is not used here.
        i32 depth_cue = 0;
        u32 flag = 0;
        i32 d;
        const bool reverse = cull == Cull::Reverse;
        if (kind.corners == 3) {
            // Vertices and destinations are permuted together, so each corner still lands in its
            // own packet field. What changes is the last vertex, and with it the depth: vertex 1
            // in reverse, vertex 2 otherwise.
            d = reverse ? project_three(&v[0], &v[2], &v[1], xy[0], xy[2], xy[1], &depth_cue, &flag)
                        : project_three(&v[0], &v[1], &v[2], xy[0], xy[1], xy[2], &depth_cue, &flag);
        } else {
            d = reverse ? project_four(&v[0], &v[3], &v[2], &v[1], xy[0], xy[3], xy[2], xy[1], &depth_cue, &flag)
                        : project_four(&v[0], &v[1], &v[2], &v[3], xy[0], xy[1], xy[2], xy[3], &depth_cue, &flag);
        }
        if (flag & kRejectFlags) continue;

        if (cull == Cull::Stored) {
            // Corners (0,0), (10,0), (0,10) give 100 and stay; swapping the last two gives -100
            // and drops the record. Zero area is dropped too. A quad is judged by its first three
            // corners alone.
            if (normal_clip(xy[0]->x, xy[0]->y, xy[1]->x, xy[1]->y, xy[2]->x, xy[2]->y) <= 0) continue;
        } else if (reverse) {
            // Second and third corners in projection order, so the test sees the reversed winding.
            const ScreenXY* b = kind.corners == 3 ? xy[2] : xy[3];
            const ScreenXY* c = kind.corners == 3 ? xy[1] : xy[2];
            // A zero-area polygon survives in this style.
            if (normal_clip(xy[0]->x, xy[0]->y, b->x, b->y, c->x, c->y) < 0) continue;
        }
        // d is a 16-bit depth / 4, at most 16383. With shift 10 the entry shift is 4, so d = 100
        // goes to entry 6 and d = 16383 to entry 1023, the last one.
        ot_add_packet(&ot[static_cast<u32>(d) >> entry_shift], packet);
    }
}

}  // namespace

// clang-format off
void sort_model_f3(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kF3, Cull::Stored, true, b, ot, s, buf); }
// These parameter lists must match ModelSortFn, including the unused words; a different list would
// define an overload and leave the declared function undefined.
void sort_model_f3_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kF3, Cull::Both, true, b, ot, s, buf); }
void sort_model_f3_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kF3, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_g3(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kG3, Cull::Stored, true, b, ot, s, buf); }
void sort_model_g3_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kG3, Cull::Both, true, b, ot, s, buf); }
void sort_model_g3_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kG3, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_ft3(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kFT3, Cull::Stored, true, b, ot, s, buf); }
void sort_model_ft3_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kFT3, Cull::Both, true, b, ot, s, buf); }
void sort_model_ft3_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kFT3, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_gt3(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kGT3, Cull::Stored, true, b, ot, s, buf); }
void sort_model_gt3_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kGT3, Cull::Both, true, b, ot, s, buf); }
void sort_model_gt3_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kGT3, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_f4(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kF4, Cull::Stored, true, b, ot, s, buf); }
void sort_model_f4_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kF4, Cull::Both, true, b, ot, s, buf); }
void sort_model_f4_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kF4, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_g4(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kG4, Cull::Stored, true, b, ot, s, buf); }
void sort_model_g4_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kG4, Cull::Both, true, b, ot, s, buf); }
void sort_model_g4_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kG4, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_ft4(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kFT4, Cull::Stored, true, b, ot, s, buf); }
void sort_model_ft4_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kFT4, Cull::Both, true, b, ot, s, buf); }
void sort_model_ft4_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kFT4, Cull::Reverse, true, b, ot, s, buf); }
void sort_model_gt4(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kGT4, Cull::Stored, true, b, ot, s, buf); }
void sort_model_gt4_both(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kGT4, Cull::Both, true, b, ot, s, buf); }
void sort_model_gt4_reverse(void* b, PacketTag* ot, i32 s, i32 buf, u32, u32, u32, u32) { sort_block(kGT4, Cull::Reverse, true, b, ot, s, buf); }
// clang-format on

void sort_model_g3_unskipped(void* block, PacketTag* ot, i32 shift, i32 buffer) {
    // The false argument turns off the g_frame_skip test.
    sort_block(kG3, Cull::Both, false, block, ot, shift, buffer);
}

void sort_model_stub() {}
