/*
 * Runs a counted overlay of falling strips and a line-by-line wobble from one shared instance.
 * Set-up fixes what never changes in the packets, reset clears the counters, and each step
 * advances the frame, then spawns, moves and links strips into the same ordering-table entry as
 * the wobble. Set-up must come before the first step, and reset before each run.
 */
#include "game/scene/particle_overlay.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"

ParticleOverlay g_particle_overlay;

namespace {

constexpr i32 kTexturePage = 11;
constexpr u16 kStripPalettes[8] = {0x4430, 0x4470, 0x44B0, 0x44F0, 0x4530, 0x4570, 0x45B0, 0x45F0};
constexpr u16 kFirstStripFrame = 60;
constexpr u16 kTransitionFrame = 241;
constexpr u16 kLastFrame = 300;
constexpr i32 kRateSpan = 240;     // frames over which the spawn rate rises
constexpr i32 kStripCost = 1408;   // accumulator units per strip
constexpr i32 kFreedScreenY = 112;
constexpr u32 kEntry = 1;

void init_sprite(PacketSprite& s, i16 x, i16 w) {
    init_sprite_packet(&s);
    s.r = s.g = s.b = 0x80;
    s.xy = {x, 0};
    s.uv = {0, 0};
    s.wh = {w, 0};
}

OverlayStrip* first_free() {
    for (OverlayStrip& s : g_particle_overlay.strips)
        if (s.life == 0) return &s;
    return nullptr;
}

void start_strip(OverlayStrip& s, i32 rate) {
    const u16 c = rand_next();
    // At the last spawns the rate takes off 10, so a new life is still at least 4 and never reads
    // as free.
    s.life = u16((c & 31) + 14 - (rate * 10) / kRateSpan);
    // The sum runs from 248 to 486 and wraps in 16 bits: 486 becomes row 230.
    s.y = u16(((c % 239) + 248) << 8);
    s.speed = u16((rate * 64) / kRateSpan + ((c >> 5) & 127) + 128);
    const u16 c2 = rand_next();
    const u8 v = u8(240 + (c2 & 7));
    // Start row plus height never passes 247: with low bits 5, v is 245 and h is 0 to 2.
    const i16 h = i16((c2 >> 3) % (8 - (c2 & 7)));
    for (OverlaySpritePair& pair : s.sprites)
        for (PacketSprite* p : {&pair.left, &pair.right}) {
            p->uv.v = v;
            p->wh.h = h;
        }
}

void strips_frame() {
    ParticleOverlay& o = g_particle_overlay;
    // Rates 0 to 240 map to angles 0 to 1024, the rising quarter of a sine. Each whole cost below
    // zero buys a strip, and the remainder carries over to the next frame.
    o.accumulator -= fixed_sin((i32(o.rate) * 1024) / kRateSpan);
    while (o.accumulator < 0) {
        // With every strip alive the spawn is dropped.
        if (OverlayStrip* s = first_free()) start_strip(*s, o.rate);
        // Paid even when no slot was free; otherwise the loop would never end with all strips
        // alive.
        o.accumulator += kStripCost;
    }
    const u32 buffer = g_packet_buffer_index & 1;
    PacketTag* entry = &g_current_ot[kEntry];
    // One random start, stepped per live strip, gives neighbouring strips different palettes and
    // changes them every frame.
    u16 r = rand_next();
    for (OverlayStrip& s : o.strips) {
        if (s.life == 0) continue;
        // A strip whose life reaches 0 here is still drawn this once; its slot can be reused from
        // the next frame.
        --s.life;
        s.y = u16(s.y + s.speed);
        ++r;
        const i16 screen_y = i16((s.y >> 8) - 120);
        if (screen_y >= kFreedScreenY) {
            s.life = 0;
            continue;
        }
        OverlaySpritePair& pair = s.sprites[buffer];
        for (PacketSprite* p : {&pair.left, &pair.right}) {
            p->clut = kStripPalettes[r & 7];
            p->xy.y = screen_y;
        }
        ot_link_value(entry, &pair.left, &pair.right);
    }
    // Linked after the strips so that it is drawn before them, since links go in at the head of
    // the entry.
    ot_link_value(entry, &o.mode[buffer], &o.mode[buffer]);
    ++o.rate;
}

}  // namespace

void particle_overlay_init() {
    ParticleOverlay& o = g_particle_overlay;
    for (OverlayStrip& s : o.strips)
        for (OverlaySpritePair& pair : s.sprites) {
            // Texture u has eight bits, so a 320-wide strip needs a second sprite that starts
            // again at u 0.
            init_sprite(pair.left, -160, 256);
            init_sprite(pair.right, 96, 64);
            pair.left.tag = addr32(&pair.right);
        }
    for (PacketDrawMode& m : o.mode) init_draw_mode_packet(&m, 1, 0, kTexturePage);
    raster_lines_init(o.raster);
}

void particle_overlay_reset() {
    ParticleOverlay& o = g_particle_overlay;
    for (OverlayStrip& s : o.strips) s.life = 0;
    o.accumulator = 0;
    o.rate = 0;
    o.frame = 0;
}

i32 particle_overlay_step() {
    ParticleOverlay& o = g_particle_overlay;
    // Tested before counting: after a reset, call 301 still draws and returns 0, and call 302 is
    // the first to return -1.
    if (o.frame > kLastFrame) return -1;
    ++o.frame;
    if (o.frame == kLastFrame) g_stage_end_state = -1;
    if (o.frame == kTransitionFrame) transition_start(3, 60, 1);
    if (o.frame >= kFirstStripFrame) strips_frame();
    raster_wave_set(o.raster, fixed_cos(i32(o.frame) * 32), 128, 8, 16, &g_current_ot[kEntry],
                    i32(g_packet_buffer_index));
    return 0;
}
