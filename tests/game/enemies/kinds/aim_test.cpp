// Every gun, arm, head and heading of an enemy kind that turns toward
// player 1: with the ship at one place, then at another, the part comes
// round to the angle its kind gives toward the ship there.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "game/enemies/kinds/armoured_gunship.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/enemy_cross_rotor.h"
#include "game/enemies/kinds/enemy_f1.h"
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/hop_pod.h"
#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kinds/trail_fighter.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/kinds/folding_gunship.h"
#include "game/enemies/kinds/launch_carrier.h"
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kinds/serpent.h"
#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/enemies/kinds/turret_craft.h"
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/kinds/volley_gunship.h"
#include "game/play/motion/motion.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_gunship.h"
#include "game/enemies/kinds/enemy_lander.h"
#include "game/enemies/kinds/enemy_rotorcraft.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/enemy_warp_strafer.h"
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "tests/support/aim_table.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr ScriptStep kChaseOnly[] = {script_step(path_step_chase)};
StepScriptWords<kChaseOnly> g_chase_only;

using test_support::Aim;
using test_support::AimRow;
using test_support::angle_off;
using test_support::toward_ship;

class KindAim : public test_support::KindHarness {
protected:
    void check(const std::vector<AimRow>& rows) {
        test_support::expect_aims_follow(rows, [this](i32 x, i32 y) { player_at(x, y); });
    }

    // The playfield point under a camera-space point (world units).
    static LongVector on_playfield(const i32 camera_point[3]) {
        LongVector p{camera_point[0], camera_point[1], camera_point[2]};
        project_to_playfield_screen(&p, &p);
        return p;
    }
    // The playfield point under a world-space position.
    static LongVector world_on_playfield(const i32 world[3]) {
        i32 c[3];
        world_to_camera(c, world);
        return on_playfield(c);
    }

    // ---- Families and world kinds --------------------------------------------------------

    // F4 hovering: its heading toward the ship, from where it is on the
    // plane.
    Aim f4() {
        stage(kStage1);
        model_file(kF4Rows[kF4Stage1].model_file, 1);
        auto* f = spawn<F4Record>(kind_type_id(kF4Rows[kF4Stage1]), {0, 0, -32768}, 0x0201);
        frame();
        f->header.state = enemy_f4_state_hover;
        return {.frame = [this, f] {
                    f->timer = 0;  // hovering on
                    f->header.position[0] = 8000, f->header.position[1] = 20000, f->header.position[2] = 0;
                    screen_at(&f->target, 0, 0);
                    frame();
                },
                .aimed = [f] { return i32(f->header.angles[2]); },
                .wanted = [f] { return toward_ship(f->header.position[0], f->header.position[1]); }};
    }

    // F6 in its aim: the heading a quarter turn short of the ship.
    Aim f6() {
        stage(kStage4);
        model_file(kF6Rows[kF6Stage4].model_file, 2);
        auto* f = spawn<F6Record>(kind_type_id(kF6Rows[kF6Stage4]), {0, 0, 0}, 0);
        frame();
        return {.frame = [this, f] {
                    f->phase = kF6Aim;
                    f->timer = 0;  // aiming on
                    f->header.position[0] = -6000, f->header.position[1] = 16000, f->header.position[2] = 0;
                    frame();
                },
                .aimed = [f] { return i32(f->header.angles[2]); },
                .wanted = [f] { return toward_ship(f->header.position[0], f->header.position[1]) - 0x4000; }};
    }

    // A world kind's turret (F8, the rotorcraft, the gunship): its heading
    // plus the turret's turn, a quarter turn short of the ship seen from the
    // hull's place on the playfield.
    Aim world_turret(EnemyRecord* e, const u16* turret_z, std::function<void()> hold) {
        return {.frame = [this, e, hold] {
                    e->position[0] = 4000, e->position[1] = 12000, e->position[2] = 0;
                    hold();
                    frame();
                },
                .aimed = [e, turret_z] { return i32(u16(e->angles[2] + *turret_z)); },
                .wanted = [e] {
                    const LongVector p = world_on_playfield(e->position);
                    return toward_ship(p.x, p.y) - 0x4000;
                }};
    }
    Aim f8() {
        stage(kStage4);
        model_file(kF8Rows[kF8Stage4].model_file, 3);
        auto* f = spawn<F8Record>(kind_type_id(kF8Rows[kF8Stage4]), {0, 0, 0}, 0);
        frame();
        return world_turret(&f->header, &f->turret_angles[2], [] {});
    }
    Aim rotorcraft() {
        stage(kStage4);
        model_file(kRotorcraftModelFile, 4);
        auto* r = spawn<RotorcraftRecord>(kind_type_id(kRotorcraftRows[kRotorcraftStage4]), {0, 0, 0}, 1);
        frame();
        EXPECT_TRUE(frames_until("the rotorcraft's attack", 200,
                                 [&] { return r->header.state == enemy_rotorcraft_state_attack; }));
        return world_turret(&r->header, &r->turret_angles[2], [this, r] { screen_at(&r->target, 0, 0); });
    }
    Aim gunship() {
        stage(kStage4);
        model_file(kGunshipModelFile, 2);
        auto* g = spawn<GunshipRecord>(kind_type_id(kGunshipRows[kGunshipStage4]), {0, 0, 0}, 0x0801);
        frame();
        g->header.state = enemy_gunship_state_hover;
        return world_turret(&g->header, &g->turret_angles[2], [this, g] {
            g->header.velocity[0] = g->header.velocity[1] = g->header.velocity[2] = 0;
            screen_at(&g->target, 0, 0);
        });
    }

    // F11 of an odd pattern in its attack: its course straight away from
    // the ship (its muzzle faces back along it).
    Aim f11() {
        stage(kStage2);
        model_file(kF11Rows[kF11Stage2].model_file, 4);
        auto* f = spawn<F11Record>(kind_type_id(kF11Rows[kF11Stage2]), {0, 0, 0}, 0x11);
        frame();
        f->header.state = enemy_f11_state_attack;
        return {.frame = [this, f] {
                    f->shots_left = 5;  // attacking on
                    f->shot_timer = 0;
                    f->header.position[0] = 6000, f->header.position[1] = 24000, f->header.position[2] = 0;
                    screen_at(&f->target, 0, 0);
                    frame();
                },
                .aimed = [f] { return i32(f->header.angles[2]); },
                .wanted = [f] { return toward_ship(f->header.position[0], f->header.position[1]) + 0x8000; }};
    }

    // The warp strafer leaving: its heading straight away from the ship.
    Aim warp_strafer() {
        stage(kStage3);
        model_entries(kWarpStraferModelFile, {{.entry = 2, .objects = 1, .clut = 0x413C}});
        auto* w = spawn<WarpStraferRecord>(kind_type_id(kWarpStraferRows[kWarpStraferStage3]), {}, 1);
        frame();
        w->header.state = enemy_warp_strafer_state_leave;
        return {.frame = [this, w] {
                    w->header.position[0] = -4000, w->header.position[1] = 20000, w->header.position[2] = 0;
                    screen_at(&w->target, 0, 0);
                    frame();
                },
                .aimed = [w] { return i32(w->heading.current); },
                .wanted = [w] { return toward_ship(w->header.position[0], w->header.position[1]) + 0x8000; }};
    }

    // The lander, landed: it turns to charge at the ship where it was as
    // it landed (held at its landing point here).
    Aim lander() {
        stage(kStage4);
        model_file(154, 2);  // the stage-4 lander's models
        auto* l = spawn<LanderRecord>(kind_type_id(kLanderRows[kLanderStage4]), {12000, 8000, 0}, 0);
        frame(2);
        EXPECT_EQ(l->header.state, enemy_lander_state_charge);
        return {.frame = [this, l] {
                    l->header.position[0] = 12000, l->header.position[1] = 8000;
                    screen_at(&l->target, 0, 0);
                    frame();
                },
                .aimed = [l] { return i32(l->header.angles[2]); },
                .wanted = [] { return toward_ship(12000, 8000); },
                .frames = 60};
    }

    // The tank's turret, told to aim: toward the ship from the tank's
    // point in the camera's frame.
    Aim tank() {
        stage(kStage2);
        model_file(kTankModelFile, 2);
        auto* t = spawn<TankRecord>(kind_type_id(kTankRows[kTankStage2]), {0, 16384, 0}, 11);
        frame(2);
        return {.frame = [this, t] {
                    t->header.position[0] = 2000, t->header.position[1] = 16384;
                    t->turret.turret_flags |= kTurretAim;
                    frame();
                },
                .aimed = [t] { return i32(t->turret.angle); },
                .wanted = [t] {
                    i32 c[3];
                    world_to_camera(c, t->header.position);
                    return toward_ship(c[0], c[1]);
                }};
    }

    // The cross rotor homing: its heading a quarter turn short of a point
    // 8,192 beyond the ship, seen from its point on the playfield (held
    // deep below the plane here, under the game's camera: the identity
    // would show it nowhere).
    Aim cross_rotor() {
        stage(kStage9);
        model_file(kCrossRotorModelFile, 3);
        auto* r = spawn<CrossRotorRecord>(kind_type_id(kCrossRotorRows[kCrossRotorStage9]), {0, 0, -20000}, 0);
        game_camera({0, 0, 0});
        frame();
        r->script_index = 1;  // straight to the homing row
        r->header.state = enemy_cross_rotor_script_next;
        frame();
        return {.frame = [this, r] {
                    r->counter = 0;  // homing on, still far from the plane
                    r->header.position[0] = 5000, r->header.position[1] = 20000, r->header.position[2] = -20000;
                    screen_at(&r->target, 0, 0);
                    frame();
                },
                .aimed = [r] { return i32(r->header.angles[2]); },
                .wanted = [r] {
                    // Toward (ship x, ship y + 8,192): from the point 8,192 lower.
                    const LongVector s = on_playfield(r->header.position);
                    return toward_ship(s.x, i64(s.y) - 8192) - 0x4000;
                }};
    }

    // The seeker pod homing: its heading toward the ship from where it is
    // on the playfield.
    Aim seeker_pod() {
        stage(kStage5);
        model_file(kSeekerPodModelFile, 3);
        auto* p = spawn<SeekerPodRecord>(kind_type_id(kSeekerPodRows[kSeekerPodStage5]), {0, 20000, -4096}, 0);
        frame();
        EXPECT_TRUE(frames_until("the seeker pod's homing", 300,
                                 [&] { return p->header.state == enemy_seeker_pod_state_home; }));
        return {.frame = [this, p] {
                    p->timer = 0;  // homing on
                    p->header.position[0] = -3000, p->header.position[1] = 20000, p->header.position[2] = 0;
                    screen_at(&p->target, 0, 0);
                    frame();
                },
                .aimed = [p] { return i32(p->aim); },
                .wanted = [p] {
                    const LongVector at = on_playfield(p->header.position);
                    return toward_ship(at.x, at.y);
                }};
    }

    // F2 in its scripted attack: its heading toward the ship.
    Aim f2() {
        stage(kStage2);
        model_file(kF2Rows[kF2Stage2].model_file, 1);
        auto* f = spawn<F2Record>(kind_type_id(kF2Rows[kF2Stage2]), {0, 0, 0}, 1u << 24 | 3u << 16);  // script 1
        EXPECT_TRUE(frames_until("F2's attack step", 400, [&] { return f->script.cursor.step == enemy_f2_step_attack; }));
        return {.frame = [this, f] {
                    f->script.locals.step_timer = 300;  // aiming on
                    f->header.position[0] = 5000, f->header.position[1] = 20000;
                    screen_at(&f->target, 0, 0);
                    frame();
                },
                .aimed = [f] { return i32(f->header.angles[2]); },
                .wanted = [f] { return toward_ship(f->header.position[0], f->header.position[1]); }};
    }

    // The rotor gunship in its aim: its nose a quarter turn short of the
    // ship.
    Aim rotor_gunship() {
        stage(kStage1);
        model_file(kRotorRows[kRotorStage1].model_file, 2, kRotorRows[kRotorStage1].flash_clut);
        auto* r = spawn<RotorGunshipRecord>(kind_type_id(kRotorRows[kRotorStage1]), {}, 0);
        frame();
        return {.frame = [this, r] {
                    r->phase = kRotorAim;
                    r->phase_frame = 1;  // aiming on, no shot
                    r->header.position[0] = 7000, r->header.position[1] = 18000, r->header.position[2] = 0;
                    screen_at(&r->target, 0, 0);
                    frame();
                },
                .aimed = [r] { return i32(r->header.angles[2]); },
                .wanted = [r] { return toward_ship(r->header.position[0], r->header.position[1]) - 0x4000; }};
    }

    // A path fighter in its chase: its heading toward the ship.
    Aim path_fighter() {
        stage(kStage6);
        model_file(kPathRows[kPathStage6].model_file, 4, kPathRows[kPathStage6].clut);
        auto* f = spawn<PathFighterRecord>(kind_type_id(kPathRows[kPathStage6]), {0, 20000, 0}, 0);
        frame();
        f->flags &= ~(kPathLight | kPathWorld);
        step_script_init(&f->cursor, g_chase_only.start());
        return {.frame = [this, f] {
                    f->step.frame = 0;  // chasing on
                    f->header.position[0] = -8000, f->header.position[1] = 20000, f->header.position[2] = 0;
                    screen_at(&f->target, 0, 0);
                    frame();
                },
                .aimed = [f] { return i32(f->header.angles[2]); },
                .wanted = [f] { return toward_ship(f->header.position[0], f->header.position[1]); }};
    }

    // The turret craft's turret: toward the ship's screen point taken back
    // onto the plane at the craft's depth. The game's camera here (the
    // identity turns no y, so the ship's point would come back mirrored).
    Aim turret_craft() {
        stage(kCraftRows[kCraftStage2].stage);
        model_file(kCraftRows[kCraftStage2].model_file, 7);
        game_camera({0, 0, 0});
        auto* c = spawn<TurretCraftRecord>(kind_type_id(kCraftRows[kCraftStage2]), {0, 8000, 0}, 0);
        frame(3);
        return {.frame = [this, c] {
                    c->craft_flags &= u8(~kCraftTurretAlong);
                    c->header.position[0] = 3000, c->header.position[1] = 16000, c->header.position[2] = 0;
                    frame();
                },
                .aimed = [c] { return i32(c->turret.angle); },
                .wanted = [c] {
                    i32 at[3];
                    world_to_camera(at, c->header.position);
                    return toward_ship(at[0], at[1]);
                },
                .tolerance = 400};
    }

    // ---- Aims taken once ----------------------------------------------------------------

    // The newest shot of a type (the pool does not run here: it stays
    // where it left), through a frame that fires it.
    Aim volley(std::function<void()> frame, u16 type, i32 tolerance) {
        auto shot = std::make_shared<ShotRecord*>(nullptr);
        return {.frame = [this, frame, type, shot] {
                    const std::vector<ShotRecord*> before = shots(type);
                    frame();
                    for (ShotRecord* s : shots(type))
                        if (std::find(before.begin(), before.end(), s) == before.end()) *shot = s;
                },
                .aimed = [shot] { return i32((*shot)->angle); },
                .wanted = [shot] { return toward_ship((*shot)->position[0], (*shot)->position[1]); },
                .frames = 300,
                .tolerance = tolerance,
                .ready = [shot] { return *shot != nullptr; }};
    }

    // The swoop fighter's start: its heading halfway between straight down
    // the screen and the ship.
    Aim swoop_fighter() {
        stage(kStage1);
        model_file(kSwoopModelFile, 1, kSwoopClut);
        auto* f = spawn<SwoopFighterRecord>(kind_type_id(kSwoopRows[kSwoopStage1]), {8000, 0, 0});
        frame();
        const i32 x = f->header.position[0], y = f->header.position[1];
        return {.frame = [] {},
                .aimed = [f] { return f->heading >> 12; },
                .wanted = [x, y] {
                    const i32 to_ship = u16(toward_ship(x, y));
                    return (to_ship - 0xC000) / 2 + 0xC000;
                },
                .frames = 0};
    }

    // The hop pod's hover: its fan aimed at the ship, give or take 15
    // degrees.
    Aim hop_pod() {
        stage(kStage2);
        model_file(kHopRows[kHopStage2].model_file, 1, kHopRows[kHopStage2].clut);
        auto* p = spawn<HopPodRecord>(kind_type_id(kHopRows[kHopStage2]), {0, 0, 0}, 0);
        frame();
        EXPECT_TRUE(frames_until("the hop pod's hover", 400, [&] { return p->script.cursor.step == hop_step_hover; }));
        return {.frame = [this] { frame(); },  // the hover's first frame takes the aim
                .aimed = [p] { return i32(p->script.hover.aim); },
                .wanted = [p] { return toward_ship(p->header.position[0], p->header.position[1]); },
                .frames = 1,
                .tolerance = 15 * 65536 / 360 + 200};
    }

    // F1's volley at rank 64: one shot, at the ship.
    Aim f1_volley() {
        stage(kStage2);
        g_rank = 64;
        model_file(12, 1);  // stage 2's F1 models
        auto* f = spawn<F1Record>(kind_type_id(kF1Rows[kF1Stage2]), {0, 0, 0}, 0x0500);
        frame();
        f->header.state = enemy_f1_state_volley;
        f->timer = 0;
        return volley(
            [this, f] {
                f->header.position[0] = 6000, f->header.position[1] = 16000, f->header.position[2] = 0;
                screen_at(&f->target, 0, 0);
                frame();
            },
            kShotSpinningBullet, 200);
    }

    // F5's hover shot (rank 80: at once): at the ship, give or take 64 x 16.
    Aim f5_shot() {
        stage(kStage2);
        g_rank = 80;
        model_file(kF5Rows[kF5Stage2].model_file, 1);
        auto* f = spawn<F5Record>(kind_type_id(kF5Rows[kF5Stage2]), {0, -10000, 0}, 0);
        frame();
        f->timer = 55;  // the rise's last frame
        return volley([this] { frame(); }, kShotSpinningBullet, 64 * 16 + 200);
    }

    // F9's pair in its attack: one shot each side of the ship, 512 to
    // 1,535 off.
    Aim f9_pair() {
        stage(kStage4);
        g_rank = 64;
        model_file(kF9Rows[kF9Stage4].model_file, 1);
        spawn(kind_type_id(kF9Rows[kF9Stage4]), {-80000, 10000, 0}, 0);
        frame();
        return {.frame = [this] { frame(); },
                .aimed = [] {
                    const std::vector<ShotRecord*> pair = shots(kShotSpinningBullet);
                    return i32(u16(pair[0]->angle + angle_off(pair[1]->angle, pair[0]->angle) / 2));
                },
                .wanted = [] {
                    const ShotRecord* s = shots(kShotSpinningBullet)[0];
                    return toward_ship(s->position[0], s->position[1]);
                },
                .frames = 300,
                .tolerance = (1535 - 512) / 2 + 200,
                .ready = [] { return shots(kShotSpinningBullet).size() == 2; }};
    }

    // The trail fighter's death burst at rank 0: one shot at the ship
    // seen from its point on the playfield, give or take 4,096.
    Aim trail_burst() {
        stage(kStage6);
        g_rank = 0;
        model_file(kTrailRows[kTrailStage6].model_file, 1, kTrailRows[kTrailStage6].clut);
        auto* f = spawn<TrailFighterRecord>(kind_type_id(kTrailRows[kTrailStage6]), {4096, 20000, -4096}, 6);
        frame();
        lock_hit(&f->target, 512);
        return volley([this] { frame(); }, 4, 4096 + 200);
    }

    // ---- Multi-part kinds ----------------------------------------------------------------

    // The claw cruiser in its beam mode with both arms unfolded and no
    // beam: each arm turns toward the ship seen from its point on the
    // playfield, each gun from its own, both relative to the hull.
    ClawCruiserRecord* cruiser_beaming() {
        stage(kStage6);
        model_entries(kClawCruiserRows[kClawCruiserStage6].model_file,
                      {{.entry = kBeamModelEntry, .objects = 1},
                       {.entry = kClawCruiserFirstEntry, .objects = 16},
                       {.entry = kClawCruiserSecondEntry, .objects = 16}});
        auto* c = spawn<ClawCruiserRecord>(kind_type_id(kClawCruiserRows[kClawCruiserStage6]), {}, 0);
        frame();
        EXPECT_TRUE(frames_until("the cruiser's beam mode", 800, [&] { return c->mode == 3; }, [&] {
            frame();
            shot_frame();
            effect_frame();
        }));
        c->row = 10;  // past the course table: the mode stays
        // Its beams put out: the guns aim while their arm holds none.
        for (ObjectHandle& b : c->beams) {
            if (ShotRecord* s = shot_from_handle(&b)) s->state = nullptr;
            b.slot = kNoSlot;
        }
        return c;
    }
    Aim cruiser_part(ClawCruiserRecord* c, const AngleApproach* block, const i32* point) {
        return {.frame = [this, c] {
                    c->mode_timer = 40;  // the beams' time never comes
                    c->header.angles[2] = c->heading.current = c->heading.target = 0xC000;  // its nose down the screen
                    c->header.position[0] = c->header.position[1] = 0;
                    frame();
                },
                .aimed = [c, block] { return i32(u16(block->current + c->header.angles[2])); },
                .wanted = [point] {
                    const LongVector p = on_playfield(point);
                    return toward_ship(p.x, p.y);
                }};
    }
    // The folding gunship, its shots spent in the attack: its nose toward
    // the ship.
    Aim folding_gunship() {
        stage(kStage5);
        model_file(kFoldingRows[kFoldingStage5].model_file, 7);
        auto* g = spawn<FoldingGunshipRecord>(kind_type_id(kFoldingRows[kFoldingStage5]), {0, 0, -20000}, 0x100);
        frame();
        EXPECT_TRUE(frames_until("the folding gunship's rise", 100, [&] { return g->header.state == folding_gunship_rise; }));
        g->header.state = folding_gunship_attack;
        return {.frame = [this, g] {
                    g->frame_counter = 0;  // attacking on, its shots spent
                    g->shots_left = 0;
                    g->header.position[0] = 3000, g->header.position[1] = 22000, g->header.position[2] = 0;
                    screen_at(&g->target, 0, 0);
                    frame();
                },
                .aimed = [g] { return i32(g->header.angles[2]); },
                .wanted = [g] { return toward_ship(g->header.position[0], g->header.position[1]); }};
    }

    // The twin-arm gunship attacking between bursts: the body faces the
    // ship and each arm turns toward it from the arm's point on the
    // playfield, relative to the body.
    TwinArmGunshipRecord* twin_arm_attacking() {
        stage(kStage2);
        model_file(kTwinArmRows[kTwinArmStage2].model_file, 4, kTwinArmRows[kTwinArmStage2].flash_clut);
        auto* g = spawn<TwinArmGunshipRecord>(kind_type_id(kTwinArmRows[kTwinArmStage2]), {0, 0, -20000}, 0);
        frame();
        g->header.state = twin_arm_gunship_rise;  // straight to the play plane
        g->header.position[2] = 1;
        EXPECT_TRUE(frames_until("the twin-arm gunship's attack", 800,
                                 [&] { return g->header.state == twin_arm_gunship_attack; }));
        return g;
    }
    Aim twin_arm(std::function<i32(TwinArmGunshipRecord*)> aimed, std::function<i32(TwinArmGunshipRecord*)> wanted) {
        TwinArmGunshipRecord* g = twin_arm_attacking();
        return {.frame = [this, g] {
                    g->timer = 0;  // attacking on, between bursts
                    g->volley_timer = 0;
                    g->firing = 0;
                    g->header.position[0] = -2000, g->header.position[1] = 20000, g->header.position[2] = 0;
                    screen_at(&g->body_target, 0, 0);
                    frame();
                },
                .aimed = [g, aimed] { return aimed(g); },
                .wanted = [g, wanted] { return wanted(g); }};
    }
    Aim twin_arm_body() {
        return twin_arm([](TwinArmGunshipRecord* g) { return i32(g->header.angles[2]); },
                        [](TwinArmGunshipRecord* g) { return toward_ship(g->header.position[0], g->header.position[1]); });
    }
    Aim twin_arm_arm(i32 k) {
        return twin_arm([k](TwinArmGunshipRecord* g) { return i32(u16(g->header.angles[2] + g->arm_angle[k].current)); },
                        [k](TwinArmGunshipRecord* g) {
                            const LongVector p = on_playfield(g->arm_point[k]);
                            return toward_ship(p.x, p.y);
                        });
    }

    // The twin-claw enemy's turret, tracking: its barrel (pointing back
    // along it) toward the ship from the muzzle far along it on the
    // playfield.
    Aim twin_claw() {
        stage(kStage3);
        model_file(kTwinClawRows[kTwinClawStage3].model_file, kTwinClawModels);
        model_file(kHomingMissileModelFile, 1);
        auto* t = spawn<TwinClawRecord>(kind_type_id(kTwinClawRows[kTwinClawStage3]), {}, kTwinClawNoMissiles);
        frame(2);
        t->turret_state = twinclaw_turret_idle;
        return {.frame = [this, t] {
                    t->turret_flags |= kTurretTracking;
                    t->turret_flags &= ~(kTurretBurst | kTurretSalvo);
                    t->header.position[0] = 0, t->header.position[1] = 30000;
                    frame();
                },
                .aimed = [t] { return i32(u16(t->header.angles[2] + t->turret_angle)) + 0x8000; },
                .wanted = [t] {
                    const Matrix& w = t->turret_node.world;
                    const LongVector far{-5760, 0, 2816};
                    LongVector m;
                    apply_matrix_long(&w, &far, &m);
                    const i32 at[3] = {m.x + w.t[0] * 32, m.y + w.t[1] * 32, m.z + w.t[2] * 32};
                    const LongVector p = on_playfield(at);
                    return toward_ship(p.x, p.y);
                }};
    }

    // A serpent segment homing in its attack: its turn toward the ship.
    Aim serpent_segment() {
        stage(kSerpentStage);
        model_file(kSerpentModelFile, 7);
        auto* s = spawn<SerpentRecord>(stage_type_id(kSerpentRow), {}, 0);
        frame();
        EXPECT_TRUE(frames_until("the serpent's release", 3000, [&] { return (s->flags & kSerpentReleased) != 0; }));
        SerpentSegment& g = s->segments[5];
        const auto on_screen = [this, s] {
            for (SerpentSegment& k : s->segments) screen_at(&k.target, 0, 0);
            screen_at(&s->target, 0, 0);
        };
        EXPECT_TRUE(frames_until("the segment's attack", 200, [&] { return g.cursor.step == serpent_seg_step_attack; },
                                 [&] {
                                     on_screen();
                                     frame();
                                 }));
        return {.frame = [this, &g, on_screen] {
                    g.step.attack.homing = 150;  // homing on
                    g.step.attack.shots = 0;
                    g.position[0] = 9000, g.position[1] = 20000, g.position[2] = 0;
                    on_screen();
                    frame();
                },
                .aimed = [&g] { return i32(g.step.attack.turn); },
                .wanted = [&g] { return toward_ship(g.position[0], g.position[1]); }};
    }

    // The volley gunship between its pairs: its heading straight away from
    // the ship below it.
    Aim volley_gunship() {
        stage(kStage3);
        model_file(kVolleyRows[kVolleyStage3].model_file, 5, kVolleyFlashClut);
        auto* v = spawn<VolleyGunshipRecord>(kind_type_id(kVolleyRows[kVolleyStage3]), {0, 0, 0}, 0);
        frame();
        EXPECT_TRUE(frames_until("the volleys", 600, [&] { return v->header.state == volley_gunship_volleys; }));
        return {.frame = [this, v] {
                    v->volley = 0;  // between the pairs of its first volley
                    v->shot_count = i16(v->volley_shots / 2);
                    v->timer = 0;
                    v->header.position[0] = 0, v->header.position[1] = 20000, v->header.position[2] = 0;
                    screen_at(&v->target, 0, 0);
                    frame();
                },
                .aimed = [v] { return i32(v->header.angles[2]); },
                .wanted = [v] { return toward_ship(v->header.position[0], v->header.position[1]) + 0x8000; }};
    }

    // The armoured gunship's barrage: each gun's shot of every pair aimed
    // afresh at the ship from where it leaves (the gun's point on the
    // playfield).
    Aim armoured_gun(i32 k) {
        stage(kStage2);
        g_rank = 64;
        model_file(kArmouredRows[kArmouredStage2].model_file, 4, kArmouredFlashClut);
        auto* g = spawn<ArmouredGunshipRecord>(kind_type_id(kArmouredRows[kArmouredStage2]), {}, kArmouredPlain);
        frame();
        screen_at(&g->target, 0, -161);  // through the top on its first pass
        frame();
        const auto held = [this, g] {
            for (i32& p : g->header.position) p = 0;
            g->base_y = 0;
            g->header.velocity[1] = 0;
            screen_at(&g->target, 0, 0);
            frame();
        };
        EXPECT_TRUE(frames_until("the barrage", 2000, [&] { return g->attack_phase >= 2; }, held));
        // The newest pair, gun 0's (the left one) first; the shot pool does
        // not run here, so they stay where they left.
        auto pair = std::make_shared<std::vector<ShotRecord*>>();
        return {.frame = [this, g, held, pair] {
                    g->first_sweep = 0;  // the barrage goes on, each pair straight
                    const std::vector<ShotRecord*> before = shots(2);
                    held();
                    std::vector<ShotRecord*> fresh;
                    for (ShotRecord* s : shots(2))
                        if (std::find(before.begin(), before.end(), s) == before.end()) fresh.push_back(s);
                    if (fresh.size() != 2) return;
                    std::sort(fresh.begin(), fresh.end(),
                              [](const ShotRecord* a, const ShotRecord* b) { return a->position[0] < b->position[0]; });
                    *pair = fresh;
                },
                .aimed = [pair, k] { return pair->empty() ? 0 : i32((*pair)[k]->angle); },
                .wanted = [pair, k] {
                    return pair->empty() ? 0x8000 : toward_ship((*pair)[k]->position[0], (*pair)[k]->position[1]);
                }};
    }

    // A carrier drone homing on the plane: its heading toward the ship.
    Aim carrier_drone() {
        stage(kLaunchCarrierStage);
        model_file(kCarrierDroneModelFile, 1);
        auto* d = spawn<CarrierDroneRecord>(stage_type_id(kCarrierDroneRow), {0, 20000, 0});
        d->pitch = {0, 0, 0, 1344};
        d->heading = {49152, 49152, 0, 160};
        frame();
        d->header.state = carrier_drone_home;
        return {.frame = [this, d] {
                    d->header.position[0] = 4000, d->header.position[1] = 20000;
                    screen_at(&d->target, 0, 0);
                    frame();
                },
                .aimed = [d] { return i32(d->heading.current); },
                .wanted = [d] { return toward_ship(d->header.position[0], d->header.position[1]); }};
    }

    Aim cruiser_arm(i32 k) {
        ClawCruiserRecord* c = cruiser_beaming();
        Aim a = cruiser_part(c, &c->arm_aim[k], c->arm_point[k]);
        a.frames = 400;  // the beam mode turns the arms slowly
        return a;
    }
    Aim cruiser_gun(i32 k) {
        ClawCruiserRecord* c = cruiser_beaming();
        return cruiser_part(c, &c->gun_aim[k], c->gun_point[k]);
    }
};

TEST_F(KindAim, FamiliesAndWorldKindsTurnTowardTheShip) {
    check({
        {"F4's heading in its hover", [this] { return f4(); }, {{-40000, -40000}, {40000, -30000}}},
        {"F6's heading in its aim", [this] { return f6(); }, {{-40000, -40000}, {40000, -30000}}},
        {"F8's turret", [this] { return f8(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the rotorcraft's turret", [this] { return rotorcraft(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the gunship's turret", [this] { return gunship(); }, {{-40000, -40000}, {40000, -30000}}},
        {"F11's course in its attack", [this] { return f11(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the warp strafer's heading as it leaves", [this] { return warp_strafer(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the lander's charge", [this] { return lander(); }, {{-40000, -40000}, {40000, -30000}}, true},
        {"the tank's turret", [this] { return tank(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the seeker pod's homing", [this] { return seeker_pod(); }, {{-40000, -40000}, {40000, -30000}}},
        {"F2's heading in its attack", [this] { return f2(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the rotor gunship's nose in its aim", [this] { return rotor_gunship(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the path fighter's heading in its chase", [this] { return path_fighter(); }, {{-40000, -40000}, {40000, -30000}}},
        // The game's camera from here on.
        {"the turret craft's turret", [this] { return turret_craft(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the cross rotor's homing", [this] { return cross_rotor(); }, {{-40000, -40000}, {40000, -30000}}},
    });
}

// Aims taken at a moment: a kind made afresh for each place of the ship.
TEST_F(KindAim, AimsTakenOnceGoWhereTheShipIs) {
    check({
        // Level with it on either side: its halfway turn still a quarter
        // turn apart.
        {"the swoop fighter's start", [this] { return swoop_fighter(); }, {{-200000, 0}, {200000, 0}}, true},
        {"the hop pod's fan", [this] { return hop_pod(); }, {{-40000, -40000}, {40000, -30000}}, true},
        {"F1's volley", [this] { return f1_volley(); }, {{-40000, -40000}, {40000, -30000}}, true},
        {"F5's hover shot", [this] { return f5_shot(); }, {{-40000, -40000}, {40000, -30000}}, true},
        {"F9's pair", [this] { return f9_pair(); }, {{-20000, -60000}, {-60000, 60000}}, true},
        // The burst spreads 4,096 either way: places a quarter turn apart.
        {"the trail fighter's death burst", [this] { return trail_burst(); }, {{-60000, -20000}, {60000, -20000}}, true},
    });
}

TEST_F(KindAim, TheClawCruiserTurnsItsArmsAndGunsTowardTheShip) {
    // The ship below the hull, within both arms' reach.
    check({
        {"the claw cruiser's arm 0", [this] { return cruiser_arm(0); }, {{-30000, -60000}, {30000, -60000}}},
        {"the claw cruiser's arm 1", [this] { return cruiser_arm(1); }, {{-30000, -60000}, {30000, -60000}}},
        {"the claw cruiser's gun 0", [this] { return cruiser_gun(0); }, {{-40000, -40000}, {40000, -30000}}},
        {"the claw cruiser's gun 1", [this] { return cruiser_gun(1); }, {{-40000, -40000}, {40000, -30000}}},
    });
}

TEST_F(KindAim, MultiPartKindsTurnTheirPartsTowardTheShip) {
    check({
        {"the folding gunship's nose", [this] { return folding_gunship(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the twin-arm gunship's body", [this] { return twin_arm_body(); }, {{-40000, -40000}, {40000, -30000}}},
        {"the twin-arm gunship's arm 0", [this] { return twin_arm_arm(0); }, {{-40000, -40000}, {40000, -30000}}},
        {"the twin-arm gunship's arm 1", [this] { return twin_arm_arm(1); }, {{-40000, -40000}, {40000, -30000}}},
        // Below it, within the turret's reach either side of its body.
        {"the twin-claw enemy's turret", [this] { return twin_claw(); }, {{-30000, -60000}, {30000, -60000}}},
        {"a serpent segment's turn", [this] { return serpent_segment(); }, {{-40000, -40000}, {40000, -30000}}},
        // Below it: the turn toward the far side comes only there.
        {"the volley gunship's heading", [this] { return volley_gunship(); }, {{-40000, -60000}, {40000, -60000}}},
        {"the armoured gunship's gun 0", [this] { return armoured_gun(0); }, {{-40000, -50000}, {25000, -60000}}},
        {"the armoured gunship's gun 1", [this] { return armoured_gun(1); }, {{-40000, -50000}, {25000, -60000}}},
        {"the carrier drone's homing", [this] { return carrier_drone(); }, {{-40000, -40000}, {40000, -30000}}},
    });
}

// Past their reach (arm 0 from -24,576 to 8,192 of the hull's angle, arm 1
// from -8,192 to 24,576) the arms stop at an end of it.
TEST_F(KindAim, TheClawCruisersArmsStopAtTheEndsOfTheirReach) {
    // The ship straight above the hull, whose nose points down the screen:
    // beyond both arms' reach.
    player_at(0, 60000);
    ClawCruiserRecord* c = cruiser_beaming();
    Aim a = cruiser_part(c, &c->arm_aim[0], c->arm_point[0]);
    for (u32 f = 0; f < 400; ++f) a.frame();
    const i16 reach[2][2] = {{-24576, 8192}, {-8192, 24576}};
    for (i32 k = 0; k < 2; ++k) {
        const i16 at = i16(c->arm_aim[k].current);
        EXPECT_TRUE(at == reach[k][0] || at == reach[k][1]) << "the claw cruiser's arm " << k << " at " << at;
    }
}

}  // namespace
