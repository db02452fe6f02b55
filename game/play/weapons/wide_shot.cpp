/*
 * Fires volleys of paired bolts and steps, draws and frees them, together with the flashes at the
 * muzzle. wide_shot_try counts the timer down and calls wide_shot_fire, which takes one heap block
 * per table entry, fills it and gives it a state function. wide_shots_run then walks the heap, and
 * each state moves and draws its pair until it sets its own state to null; the block is freed on
 * the next run. The spent bits tell the states which bolts of a pair are gone. wide_shots_clear
 * has to run before the first volley, since it formats the heap and prepares the flash packets.
 */
#include "game/play/weapons/wide_shot.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"

namespace {

// The bolts' and the muzzle flashes' textures: 4-bit texels at page 29
// (x 832, y 256), drawn additively.
constexpr u16 kWeaponPage = 0x1D | 0x20;
constexpr u16 kWeaponClut = 0x48F3;

constexpr BoltTexture kBoltTextures[6] = {
    {kWeaponPage, kWeaponClut, 0, 0, 15, 47, {}},   {kWeaponPage, kWeaponClut, 16, 0, 31, 47, {}},
    {kWeaponPage, kWeaponClut, 32, 0, 47, 47, {}},  {kWeaponPage, kWeaponClut, 48, 0, 55, 23, {}},
    {kWeaponPage, kWeaponClut, 56, 0, 63, 23, {}},  {kWeaponPage, kWeaponClut, 64, 0, 71, 23, {}},
};
constexpr MuzzleAnimation kMuzzleCentre = {kWeaponPage, kWeaponClut, {{0, 48, 32, 16}, {32, 48, 32, 16}, {64, 48, 32, 16}, {96, 48, 32, 16}}};
constexpr MuzzleAnimation kMuzzleSide = {kWeaponPage, kWeaponClut, {{0, 64, 16, 16}, {16, 64, 16, 16}, {32, 64, 16, 16}, {48, 64, 16, 16}}};

constexpr u8 kStraight = 0, kAngled = 1;
constexpr u32 kStraightSize = sizeof(WideShot), kAngledSize = sizeof(AngledWideShot);
constexpr i32 kShotSpeed = 3072;
constexpr i32 kTopScreenY = -120;
constexpr u8 kShotRepeat = 3;
constexpr i32 kBoltEntryMin = 1, kBoltEntryMax = 4095;

i32 straight_state(void* shot, PlayerRecord* player);
i32 angled_state(void* shot, PlayerRecord* player);

void* shot_heap(PlayerRecord* p) { return p->ship0.shot_heap; }

// The spans of the two bolts at the current x offset.
void set_spans(WideShot& s) {
    // Both edges are right edges; a bolt covers edge - width to edge. With x 0, pair offset 768
    // and block 1 (offset 1024, width 2048), the right bolt covers -256..1792, the left
    // -1792..256, and the joint span is 3584 wide.
    const WideShotParams& b = *s.params;
    s.right_edge = s.x + s.x_offset + b.x_offset;
    s.left_edge = s.x - s.x_offset + b.x_offset;
    s.right_width = s.left_width = b.width;
    s.span_right = s.right_edge;
    s.span_width = 2 * s.x_offset + b.width;
}

// Returns null when all flash records are busy; the shot is then fired without a flash.
MuzzleFlash* muzzle_flash_take(PlayerRecord* p) {
    for (MuzzleFlash& m : p->ship0.muzzles)
        if (!m.animation) return &m;
    return nullptr;
}

// Animation frames lie side by side in the texture, one bolt width apart: with u 0..15, frame 2
// reads u 32..47.
void quad_texture(PacketFT4& q, const BoltTexture& t, u16 frame) {
    const u8 w = u8(t.u1 - t.u0 + 1);
    const u8 u0 = u8(t.u0 + frame * w), u1 = u8(t.u1 + frame * w);
    q.uv0 = {u0, t.v0};
    q.uv1 = {u1, t.v0};
    q.uv2 = {u0, t.v1};
    q.uv3 = {u1, t.v1};
}

// Projects a quad's four playfield corners (world units, z 0) into the
// packet and links it at their mean depth; false when a corner failed.
bool link_quad(PacketFT4& q, const i32 corners[4][2]) {
    ShortVector v[4];
    for (i32 i = 0; i < 4; ++i) v[i] = {i16(corners[i][0] >> 5), i16(corners[i][1] >> 5), 0, 0};
    // The projection uses whatever matrix the geometry registers hold, so the eye matrix is loaded
    // for each quad.
    load_eye_matrix();
    i32 cue = 0;
    u32 flag = 0;
    const i32 otz = project_four_average_depth(&v[0], &v[1], &v[2], &v[3], &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
    // Leaving before the link drops the quad for this frame; the shot itself goes on.
    if (flag & kProjectionFailMask) return false;
    ot_add_packet(&g_current_ot[std::clamp(otz >> 2, kBoltEntryMin, kBoltEntryMax)], &q);
    return true;
}

// A straight bolt: the rectangle of its span from front - length to front.
void draw_straight_bolt(WideShot& s, PacketFT4& q, i32 right, i32 width) {
    const i32 left = right - width, top = s.front_y, bottom = s.front_y - s.length;
    const i32 c[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    quad_texture(q, *s.params->texture, s.frame);
    link_quad(q, c);
}

// An angled bolt: its rectangle turned by the shot's angle about the
// middle of its front edge.
void draw_angled_bolt(AngledWideShot& a, PacketFT4& q, i32 right, i32 width) {
    const WideShot& s = a.shot;
    const i32 cx = right - width / 2, cy = s.front_y;
    i32 c[4][2];
    for (i32 i = 0; i < 4; ++i) {
        // The stored corners are in geometry units; times 32 brings them back to the world units
        // that link_quad expects.
        c[i][0] = cx + a.corners[i][0] * 32;
        c[i][1] = cy + a.corners[i][1] * 32;
    }
    quad_texture(q, *s.params->texture, s.frame);
    link_quad(q, c);
}

// A failed projection counts as not above the screen, so the shot then lives on until kWideShotTop
// ends it.
bool front_above_screen(const WideShot& s) {
    const i32 p[3] = {s.x, s.front_y, 0};
    ScreenPoint sp{};
    return project_point(&sp, 0, p, 0) == 0 && sp.y < kTopScreenY;
}

void advance_frame(WideShot& s) {
    if (g_frame_mod3 != 0) return;
    s.frame = u16(s.frame + 1);
    // The max makes a frame count of 0 behave like 1, which holds the bolt on frame 0.
    if (s.frame >= std::max<u16>(s.params->frames, 1)) s.frame = 0;
}

// The common step of both kinds: move, end, draw.
template <class DrawBolt>
i32 shot_step(WideShot& s, DrawBolt draw) {
    s.y += s.vy;
    // Masking leaves kBoltCentrePair out of the test, so that flag cannot keep a pair alive once
    // both its bolts are spent.
    if ((s.spent & (kBoltLeftSpent | kBoltRightSpent)) == (kBoltLeftSpent | kBoltRightSpent) || s.y > kWideShotTop) {
        s.state = nullptr;
        return 0;
    }
    s.front_y = s.y + s.params->front;
    advance_frame(s);
    PacketFT4* quads = s.quads[g_packet_buffer_index & 1];
    if (!(s.spent & kBoltRightSpent)) draw(quads[0], s.right_edge, s.right_width);
    if (!(s.spent & kBoltLeftSpent)) draw(quads[1], s.left_edge, s.left_width);
    // Comes after the drawing, so the pair is still shown in the frame that ends it. The 0
    // returned also ends the inner loop of wide_shots_run.
    if (front_above_screen(s)) s.state = nullptr;
    return 0;
}

i32 straight_state(void* shot, PlayerRecord*) {
    auto& s = *static_cast<WideShot*>(shot);
    return shot_step(s, [&](PacketFT4& q, i32 right, i32 width) { draw_straight_bolt(s, q, right, width); });
}

// x stays put and the growing x_offset carries the two bolts apart. The spans have to be renewed
// before shot_step, which draws from them; a straight pair keeps those set at launch.
i32 angled_state(void* shot, PlayerRecord*) {
    auto& a = *static_cast<AngledWideShot*>(shot);
    WideShot& s = a.shot;
    s.x_offset += s.vx;
    set_spans(s);
    return shot_step(s, [&](PacketFT4& q, i32 right, i32 width) { draw_angled_bolt(a, q, right, width); });
}

// Sets the packet fields that hold for the shot's whole life, so params must be in place already.
// Corners and texels are written on each draw.
void prepare_quads(WideShot& s) {
    for (auto& buffer : s.quads)
        for (PacketFT4& q : buffer) {
            init_textured_quad_packet(&q);
            q.r = q.g = q.b = 128;
            q.code |= kCodeSemiTransparent;
            q.tpage = s.params->texture->page;
            q.clut = s.params->texture->clut;
        }
}

// The angled bolt's corners about the middle of its front edge, turned by
// the shot's angle (geometry units).
void turn_corners(AngledWideShot& a) {
    const WideShotParams& b = *a.shot.params;
    const i32 c = fixed_cos(a.shot.angle), s = fixed_sin(a.shot.angle);
    const i32 hw = b.width / 2, len = b.length;
    const i32 local[4][2] = {{-hw, 0}, {hw, 0}, {-hw, -len}, {hw, -len}};
    for (i32 i = 0; i < 4; ++i) {
        // The first shift removes the 4096 scale of sine and cosine, the second turns world units
        // into geometry units so the result fits 16 bits. Done once, as the angle does not change
        // in flight.
        a.corners[i][0] = i16(((local[i][0] * c - local[i][1] * s) >> 12) >> 5);
        a.corners[i][1] = i16(((local[i][0] * s + local[i][1] * c) >> 12) >> 5);
    }
}

void muzzle_flash_draw(const PlayerRecord& p, MuzzleFlash& m) {
    const MuzzleAnimation& anim = *m.animation;
    // wide_shots_run lets frame reach 4 while there are four cells, so the min holds the flash on
    // the last one.
    const u8* cell = anim.cells[std::min<u32>(m.frame, 3)];
    PacketFT4& q = m.quads[g_packet_buffer_index & 1];
    q.uv0 = {cell[0], cell[1]};
    q.uv1 = {u8(cell[0] + cell[2] - 1), cell[1]};
    q.uv2 = {cell[0], u8(cell[1] + cell[3] - 1)};
    q.uv3 = {u8(cell[0] + cell[2] - 1), u8(cell[1] + cell[3] - 1)};
    // The cell's size in world units (a pixel is 256 of them on the plane),
    // turned by the shot's angle about the muzzle point.
    const i32 hw = cell[2] * 128 + m.x_offset, h = cell[3] * 256;
    // hw includes the pair's offset, so one quad stretches over both muzzles: a 32-texel cell with
    // offset 768 reaches 4864 to each side.
    const i32 local[4][2] = {{-hw, h}, {hw, h}, {-hw, 0}, {hw, 0}};
    const i32 ox = p.x, oy = p.y + m.y_offset;
    i32 c[4][2];
    for (i32 i = 0; i < 4; ++i) {
        // The stored angle has a quarter turn added, so a straight shot has cos 0 and sin 4096 and
        // its corners pass through unturned. The flash follows the ship's present position, not
        // the launch point.
        c[i][0] = ox + ((local[i][0] * m.sin + local[i][1] * m.cos) >> 12);
        c[i][1] = oy + ((-local[i][0] * m.cos + local[i][1] * m.sin) >> 12);
    }
    link_quad(q, c);
}

}  // namespace

// In each block the x offset is half the width and the front half the length, which centres a bolt
// on its pair offset and on y. Keep these ratios when changing a size.
const WideShotParams g_wide_shot_params[6] = {
    {&kBoltTextures[0], &kMuzzleCentre, 4, 44, 1536, 1024, 2048, 3072, 6144, 0},
    {&kBoltTextures[1], &kMuzzleCentre, 4, 33, 1024, 1280, 2560, 3584, 7168, 0},
    {&kBoltTextures[2], &kMuzzleCentre, 4, 22, 1024, 1536, 3072, 3584, 7168, 0},
    {&kBoltTextures[3], &kMuzzleSide, 1, 22, 0, 1024, 2048, 1024, 2048, 0},
    {&kBoltTextures[4], &kMuzzleSide, 1, 11, 0, 1280, 2560, 1280, 2560, 0},
    {&kBoltTextures[5], &kMuzzleSide, 1, 11, 0, 1536, 3072, 1536, 3072, 0},
};

namespace {

constexpr const WideShotParams* block(i32 n) { return &g_wide_shot_params[n - 1]; }
// A negative angle wraps to 16 bits: -32 becomes 65504, the same direction, as 65536 is a whole
// number of turns.
constexpr u16 angled(i32 a) { return u16(a); }

}  // namespace

const WideShotLevel g_wide_shot_levels[7] = {
    {2, {{kStraight, 0, block(1), 768, 1792}, {kStraight, 1, block(4), 2048, 1024}}},
    {3,
     {{kStraight, 0, block(2), 768, 1792},
      {kStraight, 1, block(4), 2048, 1024},
      {kAngled, angled(-32), block(4), 2048, 1024}}},
    {4,
     {{kStraight, 0, block(2), 768, 1792},
      {kStraight, 1, block(5), 2048, 1024},
      {kAngled, angled(-32), block(4), 2048, 1024},
      {kAngled, angled(-48), block(4), 2048, 1024}}},
    {4,
     {{kStraight, 0, block(3), 768, 1792},
      {kStraight, 1, block(5), 2048, 1024},
      {kAngled, angled(-32), block(5), 2560, 768},
      {kAngled, angled(-64), block(4), 2560, 768}}},
    {5,
     {{kStraight, 0, block(3), 768, 1792},
      {kStraight, 1, block(6), 2048, 1024},
      {kAngled, angled(-16), block(5), 2560, 768},
      {kAngled, angled(-40), block(4), 2560, 768},
      {kAngled, angled(-64), block(4), 2560, 768}}},
    {5,
     {{kStraight, 0, block(3), 768, 1792},
      {kStraight, 1, block(4), 2048, 1024},
      {kAngled, angled(-16), block(6), 2560, 768},
      {kAngled, angled(-48), block(5), 2560, 768},
      {kAngled, angled(-80), block(4), 2560, 768}}},
    {5,
     {{kStraight, 0, block(3), 768, 1792},
      {kStraight, 1, block(3), 2048, 1024},
      {kAngled, angled(-16), block(6), 2560, 768},
      {kAngled, angled(-56), block(5), 2560, 768},
      {kAngled, angled(-96), block(5), 2560, 768}}},
};

WideShot* wide_shot_try(PlayerRecord* p) {
    u8& timer = p->ship0.shot_timer;
    timer = u8(timer - 1);
    // Read as signed so that a timer of 0, which wraps to 255, counts as -1 and fires at once.
    // From 3, the third call fires.
    if (i8(timer) > 0) return nullptr;
    timer = kShotRepeat;
    return wide_shot_fire(p);
}

WideShot* wide_shot_fire(PlayerRecord* p) {
    Ship0Weapons& w = p->ship0;
    const u8 n = ++w.volley_counter;
    const WideShotLevel& level = g_wide_shot_levels[std::min<u32>(p->shot_level, 6)];
    WideShot* last = nullptr;
    i32 k = 0;
    for (u32 e = 0; e < level.count; ++e) {
        const WideShotEntry& entry = level.entries[e];
        // k advances just for entries with a nonzero angle. Odd volleys fire the 1st, 3rd of these
        // and so on, even volleys the 2nd, 4th; the entry with angle 0 joins each volley.
        if (entry.angle != 0 && ((n + ++k) & 1)) continue;
        const bool is_angled = entry.kind == kAngled;
        void* block = heap_alloc(is_angled ? kAngledSize : kStraightSize, shot_heap(p));
        // A full heap cuts the volley short; the pairs already made fly on.
        if (!block) break;
        // The states count on zeros for what is not set below, such as the texture frame and a
        // straight shot's vx.
        std::memset(block, 0, is_angled ? kAngledSize : kStraightSize);
        auto& s = *static_cast<WideShot*>(block);
        s.state = is_angled ? angled_state : straight_state;
        s.kind = entry.kind;
        s.spent = 0;
        s.params = entry.params;
        s.damage = entry.params->damage;
        s.x = p->x;
        s.y = p->y + entry.params->y_offset + entry.y_offset;
        s.z = p->z;
        s.angle = entry.angle;
        s.x_offset = entry.x_offset;
        s.length = entry.params->length;
        s.front_y = s.y + entry.params->front;
        if (MuzzleFlash* m = muzzle_flash_take(p)) {
            m->animation = entry.params->muzzle.get();
            m->frame = 0;
            const u16 a = is_angled ? u16(entry.angle + 1024) : u16(1024);
            m->cos = i16(fixed_cos(a));
            m->sin = i16(fixed_sin(a));
            m->x_offset = entry.x_offset;
            m->y_offset = entry.y_offset;
        }
        if (is_angled) {
            s.vx = fixed_cos(entry.angle + 1024) * kShotSpeed / 4096;
            s.vy = fixed_sin(entry.angle + 1024) * kShotSpeed / 4096;
            turn_corners(*static_cast<AngledWideShot*>(block));
        } else {
            s.vy = kShotSpeed;
            if (entry.angle == 0) s.spent = kBoltCentrePair;
        }
        // Needs x, x_offset and params from above.
        set_spans(s);
        prepare_quads(s);
        last = &s;
    }
    if (last) se_play(1, p->index == 0 ? 2 : 3);
    return last;
}

void wide_shots_run(PlayerRecord* p) {
    void* heap = shot_heap(p);
    void* const end = heap_end(heap);
    for (void* block = heap_first(heap); block < end;) {
        auto* s = static_cast<WideShot*>(block);
        // Taken before the block can be freed, after which its header could no longer be relied
        // on.
        void* next = heap_next(block);
        if (!s->state) heap_free(block);
        else
            while (s->state && s->state(s, p)) {
            }
        block = next;
    }
    for (MuzzleFlash& m : p->ship0.muzzles) {
        if (!m.animation) continue;
        ++m.frame;
        if (m.frame > 4) {
            m.animation = nullptr;
            continue;
        }
        muzzle_flash_draw(*p, m);
    }
}

// The cursor is the byte offset of the last block returned, so that block must still be allocated
// at the next call. Ended shots are passed over, and at the end the cursor is left unchanged.
WideShot* wide_shot_heap_next(void* heap, i32* cursor) {
    void* const end = heap_end(heap);
    u8* const base = static_cast<u8*>(heap);
    void* block = *cursor < 0 ? heap_first(heap) : heap_next(base + *cursor);
    for (; block < end; block = heap_next(block)) {
        auto* s = static_cast<WideShot*>(block);
        if (s->state) {
            *cursor = i32(static_cast<u8*>(block) - base);
            return s;
        }
    }
    return nullptr;
}

// Formatting the heap drops all shots at once, without running their states. muzzle_flash_draw
// writes only corners and texels, so the other packet fields come from here.
void wide_shots_clear(PlayerRecord* p) {
    heap_init(shot_heap(p), kShotHeapSize);
    for (MuzzleFlash& m : p->ship0.muzzles) {
        m.animation = nullptr;
        for (PacketFT4& q : m.quads) {
            init_textured_quad_packet(&q);
            q.r = q.g = q.b = 128;
            q.code |= kCodeSemiTransparent;
            q.tpage = kWeaponPage;
            q.clut = kWeaponClut;
        }
    }
}
