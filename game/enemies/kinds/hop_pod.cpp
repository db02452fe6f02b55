/*
 * Releases pods from a generator and runs each one as a step script under a per-frame state
 * function. hop_pod_run takes damage first, then lets the script move the pod and fire, then draws
 * it; when the script ends, the pod counts as escaped and goes to the shared release state. The
 * hop, pause and hover steps replace one another inside a single script entry, so the hop count
 * lives in the record while their locals share one union. Positions hold 32 world units to a
 * geometry unit, and angles 65,536 to a turn.
 */
#include "game/enemies/kinds/hop_pod.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/script_kinds.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kExplosion[2] = {debris_rgb(48, 88, 40), debris_rgb(32, 112, 72)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
// Tighter than the bounds of kHopTail, so a pod near the screen edge stays alive but holds its
// fire.
constexpr ScreenBounds kFiring{-150, 150, -110, 110};
// Longer than the longest first hop (57 frames), so a pod that starts outside the bounds has time
// to come in before the on-screen test can end it.
constexpr u16 kEscapeAfter = 60;
constexpr i16 kHoverFrames = 90;

constexpr ScriptStep kPodSteps[] = {script_step(hop_step_setup), script_step(hop_step_hop),
                                    script_step(script_step_wait, 60)};
StepScriptWords<kPodSteps> g_pod_script;

HopPodRecord& rec(void* record) { return *static_cast<HopPodRecord*>(record); }
HopPodRecord& owner(void* record) { return rec(record); }
// The cursor is the first member of HopScript, so its address is also that of the script and its
// union. Moving the cursor inside HopScript would break both casts.
HopLocals& hop_locals(StepScriptCursor* cursor) { return reinterpret_cast<HopScript*>(cursor)->hop; }
HoverLocals& hover_locals(StepScriptCursor* cursor) { return reinterpret_cast<HopScript*>(cursor)->hover; }
i32 follow_x() { return g_camera_state.follow_value; }
// Gives 0 to n - 1 from a 15-bit draw: for n = 6 a draw of 16,384 gives 3. The product must fit an
// i32, so n must not go above 65,536; the largest used here is 40,960.
i32 rand_scaled(i32 n) { return (library_rand() * n) >> 15; }

}  // namespace

ScriptKindParts hop_pod_parts(HopPodRecord& p) {
    const HopRow& row = kHopRows[p.copy];
    return {.enemy = &p.header,
            .model = &p.model,
            .shape = &p.shape,
            .target = &p.target,
            .flags = &p.flags,
            .flash_state = &p.flash_state,
            .flash_clut = flash_clut_of(row, p.header.parameter),
            .flash_parts = kFlashParts,
            .debris = debris_of(kExplosion, p.header.parameter)};
}

namespace {

// The playfield y of a screen row at height 0, in world units; false when
// the camera ray misses the plane.
bool row_y(i16 row, i32* y) {
    i32 out = 0;
    // On a miss *y keeps its old value, so the caller has to act on the result: setup empties the
    // script, and the hop falls back to a fixed y.
    if (!screen_row_to_playfield(row, 0, &out)) return false;
    *y = out * 32;
    return true;
}

}  // namespace

const std::array<EnemyKindRows, kHopCopyCount> g_hop_pod_rows =
    kind_copy_rows<HopPodRecord, HopGeneratorRecord, 0x10000, kHopRows, hop_pod_init, hop_generator_init>();

// ---- Generator -----------------------------------------------------------------------------------

i32 hop_generator_init(void* record, HopCopy) {
    auto& g = *static_cast<HopGeneratorRecord*>(record);
    count_generator_setup(g);
    // The value is unused, but the call moves the random sequence on; without it later draws would
    // give other numbers.
    g.random = u16(library_rand());
    g.header.state = hop_generator_run;
    return 1;
}

i32 hop_generator_run(void* record) {
    return count_generator_step(*static_cast<HopGeneratorRecord*>(record), [](HopGeneratorRecord& g) {
        EnemyRecord& e = g.header;
        u32 parameter = e.parameter & kHopAltShot;
        if (g.released == 0) parameter |= e.parameter & kItemBitsMask;
        const LongVector at{e.position[0], e.position[1], e.position[2]};
        if (EnemyRecord* pod = generator_release(&e, generator_sibling_type(e), &at, parameter)) {
            // Up to 20,479 to either side of the camera's follow value; the parity of the
            // remaining count picks the side.
            const i32 offset = (library_rand() * 5) >> 3;
            pod->position[0] = follow_x() + ((g.remaining & 1) ? -offset : offset);
            // Counted only after a successful release, so if the first one fails the item bits go
            // to the next pod instead of being lost.
            ++g.released;
        }
    });
}

// ---- Pod -----------------------------------------------------------------------------------------

i32 hop_pod_init(void* record, HopCopy copy) {
    HopPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    p.copy = u8(copy);
    const HopRow& row = kHopRows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, &p.model, 1, model)) return 0;
    p.flags = 0;
    for (i32& v : e.velocity) v = 0;
    for (u16& a : e.angles) a = 0;
    // The shape and the target get the address of the position, and later calls pass none, so the
    // record must stay where it is while the pod lives.
    shape_init_sphere(&p.shape, reinterpret_cast<LongVector*>(e.position), 3200);
    target_init(&p.target, reinterpret_cast<LongVector*>(e.position), kHopHitPoints, 16);
    p.flash_state = -1;
    if (is_item_carrier(e.parameter))
        for (u32 b = 0; b < 2; ++b) model_replace_clut(&p.model, row.clut, row.carrier_clut, b);
    e.state = hop_pod_run;
    return 1;
}

i32 hop_pod_run(void* record) {
    HopPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    // The cleared flag marks the first run: the script is started here and not in init, and the
    // frame count begins with it.
    if (!(p.flags & kHopAlive)) {
        p.flags |= kHopAlive;
        step_script_init(&p.script.cursor, g_pod_script.start());
        enemy_appeared(&e);
        p.frames = 0;
    }
    // Damage comes before the script, so a pod destroyed in this frame neither moves, fires nor is
    // drawn by the code below.
    if (script_kind_damage<kHopTail>(p)) return 1;
    if (p.frames >= kEscapeAfter && !script_kind_onscreen<kHopTail>(p)) return 1;
    if (step_script_run(&p.script.cursor, &p) == 0) {
        hop_pod_draw(&p);
        ++p.frames;
        return 0;
    }
    enemy_escaped(&e);
    p.flags &= ~kHopAlive;
    e.state = script_kind_release<kHopTail>;
    return 1;
}

void hop_pod_draw(HopPodRecord* p) {
    EnemyRecord& e = p->header;
    Matrix m{};
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_play_lit_due_b(&m, &p->model);
    model_draw(&p->model);
    shape_submit_sphere(&p->shape);
    target_update(&p->target);
}

// ---- Steps ---------------------------------------------------------------------------------------

i32 hop_step_setup(StepScriptCursor* cursor, void* record) {
    HopPodRecord& p = owner(record);
    EnemyRecord& e = p.header;
    i32 y = 0;
    // Row -135 lies outside the firing rows of -110 to 110, so the pod can't shoot before its
    // first hop has brought it in.
    const bool placed = row_y(-135, &y);
    p.hops = 0;
    // Both ends are 2, so rank changes nothing: two hops that end in a hover, then a third that
    // leaves.
    p.hop_limit = u8(rank_lerp(2, 2));
    library_rand();  // drawn and not used
    if (placed) {
        e.position[1] = y;
        e.position[2] = 0;
    } else {
        cursor->script = step_script_empty();  // nowhere to hop: the pod leaves
    }
    step_end(cursor);
    return 0;
}

i32 hop_step_hop(StepScriptCursor* cursor, void* record) {
    HopPodRecord& p = owner(record);
    EnemyRecord& e = p.header;
    HopLocals& h = hop_locals(cursor);
    if (step_first_frame(cursor)) {
        // One draw serves three choices: bit 0 the side of the fallback y, bits 1 and 2 the
        // directions of the two spins.
        const i32 r = library_rand();
        ++p.hops;
        i32 target[2];
        if (p.hops <= p.hop_limit) {
            // The pod heads for the other side of the camera. With the follow value 0, the pod at
            // x = 5,000 and a scaled draw of 2, the target is -(8,192 + 9,216) = -17,408.
            const i32 s = e.position[0] - follow_x() > 0 ? -1 : 1;
            target[0] = follow_x() / 2 + s * (8192 + 4608 * rand_scaled(6));
            const i32 row = -20 - rand_scaled(40) - rank_lerp(12, 0);
            if (!row_y(i16(row), &target[1])) {
                const i32 d = 4096 + rand_scaled(6144);
                target[1] = 20480 + ((r & 1) ? -d : d);
            }
            h.frames = i16((p.hops == 1 ? 44 : 54) + rand_scaled(14));
        } else {
            // The leaving hop aims beyond row -135, where setup placed the pod; the fixed y serves
            // when the ray misses the plane.
            if (!row_y(-150, &target[1])) target[1] = 2816 * 32;
            target[0] = follow_x() - 20480 + rand_scaled(40960);
            h.frames = i16(80 + rand_scaled(15));
        }
        const i32 t = h.frames;
        for (int i = 0; i < 2; ++i) {
            // Solves for a hop that slows to almost nothing at the target after t steps, with 8
            // fraction bits. From 0 to 10,000 in 50 frames: accel is -2,048 and the starting speed
            // 103,424; the first step moves 396 units, the last 4, and the sum is 2,560,000, or
            // 10,000 << 8. t is at least 44, so the divisor is never zero.
            h.accel[i] = ((e.position[i] - target[i]) << 9) / (t * t);
            h.speed[i] = -(h.accel[i] * t) - h.accel[i] / 2;
            h.at[i] = e.position[i] << 8;
        }
        h.spin_y = i16(640 + (library_rand() & 255));
        h.spin_z = i16(640 + (library_rand() & 255));
        if (r & 2) h.spin_y = i16(-h.spin_y);
        if (r & 4) h.spin_z = i16(-h.spin_z);
    }
    // QUIRK: the parabola takes T whole steps, so the pod lands within
    // truncation of its target still moving at -a / 2 (HopPod.OneHopsTrajectory).
    if (h.frames >= 1) {
        for (int i = 0; i < 2; ++i) {
            h.speed[i] += h.accel[i];
            h.at[i] += h.speed[i];
            e.position[i] = h.at[i] >> 8;
            // The last value stays in the record after landing, and the hover drifts on at half of
            // it.
            e.velocity[i] = h.speed[i] >> 8;
        }
        h.spin_y = i16(h.spin_y * 89 / 90);
        h.spin_z = i16(h.spin_z * 89 / 90);
        e.angles[1] = u16(e.angles[1] + h.spin_y);
        e.angles[2] = u16(e.angles[2] + h.spin_z);
    }
    if (--h.frames >= 1) return 0;
    // The last hop ends the script entry and lets the wait follow; an earlier one swaps in the
    // pause and keeps the script at the same entry.
    if (p.hops > p.hop_limit) step_end(cursor);
    else step_replace(cursor, hop_step_pause);
    return 0;
}

i32 hop_step_pause(StepScriptCursor* cursor, void*) {
    step_replace(cursor, hop_step_hover);
    return 0;
}

i32 hop_step_hover(StepScriptCursor* cursor, void* record) {
    HopPodRecord& p = owner(record);
    EnemyRecord& e = p.header;
    HoverLocals& h = hover_locals(cursor);
    // The hop has left its own values in the shared union, so each local the hover reads must be
    // set here.
    if (step_first_frame(cursor)) {
        h.frames = kHoverFrames;
        h.spin_y = h.spin_z = 0;
        h.spin_accel_y = i16(32 + (library_rand() & 15));
        h.spin_accel_z = i16(69 + (library_rand() & 15));
        const PlayerRecord& player = g_players[0];
        const i32 aim = fixed_atan2(player.y - e.position[1], player.x - e.position[0]) << 4;
        // Aimed once per hover, not per shot, with an error of -15 to 14 degrees.
        h.aim = u16(aim + (rand_scaled(30) - 15) * 65536 / 360);
        h.narrow = (library_rand() & 3) == 0 ? 1 : 0;
        h.shots_left = i16(rank_lerp(3, 9));
        h.shot_timer = h.pause = 0;
    }
    if (--h.frames < 0) {
        step_replace(cursor, hop_step_hop);
        return 1;
    }
    // The tumble is driven for the first 44 frames only; after that the 89/90 drag lets it run
    // down.
    if (h.frames > 45) {
        h.spin_y = i16(h.spin_y + h.spin_accel_y);
        h.spin_z = i16(h.spin_z + h.spin_accel_z);
    }
    h.spin_y = i16(h.spin_y * 89 / 90);
    h.spin_z = i16(h.spin_z * 89 / 90);
    e.angles[1] = u16(e.angles[1] + h.spin_y);
    e.angles[2] = u16(e.angles[2] + h.spin_z);
    e.position[0] += e.velocity[0] >> 1;
    e.position[1] += e.velocity[1] >> 1;
    if (!target_in_bounds(p.target, kFiring) || h.shots_left <= 0) return 0;
    if (h.pause != 0) {
        --h.pause;
        return 0;
    }
    // The timer starts at 0, so the first shot leaves as soon as the pod is inside the firing
    // bounds.
    if (--h.shot_timer > 0) return 0;
    // The count drops before the test, so a start value of 3 gives two shots and then the pause.
    if (--h.shots_left > 0) {
        h.shot_timer = i16(rand_scaled(5) + rank_lerp(26, 18));
        const bool left = (library_rand() & 1) != 0;
        // 2,184 is about 12 degrees and 728 about 4; the narrow fan brings in only the positive
        // side.
        const u16 angle = u16(h.aim + (h.narrow ? (left ? 728 : -2184) : (left ? 2184 : -2184)));
        Matrix m{};
        rot_matrix_z(angle >> 4, &m);
        // The shot starts 4,608 units from the centre, along its own direction.
        const ShortVector arm{4608, 0, 0, 0};
        LongVector muzzle;
        apply_matrix(&m, &arm, &muzzle);
        muzzle.x += e.position[0];
        muzzle.y += e.position[1];
        muzzle.z += e.position[2];
        const AnglePair pair{angle, 0};
        if (e.parameter & kHopAltShot)
            spawn_shot_ex(2, nullptr, &muzzle, 10, &pair, i16(rank_lerp(0, 2)), 112, u16(-32), 0);
        else
            spawn_shot(5, &muzzle, 10, &pair, 4, 0, 6);
    } else {
        // Far longer than the 90 frames of a hover, so this ends the firing until the next hover
        // sets everything anew.
        h.pause = i16(999 + rand_scaled(10));
        h.shots_left = i16(rank_lerp_split(0, 1, 3, 5));
    }
    return 0;
}
