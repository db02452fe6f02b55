// The stage-15 boss's body: its nodes and parts, the per-frame damage and
// flash, the motion, the flapping pods and the thrown-off ones, the side
// units that grow back, drawing, targets and shapes.
#include <algorithm>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage15/boss15.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/centroid.h"
#include "game/render/fade.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Rows are indexed by instance number, and parent is such an index too. The offset is the node's
// place in its parent's frame and becomes the local translation in boss15_body_init. A -1 means
// the root only for the first kBoss15Parts rows; later rows get no parent at all.
struct NodeRow {
    i8 parent;  // -1: the root
    i16 x, y, z;
};
// Offsets add up along the chain: row 6 hangs from row 4, so with no rotation it sits at x 280 +
// 230 = 510, y 210 - 290 = -80 and z 140 + 10 = 150 in row 0's frame.
constexpr NodeRow kNodes[kBoss15Instances] = {
    {-1, 0, 0, 0},        {-1, 0, 210, -450},  {0, 0, 488, 310},    {0, 0, 480, 280},
    {0, 280, 210, 140},   {0, -280, 210, 140}, {4, 230, -290, 10},  {5, -230, -290, 10},
    {0, 730, 320, -500},  {0, 790, 100, -500}, {0, 840, -120, -500}, {0, 790, -340, -500},
    {0, -730, 320, -500}, {0, -790, 100, -500}, {0, -840, -120, -500}, {0, -790, -340, -500},
    {-1, 344, 0, 0},      {-1, 334, 0, 0},     {-1, 330, 0, 0},     {-1, 334, 0, 0},
    {-1, -344, 0, 0},     {-1, -334, 0, 0},    {-1, -330, 0, 0},    {-1, -334, 0, 0},
};

// Indexed by part number minus kBoss15SideA. The offsets go through the unit's world matrix, so
// the lock point turns and shrinks with the unit.
constexpr ShortVector kSideLockOffsets[2] = {{50, 230, -10, 0}, {-50, 230, -10, 0}};

// The hit outlines on the play plane: a square of the hull's and of a side
// unit's size in its node's frame (geometry units).
struct Square {
    // The list points at the arrays beside it, so a filled Square has to stay at its address; a
    // copy would still refer to the first one.
    CollisionPolygonList list;
    ShortVector vertices[4];
    CollisionEdge edges[4];
};
Square g_hull_square, g_side_square;
// Fills the square on first use and then hands out the same list. A later call ignores h, which is
// why the hull (480) and the side units (160) each have their own Square. Corners start at (-h,
// -h), and the edge normals point outward with 4096 as 1.0.
const CollisionPolygonList* square(Square& s, i16 h) {
    if (s.list.count == 0) {
        s.vertices[0] = {i16(-h), i16(-h), 0, 0}, s.vertices[1] = {h, i16(-h), 0, 0};
        s.vertices[2] = {h, h, 0, 0}, s.vertices[3] = {i16(-h), h, 0, 0};
        s.edges[0] = {0, -4096, 0, 0}, s.edges[1] = {4096, 0, 0, 8};
        s.edges[2] = {0, 4096, 0, 16}, s.edges[3] = {-4096, 0, 0, 24};
        s.list.polygons[0] = {4, s.vertices, 4, s.edges};
        s.list.count = 1;
    }
    return &s.list;
}

// Starting hit points by part number. Parts that fall through to 0 are made neither lockable nor
// shootable by boss15_body_init. The hull's value comes from the game mode, or from the area level
// clamped to 0..5 so that it stays inside the table.
i32 part_start_hit_points(i32 i) {
    if (i == kBoss15Hull)
        return g_game_mode == kGameModeSpecial ? kBoss15CoreHitPointsSpecial
                                               : kBoss15CoreHitPoints[std::clamp<i32>(g_area_level, 0, 5)];
    if (i == kBoss15Head) return kBoss15Unbreakable;
    if (i == kBoss15SideA || i == kBoss15SideB) return kBoss15SideHitPoints;
    if (i >= kBoss15FirstPod) return kBoss15PodHitPoints;
    return 0;
}

bool is_pod(i32 i) { return i >= kBoss15FirstPod; }
bool is_side(i32 i) { return i == kBoss15SideA || i == kBoss15SideB; }

LongVector node_origin(const CoordNode* node) { return boss15_node_point(node, ShortVector{0, 0, 0, 0}); }

// Multiplies the local matrix in place, with 4096 as full size. The rotation must be written
// afresh before each call, or scales pile up: 2048 applied twice leaves a quarter.
void scale_node(CoordNode* node, i32 scale) {
    const LongVector s{scale, scale, scale};
    scale_matrix(&node->local, &s);
}

// Replaces the 3x3 part, and with it any earlier scale, but leaves the translation alone so the
// node keeps its offset from kNodes.
void set_rotation(CoordNode* node, const Matrix& r) {
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) node->local.m[i][k] = r.m[i][k];
}

// ---- Damage ----------------------------------------------------------------------

void part_damage(Boss15Work* b) {
    // Works on the hit results left since targets_update last submitted or cleared them, so it has
    // to run before this frame's targets_update.
    const bool gone = (g_players_targetable & kPlayer1Gone) != 0;
    for (i32 i = 0; i < kBoss15Parts; ++i) {
        Boss15Part& p = b->parts[i];
        const bool lock_hit = p.lockable && (p.target.frame_flags & kTargetKillerMask);
        const bool shot_hit = p.shootable && (p.shape.result & 3);
        p.hit = lock_hit || shot_hit;
        if (!p.hit) continue;
        // The hit is already recorded at this point, so a part still flashes when the damage mode
        // or player 1's absence keeps it from losing hit points.
        if (b->damage_mode != kBoss15Vulnerable || gone) continue;
        // A part hit by a homing weapon and a shot in one frame takes both.
        const i32 damage = (lock_hit ? p.target.damage : 0) + (shot_hit ? p.shape.damage : 0);
        // The head cannot break: what it takes is charged to the hull, while its own hit points
        // stay as they were.
        Boss15Part& owner = i == kBoss15Head ? b->parts[kBoss15Hull] : p;
        owner.hit_points -= damage;
        // Only a value below zero breaks a part, so 10 damage against 10 hit points leaves it
        // alive at 0. The hull is left out because boss15_body_update handles the broken core.
        if (p.hit_points < 0 && i != kBoss15Head && i != kBoss15Hull) {
            const LongVector at = node_origin(&b->nodes[i]);
            if (is_side(i)) {
                target_release_locks(&p.target);
                spawn_effect_at_world(2, &at, nullptr, 4096, 0);
                vibration_request(144, 12);
                // Refilled at once, so the unit has full strength when sides_update brings it
                // back.
                p.hit_points = kBoss15SideHitPoints;
                Boss15SideUnit& s = b->sides[i - kBoss15SideA];
                s.lost = 1;
                // Zero restarts the wait in sides_update, which runs later in the same frame and
                // hides the unit before it can be drawn or hit again. This also holds for a unit
                // destroyed while still growing.
                s.frames_lost = 0;
                b->side_lost_last = u16(i);
                // Stands for one frame: boss15_body_update clears it just before the next damage
                // pass.
                b->flags |= kBoss15SideLostNow;
                // When a homing weapon and a shot land in the same frame, the score goes through
                // the lock target alone, so it is paid once.
                if (lock_hit) {
                    target_award_score(&p.target, 1000);
                    spawn_destruction_effect(&p.target, 17, &at, nullptr, 16384, -10);
                } else {
                    shape_award_score(&p.shape, 1000);
                }
            } else if (is_pod(i)) {
                spawn_effect_at_world(1, &at, nullptr, 4096, 0);
                p.hit_points = kBoss15PodHitPoints;
                // A pod has no regrowth timer as the side units have: it is hidden and its lock
                // turned off. Pods start out not shootable, so the score goes straight through the
                // lock target.
                p.hidden = 1;
                p.lockable = 0;
                target_release_locks(&p.target);
                target_award_score(&p.target, 200);
                spawn_destruction_effect(&p.target, 17, &at, nullptr, 16384, -10);
            }
        }
        // The lock target keeps its own copy of the hit points, which is brought up to date here
        // after any refill.
        p.target.hit_points = p.hit_points;
    }
}

// A hit part shows its flash colours on every other frame.
void part_flash(Boss15Work* b) {
    // Only the packet buffer being built this frame is recoloured, so every part has its colours
    // set or restored on each frame, for whichever buffer is current.
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 i = 0; i < kBoss15Parts; ++i) {
        Boss15Part& p = b->parts[i];
        i32 offset = b->palette_offsets[i];
        if (p.hit) {
            // The flash adds 64 to the part's lasting palette offset instead of replacing it. Over
            // four hit frames in a row the addition is 64, 0, 64, 0.
            if (!p.flashed) offset += 64;
            // After the toggle, flashed is 1 exactly on the frames that got the extra 64;
            // parts_draw relies on this in its flashing mode.
            p.flashed = !p.flashed;
        } else {
            p.flashed = 0;
        }
        if (offset)
            model_shift_clut(&b->instances[i], buffer, offset);
        else
            model_restore_clut(&b->instances[i], buffer);
    }
}

// ---- Motion -----------------------------------------------------------------------

void motion_update(Boss15Work* b) {
    if (!b->banking) b->roll_target = 0;
    // A damped spring in integers. From rest with the target 25600 away, the first velocity is
    // 25600 / 16 / 16 = 100; the next frame adds (1593 - 100) / 16 = 93. At rest, a difference
    // below 256, one angle unit after the shift by 8, no longer starts any movement.
    b->roll_velocity += ((b->roll_target - b->roll) / 16 - b->roll_velocity) / 16;
    b->roll += b->roll_velocity;
    // The second roll uses the same spring but is always drawn back to 0, so a push given to it
    // swings out and dies away on top of the banking.
    b->roll2_velocity += ((0 - b->roll2) / 16 - b->roll2_velocity) / 16;
    b->roll2 += b->roll2_velocity;
    CoordNode& root = b->root;
    // Starts the root's rotation anew at three quarters of a turn (4096 is a full one), and the
    // calls below multiply onto it. Their order matters, since rotations about different axes do
    // not commute. Angles carry 8 fraction bits, hence the shifts.
    rot_matrix_z(3072, &root.local);
    rotate_matrix_x((b->pitch + b->angles[0]) >> 8, &root.local);
    rotate_matrix_y((b->roll + b->roll2 + b->angles[1]) >> 8, &root.local);
    rotate_matrix_z(b->angles[2] >> 8, &root.local);
    // Positions are kept at 32 world units to one geometry unit; boss15_matrix_point multiplies by
    // 32 to go back.
    for (int i = 0; i < 3; ++i) root.local.t[i] = b->head.position[i] >> 5;
    Matrix head{};
    rot_matrix_z(b->head_aim >> 8, &head);
    set_rotation(&b->nodes[kBoss15Head], head);
}

void sides_update(Boss15Work* b) {
    // A lost unit stays hidden for 300 frames, then grows by 64 a frame and reaches 4096 after 64
    // more, so it is whole again after 364. While growing it is already drawn and can be hit.
    for (i32 k = 0; k < 2; ++k) {
        Boss15SideUnit& s = b->sides[k];
        CoordNode* node = &b->nodes[kBoss15SideA + k];
        Boss15Part& part = b->parts[kBoss15SideA + k];
        if (s.lost) {
            if (s.frames_lost == 0) s.scale = 0;
            if (s.frames_lost < 300) {
                part.hidden = 1;
                ++s.frames_lost;
            } else {
                part.hidden = 0;
                // Once the core is broken the scale stops where it is and the unit remains marked
                // lost.
                if (!boss15_core_broken(b)) s.scale = u16(std::min(s.scale + 64, 4096));
                if (s.scale >= 4096) s.lost = 0;
            }
        }
        // Resets the node each frame, since scale_node multiplies into whatever is there and the
        // growth steps would otherwise compound.
        set_rotation(node, g_identity_matrix);
        if (s.lost) scale_node(node, s.scale);
    }
}

// ---- Drawing ------------------------------------------------------------------------

// The shaded drawing of an instance with the transform just loaded: each
// primitive's fade value comes from its centroid's depth this frame (no
// sweep runs through the body, so every primitive in front of the eye is in
// its normal band), then the faded drawer draws it; flag 1 is the flash look.
void shaded_draw(ModelInstance* m, CentroidList* list, i32 flag) {
    point_list_project(list, 0);
    model_draw_faded(m, list, flag);
}

void parts_draw(Boss15Work* b, i32 draw_mode) {
    // Leaving here also holds puff_countdown, which moves only on frames that draw.
    if (draw_mode & kBoss15DrawNone) return;
    bool puffed = false;
    for (i32 i = kBoss15Parts - 1; i >= 0; --i) {
        Boss15Part& p = b->parts[i];
        if (p.hidden) continue;
        // In flashing mode only parts in the lit half of their flash are drawn; the others are
        // missing for that frame.
        if ((draw_mode & kBoss15DrawFlashing) && !(p.hit && p.flashed)) continue;
        ModelInstance* m = &b->instances[i];
        setup_node_play_lit(&b->nodes[i]);
        m->refresh_flags |= kRefreshNow;
        CentroidList* list = b->centroids[i].get();
        if (!list) {
            model_draw(m);
        } else if (draw_mode & kBoss15DrawFlashing) {
            shaded_draw(m, list, 1);
        } else {
            shaded_draw(m, list, 0);
            // The countdown is set after the loop, so several parts may give off puffs in the same
            // frame.
            if (b->puff_countdown == 0 && boss_defeat_puffs_spawn(list, b->head.position[2], 2)) puffed = true;
        }
    }
    // Set to 16 and lowered once per later drawn frame, so the parts can puff again on the 17th
    // frame at the earliest.
    if (puffed) b->puff_countdown = 16;
    else if (b->puff_countdown) --b->puff_countdown;
}

void targets_update(Boss15Work* b, i32 draw_mode) {
    // A part that is hidden, not drawn or on a boss with a broken core has both results cleared.
    // Otherwise part_damage would read the old hit again next frame and charge it twice.
    const bool on = !(draw_mode & kBoss15DrawNone);
    for (i32 i = 0; i < kBoss15Parts; ++i) {
        Boss15Part& p = b->parts[i];
        if (on && !p.hidden && !boss15_core_broken(b)) {
            const ShortVector offset = is_side(i) ? kSideLockOffsets[i - kBoss15SideA] : ShortVector{0, 0, 0, 0};
            // Needs the world matrices of this frame, so the nodes must be resolved before this
            // runs.
            p.lock_point = boss15_node_point(&b->nodes[i], offset);
            if (p.lockable)
                target_update(&p.target);
            else
                p.target.frame_flags = 0;
            if (p.shootable)
                shape_submit_matrix_points(&p.shape);
            else
                p.shape.result = 0;
        } else {
            p.target.frame_flags = 0;
            p.shape.result = 0;
        }
    }
}

void dust_and_scatter(Boss15Work* b, i32 draw_mode) {
    const i32* p = b->head.position;
    // One puff every 20 clock ticks, and only while the boss's height lies between -4095 and 2047.
    if (b->clock % 20 == 0 && p[2] >= -4095 && p[2] <= 2047 && !(draw_mode & kBoss15DrawNone))
        boss15_dust_puff(p, b->floor);
    if (b->scatter_request) {
        // Cleared as it is served, so one request gives one explosion. The offset is in world
        // units from the boss's position, and draw_mode does not hold it back.
        b->scatter_request = 0;
        const LongVector at{p[0] + b->scatter_offset[0], p[1] + b->scatter_offset[1], p[2] + b->scatter_offset[2]};
        spawn_effect_at_world(1, &at, nullptr, 4096, 0);
    }
}

}  // namespace

void boss15_dust_puff(const i32 at[3], i32 floor) {
    // The effect record is read as a BossDefeatPuff, so this effect number and that layout have to
    // stay matched. With no record to be had, the puff is simply dropped.
    auto* puff = reinterpret_cast<BossDefeatPuff*>(spawn_effect(kBoss15EffectDust));
    if (!puff) return;
    // Takes x and y from the given point but puts the puff on the floor height, however high the
    // source is.
    puff->position[0] = at[0], puff->position[1] = at[1], puff->position[2] = floor;
    puff->drift[0] = puff->drift[1] = 2048;
    puff->drift[2] = 0;
}

LongVector boss15_node_point(const CoordNode* node, const ShortVector& o) { return boss15_matrix_point(node->world, o); }

// Rotates the offset with 12 fraction bits, adds the translation and converts to world units. With
// an identity rotation and a translation of (100, 0, 0), the offset (50, 230, -10) gives (150,
// 230, -10), returned as (4800, 7360, -320).
LongVector boss15_matrix_point(const Matrix& w, const ShortVector& o) {
    const i32 v[3] = {o.x, o.y, o.z};
    i32 r[3];
    for (int i = 0; i < 3; ++i) r[i] = ((w.m[i][0] * v[0] + w.m[i][1] * v[1] + w.m[i][2] * v[2]) >> 12) + w.t[i];
    return {r[0] * 32, r[1] * 32, r[2] * 32};
}

void boss15_body_init(Boss15Work* b) {
    coord_init(nullptr, &b->root);
    b->root.local = g_identity_matrix;
    for (i32 i = 0; i < kBoss15Instances; ++i) {
        const NodeRow& row = kNodes[i];
        // Nodes past the parts stay off the root because those instances show thrown-off pods,
        // which boss15_pods_update draws with matrices of its own.
        coord_init(row.parent < 0 ? (i < kBoss15Parts ? &b->root : nullptr) : &b->nodes[row.parent], &b->nodes[i]);
        b->nodes[i].local = g_identity_matrix;
        b->nodes[i].local.t[0] = row.x, b->nodes[i].local.t[1] = row.y, b->nodes[i].local.t[2] = row.z;
        // Instances, targets and shapes are given addresses inside the work record, so it must not
        // be moved after this.
        b->instances[i].node = &b->nodes[i];
    }
    for (i32 i = 0; i < kBoss15Parts; ++i) {
        Boss15Part& p = b->parts[i];
        p = {};
        p.hit_points = part_start_hit_points(i);
        // The head and pods take locks only, the hull takes shots only, and the side units take
        // both.
        p.lockable = i == kBoss15Head || is_side(i) || is_pod(i);
        p.shootable = i == kBoss15Hull || is_side(i);
        target_init(&p.target, &p.lock_point, p.hit_points, 16);
        const CollisionPolygonList* outline =
            i == kBoss15Hull ? square(g_hull_square, 480) : is_side(i) ? square(g_side_square, 160) : nullptr;
        shape_init_matrix_points(&p.shape, &b->nodes[i].world, outline);
    }
    for (Boss15SideUnit& s : b->sides) s = {0, 0, 4096, 0, 0};
    for (u16& o : b->palette_offsets) o = 0;
    for (Boss15EjectedPod& e : b->ejected) e = {};
}

void boss15_commands_stop(CommandSlotArray* array) {
    // Slots without a handler are idle and are passed over.
    for (i32 i = 0; i < array->count; ++i)
        if (array->slot(i)->handler) command_slot_stop(array->slot(i));
}

void boss15_parts_release_locks(Boss15Work* b) {
    for (Boss15Part& p : b->parts) target_release_locks(&p.target);
}

// ---- Pods ---------------------------------------------------------------------------

void boss15_wings_init(Boss15Work* b) {
    for (Boss15Oscillator& o : b->oscillators) o = {};
}

void boss15_wings_setup(Boss15Work* b) {
    // The two groups of four swing in opposite senses, and within each group the delays 0, 20, 40
    // and 60 make the flap run along the row. At 546 a frame the 16-bit phase comes round in about
    // 120 frames.
    for (i32 k = 0; k < kBoss15Pods; ++k)
        b->oscillators[k] = {0, 0, 0, i16(k < 4 ? 546 : -546), u16((k % 4) * 20)};
}

void boss15_wings_update(Boss15Work* b) {
    for (Boss15Oscillator& o : b->oscillators) {
        if (o.delay > 0) {
            --o.delay;
            o.change = 0;
            continue;
        }
        // The phase is meant to wrap: 65536 is one full turn, which the shift by 4 below brings to
        // the sine's 4096.
        o.phase = u16(o.phase + o.speed);
        // The sine's peak of 4096 becomes 64, then 65536, then 1024, so the value stays within
        // -1024..1024 and moves in steps of 16.
        const i16 value = i16(((fixed_sin(o.phase >> 4) >> 6) * 1024) >> 6);
        // The change is taken against the previous value, so it must come before the overwrite
        // below.
        o.change = i16(value - o.value);
        o.value = value;
    }
    // Thrown-off pods advance and are drawn from here, not from boss15_body_update, so they move
    // only on frames that call this.
    boss15_pods_update(b);
}

void boss15_wings_apply(Boss15Work* b) {
    for (i32 k = 0; k < kBoss15Pods; ++k) {
        CoordNode* node = &b->nodes[kBoss15FirstPod + k];
        Matrix r{};
        // The oscillator's peak of 1024 becomes 64 angle units, a swing of about 5.6 degrees to
        // each side. The rotation is written first and the pod's scale multiplied onto it.
        rot_matrix_y(b->oscillators[k].value >> 4, &r);
        set_rotation(node, r);
        if (b->pod_scales[k] != 4096) scale_node(node, b->pod_scales[k]);
    }
}

void boss15_pod_eject(Boss15Work* b, i32 k) {
    Boss15EjectedPod& e = b->ejected[k];
    const CoordNode& node = b->nodes[kBoss15FirstPod + k];
    e = {};
    e.active = 1;
    // Takes a copy of the pod's last resolved world matrix, so the flying piece starts exactly
    // where the pod was and no longer follows the boss.
    e.matrix = node.world;
    for (int i = 0; i < 3; ++i) e.position[i] = node.world.t[i] * 32;
    const i32 direction = k < 4 ? 2048 : 0;  // half a turn for the first side
    // The first four pods leave at -512 along x and the others at +512, which is 16 geometry units
    // a frame.
    e.velocity[0] = fixed_cos(direction) / 8;
    e.velocity[1] = fixed_sin(direction) / 8;
    se_play(1, 49);
}

void boss15_pods_update(Boss15Work* b) {
    for (i32 k = 0; k < kBoss15Pods; ++k) {
        Boss15EjectedPod& e = b->ejected[k];
        if (!e.active) continue;
        LongVector at{e.position[0], e.position[1], e.position[2]};
        // Age 0 is the first update after the throw: the spin, spark and debris are set up once.
        // The spin is 8 to 23 units a frame, negative for the second four.
        if (e.age == 0) {
            e.spin_speed = (library_rand() & 15) + 8;
            if (k >= 4) e.spin_speed = -e.spin_speed;
            const LongVector spark{e.velocity[0], e.velocity[1], 0};
            spawn_effect_at_world(kEffectSpark, &at, &spark, 4096, 0);
            for (i32 n = 0; n < 5; ++n) {
                auto* debris = reinterpret_cast<BossDefeatSpark*>(spawn_effect(kBoss15EffectDebris));
                // If one debris record cannot be had, the rest are not tried.
                if (!debris) break;
                const i32 a = library_rand() & 4095;
                debris->position[0] = at.x, debris->position[1] = at.y, debris->position[2] = at.z;
                debris->velocity[0] = (fixed_cos(a) * 512) >> 12;
                debris->velocity[1] = (fixed_sin(a) * 512) >> 12;
                debris->velocity[2] = 0;
                debris->fade = 20;
            }
        }
        // The pod hangs in place for its first six updates, ages 0 to 5. Then it falls, gaining 4
        // a frame down to -512, while the sideways speed loses a twenty-fifth each frame: 512,
        // 491, 471.
        if (e.age >= 6) {
            e.velocity[2] = std::max(e.velocity[2] - 4, -512);
            e.velocity[0] = e.velocity[0] * 24 / 25;
            e.velocity[1] = e.velocity[1] * 24 / 25;
            for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
            e.spin += e.spin_speed;
        }
        ++e.age;
        if (e.position[2] < b->floor - 65536) {
            e.active = 0;
            continue;
        }
        // These instances follow those of the parts, so a thrown pod's drawing is separate from
        // its place on the body.
        ModelInstance* m = &b->instances[kBoss15Parts + k];
        // The stored matrix stays untouched and the whole spin is applied to a copy, so no
        // rounding error builds up over the flight.
        Matrix draw = e.matrix;
        rotate_matrix_y(e.spin, &draw);
        for (int i = 0; i < 3; ++i) draw.t[i] = e.position[i] >> 5;
        setup_object_play_lit(&draw);
        m->refresh_flags |= kRefreshNow;
        CentroidList* list = b->centroids[kBoss15Parts + k].get();
        if (!list) {
            model_draw(m);
            continue;
        }
        shaded_draw(m, list, 0);
        // Set at once, unlike in parts_draw, so at most one thrown pod puffs per frame. The count
        // is shared with the body's parts.
        if (b->puff_countdown == 0 && boss_defeat_puffs_spawn(list, e.position[2], 2)) b->puff_countdown = 16;
    }
}

// Picks a random cell whose row and column steps from the current one add up to min..max, leaving
// out the current and previous cells. On a 3 by 3 grid from cell 4 with min = max = 1 and previous
// 1, the list is 3, 5, 7; a random 20000 gives 20000 * 3 >> 15 = 1, cell 5. With no candidate or
// no memory, the current cell is returned.
i32 boss15_grid_pick(i32 w, i32 h, i32 min, i32 max, i32 previous, i32 current) {
    const i32 cx = current % w, cy = current / w;
    auto* cells = static_cast<i16*>(mem_alloc(u32(w * h) * sizeof(i16)));
    if (!cells) return current;
    i32 n = 0;
    for (i32 c = 0; c < w * h; ++c) {
        const i32 d = std::abs(c % w - cx) + std::abs(c / w - cy);
        if (d >= min && d <= max && c != previous && c != current) cells[n++] = i16(c);
    }
    const i32 pick = n > 0 ? cells[(library_rand() * n) >> 15] : current;
    mem_free(cells);
    return pick;
}

// ---- The frame ------------------------------------------------------------------------

void boss15_body_update(Boss15Work* b, i32 draw_mode) {
    b->floor = kBoss15Floor;
    b->flags &= ~kBoss15SideLostNow;
    part_damage(b);
    part_flash(b);
    // The core_broken test makes this happen once, though the hull's hit points stay below zero
    // afterwards.
    if (b->parts[kBoss15Hull].hit_points < 0 && !boss15_core_broken(b)) {
        b->flags |= kBoss15CoreBroken;
        boss15_parts_release_locks(b);
    }
    // Motion, pods and side units write only local matrices, so all three come before the nodes
    // are resolved.
    motion_update(b);
    boss15_wings_apply(b);
    sides_update(b);
    // The nodes have new local matrices, so the valid marks are cleared to have coord_resolve work
    // the world matrices out again. Drawing, lock points and hit shapes below all use the result.
    b->root.valid = 0;
    for (CoordNode& n : b->nodes) n.valid = 0;
    coord_set_root(&b->root);
    for (i32 i = 0; i < kBoss15Parts; ++i) coord_resolve(&b->nodes[i]);
    parts_draw(b, draw_mode);
    targets_update(b, draw_mode);
    dust_and_scatter(b, draw_mode);
}
