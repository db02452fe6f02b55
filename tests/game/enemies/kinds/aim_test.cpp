// Every gun, arm, head and heading of an enemy kind that turns toward
// player 1: with the ship at one place, then at another, the part comes
// round to the angle its kind gives toward the ship there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_gunship.h"
#include "game/enemies/kinds/enemy_rotorcraft.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "tests/support/aim_table.h"
#include "tests/support/kind_harness.h"

namespace {

using test_support::Aim;
using test_support::AimRow;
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
    });
}

TEST_F(KindAim, MultiPartKindsTurnTheirPartsTowardTheShip) {
    // The ship below the hull on either side: within both arms' reach.
    check({
        {"the claw cruiser's arm 0", [this] { return cruiser_arm(0); }, {{-30000, -60000}, {30000, -60000}}},
        {"the claw cruiser's arm 1", [this] { return cruiser_arm(1); }, {{-30000, -60000}, {30000, -60000}}},
        {"the claw cruiser's gun 0", [this] { return cruiser_gun(0); }, {{-40000, -40000}, {40000, -30000}}},
        {"the claw cruiser's gun 1", [this] { return cruiser_gun(1); }, {{-40000, -40000}, {40000, -30000}}},
    });
}

}  // namespace
