/*
 * Draws a floor of crosses around the camera in four blocks and changes their brightness from
 * frame to frame according to a mode. wire_grid_init has to run first: it prepares the packets
 * once, and drawing then fills in only coordinates and colours before linking them into the
 * ordering table. Separate packets are kept for each of the two packet buffers. A requested mode
 * passes through a timer before it replaces the stored one, and the resulting mode steers the
 * brightness used by the next frame.
 */
#include "game/render/wire_grid_floor.h"

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"

WireGridFloor g_wire_grid;

namespace {

constexpr i16 kBaseColour[3] = {0x20, 0x40, 0x20};
constexpr u32 kAdditivePage = 32;
constexpr i16 kLevelLow = 16, kLevelHigh = 64;
constexpr u16 kSwitchDelay = 64;
constexpr u16 kFadingMode = 3;
constexpr i32 kNearest = 176, kFarthest = 10880;
constexpr i32 kScreenX = 288, kScreenYLow = -248, kScreenYHigh = 376;
constexpr i32 kRaise = 64;  // screen y moved up by this much
constexpr i32 kBlockOffset = 4096;

// The mode whose rule moves the level this frame, after the switch.
u16 update_mode(i16 requested) {
    WireGridFloor& g = g_wire_grid;
    // A negative request becomes a large value here, which wire_grid_draw handles as a fading
    // mode.
    const u16 want = u16(requested);
    auto rising = [&g, want]() -> u16 {
        // Starting from 0, the 64th call reaches the delay and stores the requested mode; until
        // then the old mode is returned. The timer stays at 64 and is run down by later calls.
        if (++g.switch_timer >= kSwitchDelay) {
            g.switch_pending = 0;
            g.mode = want;
        }
        return g.mode;
    };
    if (g.mode == want) {
        // A switch already under way keeps counting even when the request has gone back to the
        // stored mode.
        if (g.switch_pending == 1) return rising();
        if (g.switch_timer) --g.switch_timer;
        return want;
    }
    if (g.switch_pending == 0) {
        // While the timer from an earlier switch runs down, a different request is returned at
        // once but not stored.
        if (g.switch_timer) {
            --g.switch_timer;
            return want;
        }
        g.switch_pending = 1;
    }
    return rising();
}

}  // namespace

// Row m at x = 1024 x (0, 1, -1, 2, -2, 3, -3, 4)[m]; even rows at y = -3072,
// -1024, 1024, 3072, odd rows at -2048, 0, 2048, 4096; all at z = -2048.
const i32 g_wire_grid_points[kWireGridRows * kWireGridColumns][3] = {
    {0, -3072, -2048}, {0, -1024, -2048}, {0, 1024, -2048}, {0, 3072, -2048},
    {1024, -2048, -2048}, {1024, 0, -2048}, {1024, 2048, -2048}, {1024, 4096, -2048},
    {-1024, -2048, -2048}, {-1024, 0, -2048}, {-1024, 2048, -2048}, {-1024, 4096, -2048},
    {2048, -3072, -2048}, {2048, -1024, -2048}, {2048, 1024, -2048}, {2048, 3072, -2048},
    {-2048, -3072, -2048}, {-2048, -1024, -2048}, {-2048, 1024, -2048}, {-2048, 3072, -2048},
    {3072, -2048, -2048}, {3072, 0, -2048}, {3072, 2048, -2048}, {3072, 4096, -2048},
    {-3072, -2048, -2048}, {-3072, 0, -2048}, {-3072, 2048, -2048}, {-3072, 4096, -2048},
    {4096, -3072, -2048}, {4096, -1024, -2048}, {4096, 1024, -2048}, {4096, 3072, -2048},
};

const ShortVector g_wire_grid_lines[2][2] = {
    {{1024, 0, 0, 0}, {-1024, 0, 0, 0}},
    {{0, 1024, 0, 0}, {0, -1024, 0, 0}},
};

i32 wire_grid_init() {
    WireGridFloor& g = g_wire_grid;
    g.mode = 1;
    g.level = kLevelLow;
    g.step = 1;
    g.switch_pending = 0;
    g.switch_timer = 0;
    for (auto& row : g.crosses)
        for (auto& buffer : row)
            for (WireGridCross& cross : buffer) {
                for (PacketLF2& line : cross.lines) {
                    init_line_packet(&line);
                    set_packet_semi_transparent(&line, 1);
                }
                set_draw_mode_prim(cross.mode, kAdditivePage);
            }
    return 1;
}

void wire_grid_draw_block(u32 first_row, const i32 origin[3], i16 level) {
    const u32 buffer = g_packet_buffer_index & 1;
    u8 colour[3];
    // Level 64 gives the full base colour 32, 64, 32 and level 16 gives 8, 16, 8.
    for (int k = 0; k < 3; ++k) colour[k] = u8(kBaseColour[k] * level / 64);
    for (u32 r = 0; r < kWireGridRows; ++r) {
        for (u32 c = 0; c < kWireGridColumns; ++c) {
            const i32* p = g_wire_grid_points[kWireGridColumns * r + c];
            const LongVector at{origin[0] + p[0], origin[1] + p[1], origin[2] + p[2]};
            LongVector q;
            // Relies on the rotation set by wire_grid_draw. The loop changes only the translation
            // afterwards, so that rotation still holds for the next point.
            apply_current_matrix_long(&at, &q);
            if (q.z < kNearest || q.z > kFarthest) continue;
            // With the centre as translation, the line ends can be projected as small 16-bit
            // offsets from it.
            set_translation_vector(q);
            const ShortVector zero{0, 0, 0, 0};
            ScreenXY s;
            i32 cue;
            u32 flag;
            project_vertex(&zero, &s, &cue, &flag);
            if (s.x < -kScreenX || s.x > kScreenX || s.y - kRaise < kScreenYLow || s.y - kRaise > kScreenYHigh) continue;
            // SZ3 still holds the centre's depth here; projecting the line ends below overwrites
            // it. A depth of 2048 gives 512 - 256 = 256 and so entry 64, while depths that come
            // out at 0 or less use entry 1.
            i32 d = (i32(g_depth_queue.SZ3) >> 2) - 256;
            if (d <= 0) d = 4;
            if (d >= 16384) d = 16383;
            PacketTag* entry = g_current_ot + (d >> 2);
            WireGridCross& cross = g_wire_grid.crosses[first_row + r][buffer][c];
            for (u32 l = 0; l < 2; ++l) {
                PacketLF2& line = cross.lines[l];
                ScreenXY e0, e1;
                project_vertex(&g_wire_grid_lines[l][0], &e0, &cue, &flag);
                project_vertex(&g_wire_grid_lines[l][1], &e1, &cue, &flag);
                line.xy0 = ScreenXY{e0.x, i16(e0.y - kRaise)};
                line.xy1 = ScreenXY{e1.x, i16(e1.y - kRaise)};
                line.r = colour[0];
                line.g = colour[1];
                line.b = colour[2];
                ot_add_packet(entry, &line);
            }
            // Added after the lines because a packet added later to the same entry is drawn
            // earlier, so the draw mode takes effect before them.
            ot_add_packet(entry, cross.mode);
        }
    }
}

void wire_grid_draw(i16 mode) {
    WireGridFloor& g = g_wire_grid;
    const u16 effective = update_mode(mode);
    set_rotation(&g_world_eye_matrix);
    const i32* cam = g_camera_state.position_gu;
    const i32* t = g_world_eye_matrix.t;
    const i32 sx = wire_grid_snap(cam[0]), sy = wire_grid_snap(cam[1]);
    u32 block = 0;
    // The blocks lie 8192 apart, which is also the period of the point pattern in x and y, so the
    // lines continue across block edges.
    for (i32 j : {-kBlockOffset, kBlockOffset})
        for (i32 i : {-kBlockOffset, kBlockOffset}) {
            const i32 origin[3] = {sx + i + t[0], sy + j + t[1], cam[2] + t[2]};
            // Each block gets its own range of cross rows, starting at 0, 8, 16 and 24, so no
            // packet is linked twice in a frame.
            wire_grid_draw_block(kWireGridRows * block++, origin, g.level);
        }
    if (effective < kFadingMode) {
        g.level = i16(g.level + g.step);
        // From the initial 16 the level climbs by one a frame to 64, turns, and falls back to 16,
        // a cycle of 96 frames.
        if (g.level == kLevelLow || g.level == kLevelHigh) g.step = i16(-g.step);
    } else if (g.level > 0) {
        // The fade stops at 0, where the colour is black, though the crosses are still linked.
        --g.level;
    }
}
