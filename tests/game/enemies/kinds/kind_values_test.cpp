// What a player gets and pays for every kind of the one list of kinds, in
// one table: its hit points, its score by shot and by lock (a carrier's
// doubling, a large target's missing chain factor), the gauge's change as
// it comes on, on a kill and on an escape, the item a carrier drops, and
// the screen box it leaves by. Each row is driven through the kind
// harness: the kind comes on, is hurt to exactly 0 (and stays a target
// that registers its shape) and killed by a shot, likewise by a lock, and
// is left at each edge of its box; a kind of the list without a row fails,
// by name.
//
// The same rows meet player 1's own weapons: bolts of its wide shot fired
// through the collision pass at the kind's place, and real locks whose
// lasers burn it, under the game's camera; a kind whose shape no bolt can
// reach, or whose target takes no lock, fails by name (a row that keeps off
// the player's plane says why in bolts_miss).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "game/enemies/kinds/enemy_f1.h"
#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kinds/enemy_f3.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f7.h"
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/enemy_gunship.h"
#include "game/enemies/kinds/enemy_lander.h"
#include "game/enemies/kinds/enemy_looper.h"
#include "game/enemies/kinds/enemy_morph_flyer.h"
#include "game/enemies/kinds/enemy_ring_drone.h"
#include "game/enemies/kinds/enemy_rocker.h"
#include "game/enemies/kinds/enemy_rotorcraft.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/enemy_twin_pod.h"
#include "game/enemies/kinds/enemy_twinjet.h"
#include "game/enemies/kinds/enemy_warp_strafer.h"
#include "game/enemies/kinds/armoured_gunship.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/chain_carrier.h"
#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/climb_gunship.h"
#include "game/enemies/kinds/dive_fighter.h"
#include "game/enemies/kinds/dropship.h"
#include "game/enemies/kinds/drum_gunship.h"
#include "game/enemies/kinds/enemy_cross_rotor.h"
#include "game/enemies/kinds/folding_gunship.h"
#include "game/enemies/kinds/halfloop_fighter.h"
#include "game/enemies/kinds/hop_pod.h"
#include "game/enemies/kinds/item_carrier.h"
#include "game/enemies/kinds/launch_carrier.h"
#include "game/enemies/kinds/loop_fighter.h"
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kinds/spinner_drone.h"
#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kinds/trail_fighter.h"
#include "game/enemies/kinds/turret_craft.h"
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/enemies/kinds/volley_gunship.h"
#include "game/enemies/kinds/warning_squad.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/flow/kind_list.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "tests/support/kind_harness.h"
#include "tools/model_writer.h"

namespace {

constexpr u32 kCarrier = 1u << 28;  // item kind 1
constexpr i16 kNoLimit = 0x7FFF;    // a side the kind never leaves by

// Where the harness reaches a kind's lock-on record and hit sphere.
struct Reach {
    LockTarget* (*target)(EnemyRecord*) = nullptr;
    CollisionShape* (*shape)(EnemyRecord*) = nullptr;  // null: shots never hurt it
};
template <class R>
constexpr Reach reach() {
    return {[](EnemyRecord* e) { return &reinterpret_cast<R*>(e)->target; },
            [](EnemyRecord* e) { return &reinterpret_cast<R*>(e)->shape; }};
}

// A kind of the world frame: locks alone hurt it.
template <class R>
constexpr Reach lock_reach() {
    return {[](EnemyRecord* e) { return &reinterpret_cast<R*>(e)->target; }, nullptr};
}

class KindValues;

// The box of screen points it stays inside (inclusive; kNoLimit: none on
// that side).
struct Box {
    i16 left, right, top, bottom;
};

// A target of a kind beside the one its row drives (an arm, a pod, a
// drum): hurt to 0 and killed by a lock, and by a shot where it has a
// sphere of its own, it credits the score given.
struct Piece {
    const char* name;
    LockTarget* (*target)(EnemyRecord*);
    CollisionShape* (*shape)(EnemyRecord*) = nullptr;  // null: shots never hurt it
    i32 hit_points = 0;
    u32 lock_score = 0;        // credited for a lock kill, chain factor and all
    u32 shot_score = 0;        // credited for a shot kill
    bool kills_kind = false;   // its kill is the kind's kill
    void (*to_hit)(KindValues&, EnemyRecord*) = nullptr;  // where it can be hurt
    // Its kill shows in the record (else by its score or the kind's kill).
    bool (*gone)(EnemyRecord*) = nullptr;
};

// How a kind leaves, as its leave state moves it: in that state its step
// along `axis` (0 x, 1 y, 2 z; world units a frame) changes by `change`
// each frame while short of `limit` ("while below": the step that passes
// it stays; clamps: the limit itself), then holds; after `frames` frames it
// has reached its top speed. Along kAlongHeading (speed times the heading's
// cosine and sine, each rounded down) the step's length in the plane is
// watched: it never shrinks and ends at its top speed, within a 64th of it.
constexpr u8 kAlongHeading = 3;
struct Leaving {
    ObjectState* state;
    u32 frames;
    u8 axis;
    i32 change, limit;
    bool clamps = false;
};

struct Row {
    const char* kind;                  // as the kind list names it
    const char* not_driven = nullptr;  // why the row is not driven, in one line
    u32 copy = 0;                      // the copy driven
    void (*models)(KindValues&) = nullptr;
    LongVector at{};
    u32 parameter = 0;
    Reach parts{};
    i32 hit_points = 0;
    u32 score = 0;          // by a shot, of a plain one
    bool doubles = false;   // a carrier scores twice as much
    bool item = false;      // a carrier drops its item
    bool item_bits = true;  // bits 28-31 of its parameter are the item's (else the kind's own)
    u32 weight = 0;         // the gauge weight, 0x10000 = 1 %
    bool locks = true;      // locks hurt it
    std::optional<Box> box{};  // null: it leaves by no screen box
    // Its coming on, kills and escapes count in the stage's tallies, and its
    // coming on raises the gauge.
    bool tallied = true;
    std::optional<u32> global_id{};  // a global type, come on in stage 1
    // Puts a kind that came on into a state where it can be hurt.
    void (*to_hit)(KindValues&, EnemyRecord*) = nullptr;
    // Puts a kind that came on into the state that tests its box.
    void (*to_box)(KindValues&, EnemyRecord*) = nullptr;
    std::span<const Piece> pieces{};  // its other targets
    // A kind of the world: for player 1's weapons the game's camera is kept
    // over it (as the stage's camera comes by it), its place the view's
    // centre on the player's plane.
    bool follow = false;
    // Why no bolt of player 1 ever reaches it (it keeps off the player's
    // plane): bolts fired at it all miss, locks alone hurt it.
    const char* bolts_miss = nullptr;
    // For player 1's weapons, in place of to_hit: sets it on the course the
    // game gives it (where its driver is not in the fixture).
    void (*to_reach)(KindValues&, EnemyRecord*) = nullptr;
    // For player 1's weapons, in place of at: where it comes on.
    std::optional<LongVector> reach_at{};
    std::optional<Leaving> leaving{};
};

class KindValues : public test_support::KindHarness {
public:
    using KindHarness::file_bytes;
    using KindHarness::frame;
    using KindHarness::frames_until;
    using KindHarness::lock_hit;
    using KindHarness::model_entries;
    using KindHarness::model_file;
    using KindHarness::player_at;
    using KindHarness::shot_hit;

    // The game's camera over the player's plane, and kept over the kind
    // itself when its row follows it.
    EnemyRecord* come_in_reach(const Row& r, u32 parameter) {
        camera_over(nullptr);
        game_camera({0, 0, 0});
        Row placed = r;
        if (r.reach_at) placed.at = *r.reach_at;
        EnemyRecord* e = come_on(placed, parameter);
        if (e && r.follow) camera_over(e->position);
        return e;
    }

    // The shown gauge and its target as they stand.
    struct Gauge {
        i32 shown, target;
        u16 shown_percent, target_percent;
    };
    static Gauge gauge() {
        return {g_encroachment, g_encroachment_target, g_encroachment_percent, g_encroachment_target_percent};
    }
    static void set_gauge(const Gauge& g) {
        g_encroachment = g.shown;
        g_encroachment_target = g.target;
        g_encroachment_percent = g.shown_percent;
        g_encroachment_target_percent = g.target_percent;
    }
    // The target's change that a kind of the weight makes, from the gauge
    // as it stands (left so): raise, as it comes on, or lower, as it dies.
    static i32 gauge_change(u32 weight, bool raise) {
        const Gauge before = gauge();
        if (raise) encroachment_raise(weight);
        else encroachment_lower(weight);
        const i32 change = g_encroachment_target - before.target;
        set_gauge(before);
        return change;
    }

    // A fresh stage of the row's copy with the kind spawned and come on.
    EnemyRecord* come_on(const Row& r, u32 parameter) {
        const bool global = r.global_id.has_value();
        const std::span<const EnemyKindRows> copies = global ? std::span<const EnemyKindRows>{} : kind_rows(r);
        if (!global && r.copy >= copies.size()) return nullptr;
        const EnemyKindRows* copy = global ? nullptr : &copies[r.copy];
        stage(global ? kStage1 : copy->stage);
        item_pool_init();
        gauge_percent(50);  // away from both ends, where the gauge clamps
        if (r.models) r.models(*this);
        const Gauge before = gauge();
        EnemyRecord* e = spawn(global ? *r.global_id : stage_type_id(copy->enemy_row), r.at, parameter);
        if (r.tallied) {
            EXPECT_TRUE(frames_until("its appearance", 4, [] { return g_enemy_tallies.appeared == 1; })) << r.kind;
        } else {
            frame();
        }
        if (!alive(e)) {
            ADD_FAILURE() << r.kind << ": gone as it came on";
            return nullptr;
        }
        const i32 raised = g_encroachment_target - before.target;
        set_gauge(before);
        EXPECT_EQ(raised, r.tallied ? gauge_change(r.weight, true) : 0) << r.kind << ": the gauge as it comes on";
        set_gauge(before);
        return e;
    }

    static std::span<const EnemyKindRows> kind_rows(const Row& r) {
        for (const KindListRow& k : kind_list())
            if (std::string(k.name) == r.kind) return k.copies;
        ADD_FAILURE() << r.kind << " is in no row of the kind list";
        return {};
    }

    static u32 carrier_parameter(const Row& r) { return r.item_bits ? r.parameter | kCarrier : r.parameter; }
    static u32 carrier_score(const Row& r) { return r.doubles ? 2 * r.score : r.score; }

    // Still a target: its run updated it (the damage read and cleared), so
    // the lock-on can go on locking and hurting it; likewise its shape for
    // the collision pass.
    static bool refreshed(const LockTarget& t) { return t.damage == 0 && !(t.frame_flags & kTargetKillerMask); }
    static bool refreshed(const CollisionShape& s) { return s.damage == 0 && s.result == 0; }

    // Alive after damage of all its hit points.
    ::testing::AssertionResult survived(const Row& r, EnemyRecord* e, const char* how) {
        if (alive(e) && g_enemy_tallies.destroyed == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << r.kind << ": killed by " << how << " of its hit points (alive "
                                             << alive(e) << ", escaped " << g_enemy_tallies.escaped << ")";
    }
    // Killed: the tally of the way it died, or gone for a kind untallied.
    void expect_killed(const Row& r, EnemyRecord* e, u16 tally, const char* how) {
        if (r.tallied) {
            EXPECT_EQ(tally, 1) << r.kind << ": not killed by " << how << " past its hit points";
        } else {
            frame(2);
            EXPECT_FALSE(alive(e)) << r.kind << ": not killed by " << how << " past its hit points";
        }
    }

    // The items on the field after a kill: a carrier's, or none.
    void expect_items(const Row& r, bool carrier) {
        const std::vector<test_support::LiveItem> dropped = items();
        const bool dropping = carrier && r.item;
        EXPECT_EQ(dropped.size(), dropping ? 1u : 0u) << r.kind << ": the items dropped (carrier " << carrier << ")";
        if (dropping && dropped.size() == 1) {
            EXPECT_EQ(dropped[0].kind, 1) << r.kind;
        }
    }

    // A plain one hurt to 0 by shots, then killed by one point more.
    void killed_by_shots(const Row& r) {
        EnemyRecord* e = come_on(r, r.parameter);
        if (!e) return;
        if (r.to_hit) r.to_hit(*this, e);
        const u32 score = g_players[0].score;
        const Gauge before = gauge();
        r.parts.shape(e)->damage = 0;
        shot_hit(r.parts.shape(e), r.hit_points);
        frame();
        ASSERT_TRUE(survived(r, e, "shots"));
        EXPECT_TRUE(refreshed(*r.parts.shape(e))) << r.kind << ": its shape not registered at 0 hit points";
        const Gauge hurt = gauge();
        const i32 relief = gauge_change(r.weight, false);
        set_gauge(hurt);
        shot_hit(r.parts.shape(e), 1);
        frame();
        expect_killed(r, e, g_enemy_tallies.destroyed_by_shots, "a shot");
        EXPECT_EQ(g_players[0].score - score, r.score) << r.kind << ": the score of a shot kill";
        EXPECT_EQ(g_encroachment_target - before.target, relief) << r.kind << ": the gauge on a shot kill";
        expect_items(r, false);
    }

    // A carrier (item bits set: a kind without carriers takes no notice)
    // hurt to 0 by a lock, then killed by one point more; a large target
    // (512 hit points and more) scores without the chain's factor.
    void killed_by_lock(const Row& r) {
        EnemyRecord* e = come_on(r, carrier_parameter(r));
        if (!e) return;
        if (r.to_hit) r.to_hit(*this, e);
        const u32 score = g_players[0].score;
        lock_hit(r.parts.target(e), r.hit_points);
        frame();
        ASSERT_TRUE(survived(r, e, "a lock"));
        EXPECT_TRUE(refreshed(*r.parts.target(e))) << r.kind << ": its target not updated at 0 hit points";
        lock_hit(r.parts.target(e), 1);
        frame();
        expect_killed(r, e, g_enemy_tallies.destroyed_by_locks, "a lock");
        const u32 factor = r.hit_points >= 512 ? 1 : 2;  // chain 1 of ship type 0
        EXPECT_EQ(g_players[0].score - score, factor * carrier_score(r)) << r.kind << ": the score of a lock kill";
        expect_items(r, r.item_bits);
    }

    // A piece hurt to 0 and then killed, by a lock or by a shot.
    void piece_killed(const Row& r, const Piece& piece, bool by_lock) {
        EnemyRecord* e = come_on(r, r.parameter);
        if (!e) return;
        if (piece.to_hit) piece.to_hit(*this, e);
        auto hurt = [&](i32 damage) {
            if (by_lock) lock_hit(piece.target(e), damage);
            else shot_hit(piece.shape(e), damage);
            frame();
        };
        const char* how = by_lock ? "a lock" : "a shot";
        const u32 score = g_players[0].score;
        hurt(piece.hit_points);
        ASSERT_EQ(g_players[0].score, score)
            << r.kind << " " << piece.name << ": killed by " << how << " of its hit points";
        ASSERT_EQ(g_enemy_tallies.destroyed, 0) << r.kind << " " << piece.name;
        if (by_lock) {
            EXPECT_TRUE(refreshed(*piece.target(e))) << r.kind << " " << piece.name << ": not updated at 0 hit points";
        } else {
            EXPECT_TRUE(refreshed(*piece.shape(e))) << r.kind << " " << piece.name << ": not registered at 0 hit points";
        }
        hurt(1);
        EXPECT_EQ(g_players[0].score - score, by_lock ? piece.lock_score : piece.shot_score)
            << r.kind << " " << piece.name << ": the score of " << how << " past its hit points";
        EXPECT_EQ(g_enemy_tallies.destroyed, piece.kills_kind ? 1 : 0)
            << r.kind << " " << piece.name << ": the kind's kill tally after " << how << " kill";
    }

    // ---- Player 1's own weapons: a real bolt through the collision pass,
    // a real lock and laser through the lock-on system ----

    // A plain one hurt to 0 by a bolt, then killed by a bolt of one point.
    void real_shots_kill(const Row& r) {
        EnemyRecord* e = come_in_reach(r, r.parameter);
        if (!e) return;
        if (auto to = r.to_reach ? r.to_reach : r.to_hit) to(*this, e);
        CollisionShape* shape = r.parts.shape(e);
        if (r.bolts_miss) {
            EXPECT_FALSE(bolt_hits(r.kind, shape, r.hit_points + 1)) << r.kind << ": hit, though " << r.bolts_miss;
            return;
        }
        const u32 score = g_players[0].score;
        ASSERT_TRUE(bolt_hits(r.kind, shape, r.hit_points));
        EXPECT_EQ(shape->damage, r.hit_points) << r.kind << ": what the collision pass dealt";
        play_frame();
        ASSERT_TRUE(survived(r, e, "a bolt"));
        ASSERT_TRUE(bolt_hits(r.kind, shape, 1));
        play_frame();
        expect_killed(r, e, g_enemy_tallies.destroyed_by_shots, "a bolt");
        EXPECT_EQ(g_players[0].score - score, r.score) << r.kind << ": the score of a bolt's kill";
    }

    // A target hurt to 511 short of its hit points and then locked: the
    // laser's 512 kill it, for its lock score.
    ::testing::AssertionResult laser_kills(const std::string& name, LockTarget* target, i32 hit_points,
                                           const std::function<bool()>& killed, u32 score) {
        if (hit_points >= kLockHitPoints) {
            lock_hit(target, hit_points - (kLockHitPoints - 1));
            play_frame();
            if (killed()) return ::testing::AssertionFailure() << name << ": killed short of its hit points";
        }
        const u32 before = g_players[0].score;
        if (auto r = laser_burns(name, target); !r) return r;
        play_frame();  // the laser's last burn, read
        if (!killed()) return ::testing::AssertionFailure() << name << ": not killed by a laser past its hit points";
        const u32 paid = g_players[0].score - before - kLaserContactPoints;
        if (paid != score)
            return ::testing::AssertionFailure() << name << ": a laser's kill paid " << paid << ", not " << score;
        return ::testing::AssertionSuccess();
    }

    // A carrier locked and killed by lasers (a large target without the
    // chain's factor).
    void real_locks_kill(const Row& r) {
        EnemyRecord* e = come_in_reach(r, carrier_parameter(r));
        if (!e) return;
        if (auto to = r.to_reach ? r.to_reach : r.to_hit) to(*this, e);
        const u32 factor = r.hit_points >= 512 ? 1 : 2;
        EXPECT_TRUE(laser_kills(r.kind, r.parts.target(e), r.hit_points,
                                [&] { return r.tallied ? g_enemy_tallies.destroyed_by_locks == 1 : !alive(e); },
                                factor * carrier_score(r)));
    }

    // A piece hurt to 0 and killed by bolts, or by lasers.
    void real_piece_kill(const Row& r, const Piece& piece, bool by_lock) {
        EnemyRecord* e = come_in_reach(r, r.parameter);
        if (!e) return;
        if (piece.to_hit) piece.to_hit(*this, e);
        const std::string name = std::string(r.kind) + " " + piece.name;
        const u32 score = g_players[0].score;
        if (by_lock) {
            const u16 destroyed = g_enemy_tallies.destroyed;
            EXPECT_TRUE(laser_kills(name, piece.target(e), piece.hit_points,
                                    [&] {
                                        if (piece.gone) return piece.gone(e);
                                        return g_players[0].score - score > kLaserContactPoints ||
                                               g_enemy_tallies.destroyed != destroyed;
                                    },
                                    piece.lock_score));
        } else {
            CollisionShape* shape = piece.shape(e);
            ASSERT_TRUE(bolt_hits(name, shape, piece.hit_points));
            play_frame();
            ASSERT_EQ(g_players[0].score, score) << name << ": killed by a bolt of its hit points";
            ASSERT_TRUE(bolt_hits(name, shape, 1));
            play_frame();
            EXPECT_EQ(g_players[0].score - score, piece.shot_score) << name << ": the score of a bolt's kill";
        }
        EXPECT_EQ(g_enemy_tallies.destroyed, piece.kills_kind ? 1 : 0) << name << ": the kind's kill tally";
    }

    // Put in its leave state (kept on the screen), it moves off as its row
    // says: its step watched frame by frame, failures naming the kind.
    void leaves_as_stated(const Row& r) {
        const Leaving l = *r.leaving;
        EnemyRecord* e = come_on(r, r.parameter);
        if (!e) return;
        e->state = l.state;
        const char* axes[] = {"x", "y", "z", "its heading"};
        const bool up = l.change > 0;
        const bool heading = l.axis == kAlongHeading;
        const i32 slack = heading ? std::abs(l.limit) / 64 + 2 : 0;
        std::optional<i32> last;
        for (u32 f = 0; f < l.frames; ++f) {
            const i32 at[3] = {e->position[0], e->position[1], e->position[2]};
            screen_at(r.parts.target(e), 0, 0);
            frame();
            ASSERT_TRUE(alive(e) && e->state == l.state) << r.kind << ": left its leave state at frame " << f;
            const i32 step = l.axis == kAlongHeading
                                 ? i32(std::lround(std::hypot(e->position[0] - at[0], e->position[1] - at[1])))
                                 : e->position[l.axis] - at[l.axis];
            if (last && heading) {
                ASSERT_GE(step, *last - slack) << r.kind << ": slowing along its heading at frame " << f
                                               << " of its leave (the last " << *last << ")";
            } else if (last) {
                const bool short_of = up ? *last < l.limit : *last > l.limit;
                i32 wanted = short_of ? *last + l.change : *last;
                if (l.clamps) wanted = up ? std::min(wanted, l.limit) : std::max(wanted, l.limit);
                ASSERT_EQ(step, wanted) << r.kind << ": its step along " << axes[l.axis] << " at frame " << f
                                        << " of its leave (the last " << *last << ")";
            }
            last = step;
        }
        const i32 top = l.clamps ? l.limit : l.limit + l.change - (up ? 1 : -1);  // the most a "while below" passes by
        const bool reached = up ? *last >= l.limit - slack && *last <= top + slack
                                : *last <= l.limit + slack && *last >= top - slack;
        EXPECT_TRUE(reached) << r.kind << ": not at its top speed along " << axes[l.axis] << " (" << *last << ")";
    }

    // Inside at each edge of its box it stays; one past an edge it leaves.
    void leaves_its_box(const Row& r) {
        const Box b = *r.box;
        struct Edge {
            const char* name;
            i16 limit;
            bool x;
            i16 step;
        } edges[] = {{"left", b.left, true, -1}, {"right", b.right, true, 1}, {"top", b.top, false, -1},
                     {"bottom", b.bottom, false, 1}};
        for (const Edge& edge : edges) {
            if (edge.limit == kNoLimit) continue;
            EnemyRecord* e = come_on(r, r.parameter);
            if (!e) return;
            if (r.to_box) r.to_box(*this, e);
            auto at = [&](i16 v) {
                const i16 other = 0;
                if (edge.x) screen_at(r.parts.target(e), v, other);
                else screen_at(r.parts.target(e), other, v);
                frame();
            };
            const Gauge before = gauge();
            at(edge.limit);
            if (r.tallied) {
                EXPECT_EQ(g_enemy_tallies.escaped, 0) << r.kind << ": left at its " << edge.name << " edge " << edge.limit;
            } else {
                at(0);
                at(0);
                EXPECT_TRUE(alive(e)) << r.kind << ": left at its " << edge.name << " edge " << edge.limit;
            }
            at(i16(edge.limit + edge.step));
            EXPECT_EQ(g_enemy_tallies.escaped, r.tallied ? 1 : 0)
                << r.kind << ": stayed past its " << edge.name << " edge " << edge.limit;
            EXPECT_EQ(g_encroachment_target, before.target) << r.kind << ": the gauge on an escape";
            frame(2);
            EXPECT_FALSE(alive(e)) << r.kind << ": still there two frames after leaving";
        }
    }
};

// ---- The rows ------------------------------------------------------------------------------------

template <i32 File, u32 Objects = 1>
void model_at(KindValues& t) {
    t.model_file(File, Objects);
}

void twin_pod_models(KindValues& t) { t.model_entries(kTwinPodModelFile, {{2, 1}, {879, 1}}); }

// The body, its two morph parts and a morph table of one vertex each.
void morph_flyer_models(KindValues& t) {
    std::vector<u8> bytes =
        test_support::kind_model_file({{.entry = 2, .objects = 1}, {.entry = kMorphFlyerMorphModelEntry, .objects = 2}});
    std::vector<tools::MorphPartDesc> rows(2);
    for (tools::MorphPartDesc& row : rows) {
        row.first_vertex = 1;
        row.vertex_deltas = {{64, 0, 0, 0}};
    }
    const std::vector<u8> table = tools::write_morph_table(rows, tools::MorphRowOrder::CountThenFirst);
    bytes.resize(4 + 4 * kMorphFlyerMorphTableEntry, 0);
    bytes.insert(bytes.end(), table.begin(), table.end());
    t.file_bytes(kMorphFlyerModelFile, bytes);
}

// The models, with player 1 far below, out of its reach.
template <i32 File, u32 Objects = 1>
void model_at_player_away(KindValues& t) {
    t.model_file(File, Objects);
    t.player_at(0, -200000);
}

// Landed at once, it charges toward player 1: far above, where it has no
// edge.
void lander_models(KindValues& t) {
    t.model_file(154, 2);
    t.player_at(0, 200000);
}

template <ObjectState* State>
void in_state(KindValues&, EnemyRecord* e) {
    e->state = State;
}

template <class R, auto Field, auto Value>
void with(KindValues&, EnemyRecord* e) {
    reinterpret_cast<R*>(e)->*Field = Value;
}
template <ObjectState* State, class R, auto Field, auto Value>
void in_state_with(KindValues& t, EnemyRecord* e) {
    in_state<State>(t, e);
    with<R, Field, Value>(t, e);
}

constexpr LongVector kAhead{0, 0, -32768};

// ---- Kinds of several targets ----

// The drum gunship's first 4,096 points break its drum away (300 by a
// shot, nothing by a lock); the body takes 1,024 more.
const Piece kDrumPieces[] = {
    {.name = "drum", .target = reach<DrumGunshipRecord>().target, .shape = reach<DrumGunshipRecord>().shape,
     .hit_points = 4095, .lock_score = 0, .shot_score = 300,
     .gone = [](EnemyRecord* e) { return reinterpret_cast<DrumGunshipRecord*>(e)->drum_state != kDrumAttached; }},
};
void drum_broken(KindValues& t, EnemyRecord* e) {
    t.shot_hit(&reinterpret_cast<DrumGunshipRecord*>(e)->shape, 4096);
    t.frame();
}

// The twin-arm gunship's arms take locks once it attacks.
template <int Arm>
LockTarget* twin_arm(EnemyRecord* e) {
    return &reinterpret_cast<TwinArmGunshipRecord*>(e)->arm_targets[Arm];
}
void twin_arm_attacking(KindValues& t, EnemyRecord* e) {
    EXPECT_TRUE(t.frames_until("the twin-arm gunship's attack", 2000,
                               [e] { return e->state == twin_arm_gunship_attack; }));
}
const Piece kTwinArmPieces[] = {
    {.name = "left arm", .target = twin_arm<0>, .hit_points = 511, .lock_score = 400, .to_hit = twin_arm_attacking},
    {.name = "right arm", .target = twin_arm<1>, .hit_points = 511, .lock_score = 400, .to_hit = twin_arm_attacking},
};

// The item carrier's pod (two items) comes first; its body only after.
const Piece kItemCarrierPieces[] = {
    {.name = "pod", .target = [](EnemyRecord* e) { return &reinterpret_cast<ItemCarrierRecord*>(e)->pod_target; },
     .shape = [](EnemyRecord* e) { return &reinterpret_cast<ItemCarrierRecord*>(e)->pod_box; }, .hit_points = 511,
     .lock_score = 400, .shot_score = 200},
};

// Come to its hover (the frame that reaches it runs the hover too).
template <ObjectState* Hover>
void hovering(KindValues& t, EnemyRecord* e) {
    EXPECT_TRUE(t.frames_until("its hover", 600, [e] { return e->state == Hover; }));
    t.frame();
}


// A lock-on record reached through the record.
template <class R, auto Member>
LockTarget* target_at(EnemyRecord* e) {
    return &(reinterpret_cast<R*>(e)->*Member);
}
template <class R, auto Member, int I>
LockTarget* target_of(EnemyRecord* e) {
    return &(reinterpret_cast<R*>(e)->*Member)[I];
}

// The chain carrier's two segments (no item, no tally).
const Piece kChainPieces[] = {
    {.name = "first segment",
     .target = [](EnemyRecord* e) { return &reinterpret_cast<ChainCarrierRecord*>(e)->segment1.target; },
     .hit_points = 1023, .lock_score = 500},
    {.name = "second segment",
     .target = [](EnemyRecord* e) { return &reinterpret_cast<ChainCarrierRecord*>(e)->segment2.target; },
     .hit_points = 1023, .lock_score = 500},
};

// The turret craft's turret goes first (it takes locks from its second
// frame); the body takes locks once it is gone.
LockTarget* craft_turret(EnemyRecord* e) { return &reinterpret_cast<TurretCraftRecord*>(e)->turret.target; }
void craft_turret_started(KindValues& t, EnemyRecord*) { t.frame(2); }
void craft_turret_gone(KindValues& t, EnemyRecord* e) {
    craft_turret_started(t, e);
    t.lock_hit(craft_turret(e), 1536);
    t.frame(4);
}
const Piece kCraftPieces[] = {
    {.name = "turret", .target = craft_turret, .hit_points = 1535, .lock_score = 100, .to_hit = craft_turret_started},
};

// The launch carrier's parts beside its core, each with a score of its own.
template <int I>
LockTarget* carrier_part(EnemyRecord* e) {
    return &reinterpret_cast<LaunchCarrierRecord*>(e)->parts[I].target;
}
const Piece kLaunchCarrierPieces[] = {
    {.name = "pod 0", .target = carrier_part<0>, .hit_points = 511, .lock_score = 400},
    {.name = "pod 1", .target = carrier_part<1>, .hit_points = 511, .lock_score = 400},
    {.name = "wing 2", .target = carrier_part<2>, .hit_points = 511, .lock_score = 200},
    {.name = "wing 3", .target = carrier_part<3>, .hit_points = 511, .lock_score = 400},
    {.name = "pod 4", .target = carrier_part<5>, .hit_points = 511, .lock_score = 200},
    {.name = "pod 5", .target = carrier_part<6>, .hit_points = 511, .lock_score = 200},
};
// Set on its course as the launch carrier drops it above the player's
// plane: it turns down to the plane and homes on player 1.
void drone_launched(KindValues&, EnemyRecord* e) {
    auto* d = reinterpret_cast<CarrierDroneRecord*>(e);
    const i32 speed = i32(g_rank) + 1280;
    e->velocity[0] = speed;
    d->spin_speed = 256;
    d->pitch = {0, 0, 0, u16(speed)};
    d->heading = {0, 49152, 0, u16(g_rank / 2 + 128)};
}

void launch_carrier_models(KindValues& t) {
    t.model_file(kLaunchCarrierModelFile, kLaunchCarrierModels);
    t.model_file(kCarrierDroneModelFile, 1);
    t.player_at(0, -200000);
}

// The claw cruiser's arms and pods (its targets from its third frame).
void claw_cruiser_models(KindValues& t) {
    t.model_entries(kClawCruiserRows[kClawCruiserStage6].model_file,
                    {{.entry = kBeamModelEntry, .objects = 1},
                     {.entry = kClawCruiserFirstEntry, .objects = 16},
                     {.entry = kClawCruiserSecondEntry, .objects = 16}});
    t.player_at(0, -30000);
}
void cruiser_targets_up(KindValues& t, EnemyRecord*) { t.frame(3); }
template <int I>
CollisionShape* cruiser_arm_shape(EnemyRecord* e) {
    return &reinterpret_cast<ClawCruiserRecord*>(e)->arm_shape[I];
}
const Piece kClawCruiserPieces[] = {
    {.name = "left arm", .target = target_of<ClawCruiserRecord, &ClawCruiserRecord::arm_target, 0>,
     .shape = cruiser_arm_shape<0>, .hit_points = 5119, .lock_score = 800, .shot_score = 800,
     .to_hit = cruiser_targets_up},
    {.name = "right arm", .target = target_of<ClawCruiserRecord, &ClawCruiserRecord::arm_target, 1>,
     .shape = cruiser_arm_shape<1>, .hit_points = 5119, .lock_score = 800, .shot_score = 800,
     .to_hit = cruiser_targets_up},
    {.name = "pod 0", .target = target_of<ClawCruiserRecord, &ClawCruiserRecord::pod_target, 0>, .hit_points = 2559,
     .lock_score = 300, .to_hit = cruiser_targets_up},
    {.name = "pod 3", .target = target_of<ClawCruiserRecord, &ClawCruiserRecord::pod_target, 3>, .hit_points = 2559,
     .lock_score = 300, .to_hit = cruiser_targets_up},
};

// The twin-claw enemy's arms (each a kill of the enemy) and claws (never).
void twin_claw_models(KindValues& t) {
    t.model_file(kTwinClawRows[kTwinClawStage3].model_file, kTwinClawModels);
    t.model_file(kHomingMissileModelFile, 1);
    t.player_at(0, -30000);
}
template <int I>
LockTarget* twin_claw_arm(EnemyRecord* e) {
    return &reinterpret_cast<TwinClawRecord*>(e)->arms[I].target;
}
template <int I>
LockTarget* twin_claw_claw(EnemyRecord* e) {
    return &reinterpret_cast<TwinClawRecord*>(e)->arms[I].claw.target;
}
template <int I>
CollisionShape* twin_claw_claw_sphere(EnemyRecord* e) {
    return &reinterpret_cast<TwinClawRecord*>(e)->arms[I].claw.sphere;
}
// An arm is a target only once its claw is broken.
template <int I>
void twin_claw_claw_broken(KindValues& t, EnemyRecord* e) {
    t.lock_hit(twin_claw_claw<I>(e), 3584);
    t.frame();
}
const Piece kTwinClawPieces[] = {
    {.name = "left arm", .target = twin_claw_arm<0>, .hit_points = 1535, .lock_score = 1000, .kills_kind = true,
     .to_hit = twin_claw_claw_broken<0>},
    {.name = "right arm", .target = twin_claw_arm<1>, .hit_points = 1535, .lock_score = 1000, .kills_kind = true,
     .to_hit = twin_claw_claw_broken<1>},
    {.name = "left claw", .target = twin_claw_claw<0>, .shape = twin_claw_claw_sphere<0>, .hit_points = 3583,
     .lock_score = 1000, .shot_score = 1000},
    {.name = "right claw", .target = twin_claw_claw<1>, .shape = twin_claw_claw_sphere<1>, .hit_points = 3583,
     .lock_score = 1000, .shot_score = 1000},
};

template <i32 File, u32 Entry, u32 Objects = 1>
void model_entry_at(KindValues& t) {
    t.model_entries(File, {{Entry, Objects}});
}
void warning_flyer_models(KindValues& t) {
    t.model_entries(kWarningModelFile, {{kWarningBodyEntry, 1}, {kWarningWingEntry, 1}});
}

const Row kRows[] = {
    // ---- Stage 1 ----
    {.kind = "F4", .models = model_at<61>, .at = kAhead, .parameter = 0x0100, .parts = reach<F4Record>(),
     .hit_points = 264, .score = 100, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-224, 224, -184, 184}, .to_box = in_state<enemy_f4_state_leave>},
    {.kind = "F7", .models = model_at<62, 3>, .parts = reach<F7Record>(), .hit_points = 169, .score = 100,
     .doubles = true, .item = true, .weight = 0x8000, .box = Box{-176, 176, -136, 136},
     .to_box = in_state<enemy_f7_state_path_leave>},
    {.kind = "swoop fighter", .models = model_at_player_away<kSwoopModelFile>, .parts = reach<SwoopFighterRecord>(),
     .hit_points = 63, .score = 100, .doubles = true, .item = true, .weight = 0x8000,
     .box = Box{-184, 184, -158, 158}, .to_box = with<SwoopFighterRecord, &SwoopFighterRecord::frames, u16(60)>},
    {.kind = "rotor gunship", .models = model_at_player_away<63, 2>, .parameter = 12,
     .parts = reach<RotorGunshipRecord>(), .hit_points = 255, .score = 100, .doubles = true, .item = true,
     .weight = 0x8000, .box = Box{-176, 176, -136, 136},
     .to_box = with<RotorGunshipRecord, &RotorGunshipRecord::phase, kRotorExit>},
    {.kind = "drum gunship", .models = model_at_player_away<64, 6>, .parts = reach<DrumGunshipRecord>(),
     .hit_points = 1023, .score = 500, .weight = 0x50000, .box = Box{kNoLimit, kNoLimit, -152, kNoLimit},
     .to_hit = drum_broken, .to_box = in_state<drum_gunship_leave>, .pieces = kDrumPieces,
     .leaving = Leaving{drum_gunship_leave, 100, 1, 32, 2049}},
    // ---- Stage 2 ----
    {.kind = "F1", .models = model_at<12>, .parts = reach<F1Record>(), .hit_points = 352,
     .score = 100, .doubles = true, .item = true, .weight = 0x10000, .box = Box{-184, 184, -144, kNoLimit},
     .to_box = in_state<enemy_f1_state_leave>,
     .leaving = Leaving{enemy_f1_state_leave, 80, kAlongHeading, 32, 2049}},
    {.kind = "F3", .models = model_at<117, 7>, .parts = lock_reach<F3Record>(), .hit_points = 255, .score = 100,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{-176, 176, -136, 136},
     .to_box = in_state<enemy_f3_state_dive>},
    {.kind = "F5", .models = model_at<118>, .at = kAhead, .parts = reach<F5Record>(), .hit_points = 255,
     .score = 100, .doubles = true, .item = true, .weight = 0x10000, .box = Box{-176, 176, -136, 136},
     .to_box = with<F5Record, &F5Record::phase, kF5Run>},
    {.kind = "F10", .models = model_at<113>, .parts = reach<F10Record>(), .hit_points = 511, .score = 100,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{-176, 176, -136, kNoLimit},
     .to_box = in_state<enemy_f10_state_leave>,
     .leaving = Leaving{enemy_f10_state_leave, 120, 1, 16, 1536}},
    {.kind = "F11", .models = model_at<114, 4>, .parts = reach<F11Record>(), .hit_points = 511, .score = 200,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{-184, 184, -144, 144},
     .to_box = in_state<enemy_f11_state_leave>,
     .leaving = Leaving{enemy_f11_state_leave, 80, kAlongHeading, 32, 2048}},
    {.kind = "F2", .models = model_at<111>, .parts = reach<F2Record>(), .hit_points = 511, .score = 100,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{-208, 208, -150, 150},
     .to_box = in_state<enemy_f2_state_leave>},
    {.kind = "hopping gun pod", .models = model_at_player_away<115>, .parts = reach<HopPodRecord>(),
     .hit_points = 1024, .score = 500, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-192, 192, -160, 160}, .to_box = with<HopPodRecord, &HopPodRecord::frames, u16(60)>},
    {.kind = "spinner drone", .models = model_at_player_away<116, 2>, .parts = reach<SpinnerDroneRecord>(),
     .hit_points = 395, .score = 100, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-184, 184, -128, 128}, .to_box = with<SpinnerDroneRecord, &SpinnerDroneRecord::frames, u16(120)>},
    {.kind = "loop fighter", .models = model_at_player_away<113>, .parts = reach<LoopFighterRecord>(),
     .hit_points = 43, .score = 200, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-224, 224, -152, 152}, .to_box = with<LoopFighterRecord, &LoopFighterRecord::flags, kLoopEscapeTest | 1u>, .follow = true},
    {.kind = "diving turn fighter", .models = model_at_player_away<113>, .at = {0, 0, 51200},
     .parts = reach<DiveFighterRecord>(), .hit_points = 511, .score = 200, .weight = 0,
     .box = Box{kNoLimit, kNoLimit, -152, kNoLimit}, .to_box = in_state<dive_fighter_escape>,
     .leaving = Leaving{dive_fighter_escape, 80, kAlongHeading, 32, 1536}},
    {.kind = "half-loop fighter", .models = model_at_player_away<113>, .parts = reach<HalfLoopFighterRecord>(),
     .hit_points = 511, .score = 200, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-184, 184, kNoLimit, 144}, .to_box = in_state<halfloop_fighter_attack>},
    {.kind = "twin-arm gunship", .models = model_at_player_away<122, 4>, .parts = {
         [](EnemyRecord* e) { return &reinterpret_cast<TwinArmGunshipRecord*>(e)->body_target; },
         [](EnemyRecord* e) { return &reinterpret_cast<TwinArmGunshipRecord*>(e)->shape; }},
     .hit_points = 6143, .score = 1000, .weight = 0x80000,
     .box = Box{-208, 208, kNoLimit, kNoLimit}, .to_box = in_state<twin_arm_gunship_leave>, .pieces = kTwinArmPieces,
     .leaving = Leaving{twin_arm_gunship_leave, 120, kAlongHeading, 8, 768, true}},
    {.kind = "dropship", .models = model_entry_at<19, 1681>, .at = {4096, 0, -16384}, .parameter = 1, .parts = {
         [](EnemyRecord* e) { return &reinterpret_cast<DropshipRecord*>(e)->target; }, nullptr},
     .hit_points = 1023, .score = 1000, .weight = 0x50000, .box = Box{-180, 180, -140, kNoLimit},
     .to_hit = hovering<dropship_hover>, .to_box = in_state<dropship_hover>},
    {.kind = "chain carrier", .models = model_at_player_away<kChainModelFile, 3>,
     .parts = {[](EnemyRecord* e) { return &reinterpret_cast<ChainCarrierRecord*>(e)->head.target; }, nullptr},
     .hit_points = 2559, .score = 1000, .doubles = true, .item = true, .weight = 0x50000, .pieces = kChainPieces, .follow = true},
    // Its turret, shot down first, drops the item.
    {.kind = "turret craft", .models = model_at_player_away<123, 7>, .parts = lock_reach<TurretCraftRecord>(),
     .hit_points = 511, .score = 300, .item = true, .weight = 0x30000, .to_hit = craft_turret_gone, .pieces = kCraftPieces},
    {.kind = "ring drone", .models = model_at<kRingDroneModelFile>, .parts = lock_reach<RingDroneRecord>(),
     .hit_points = 511, .score = 200, .doubles = true, .item = true, .weight = 0x10000},
    // The tank's box is the projection of its body, not the lock-on record's point.
    {.kind = "tank", .models = model_at<kTankModelFile, 2>, .parts = lock_reach<TankRecord>(), .hit_points = 511,
     .score = 200, .doubles = true, .item = true, .weight = 0x10000},
    // ---- Stage 3 ----
    {.kind = "morph flyer", .models = morph_flyer_models, .parts = reach<MorphFlyerRecord>(),
     .hit_points = 176, .score = 200, .doubles = true, .item = true, .weight = 0x8000,
     .box = Box{-176, 176, -128, 128}, .to_box = in_state<enemy_morph_flyer_state_attack>},
    {.kind = "script flyer",
     .not_driven = "its hit points are drawn at random (255..509); real_targets_test.cpp locks it for real"},
    {.kind = "formation spawner", .not_driven = "spawns script flyers; it has no hit points, score or box"},
    {.kind = "rocker", .models = model_at<137>, .parts = reach<RockerRecord>(), .hit_points = 176, .score = 200,
     .weight = 0x8000, .box = Box{-176, 176, kNoLimit, 136},
     .bolts_miss = "it flies at z -24,576, its sphere of 3,584 never down to the player's plane"},
    {.kind = "warp strafer", .models = model_at<kWarpStraferModelFile>, .parameter = 1,
     .parts = reach<WarpStraferRecord>(), .hit_points = 511, .score = 200, .doubles = true, .item = true,
     .weight = 0x20000, .box = Box{-192, 192, -152, kNoLimit}, .to_hit = hovering<enemy_warp_strafer_state_strafe>,
     .to_box = in_state<enemy_warp_strafer_state_leave>},
    {.kind = "volley gunship", .models = model_at_player_away<141, 5>, .parts = reach<VolleyGunshipRecord>(),
     .hit_points = 6143, .score = 800, .weight = 0x80000, .box = Box{-192, 192, -152, kNoLimit},
     .to_box = in_state<volley_gunship_leave>,
     .leaving = Leaving{volley_gunship_leave, 120, 1, 5, 512}},
    {.kind = "twin-claw enemy", .models = twin_claw_models, .parts = {
         target_at<TwinClawRecord, &TwinClawRecord::turret_target>,
         [](EnemyRecord* e) { return &reinterpret_cast<TwinClawRecord*>(e)->turret_sphere; }},
     .hit_points = 8703, .score = 1000, .doubles = true, .item = true, .weight = 0xA0000, .pieces = kTwinClawPieces},
    // ---- Stage 4 ----
    {.kind = "F8", .models = model_at<155, 4>, .parts = lock_reach<F8Record>(), .hit_points = 511, .score = 100,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{-224, 224, -184, 184},
     .to_box = in_state<enemy_f8_state_guard>},
    {.kind = "rotorcraft", .models = model_at<kRotorcraftModelFile, 4>, .parts = lock_reach<RotorcraftRecord>(),
     .hit_points = 511, .score = 100, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-224, 224, -184, 184}, .to_hit = in_state<enemy_rotorcraft_state_attack>,
     .to_box = in_state<enemy_rotorcraft_state_attack>},
    {.kind = "gunship", .models = model_at<kGunshipModelFile, 4>, .parts = lock_reach<GunshipRecord>(),
     .hit_points = 511, .score = 100, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-224, 224, -184, 184}, .to_box = in_state<enemy_gunship_state_hover>},
    {.kind = "F6", .models = model_at<154, 2>, .at = kAhead, .parts = reach<F6Record>(), .hit_points = 255,
     .score = 100, .doubles = true, .item = true, .weight = 0x8000, .box = Box{-176, 176, -136, 136},
     .to_box = with<F6Record, &F6Record::phase, kF6Leave>},
    {.kind = "lander", .models = lander_models, .parts = reach<LanderRecord>(), .hit_points = 263,
     .score = 200, .weight = 0x10000, .box = Box{kNoLimit, kNoLimit, kNoLimit, 136},
     .to_hit = [](KindValues& t, EnemyRecord*) { t.frame(); },  // landed: its descent's last frame runs the charge too
     .to_box = in_state<enemy_lander_state_charge>,
     .reach_at = LongVector{0, 0, 20480}},
    {.kind = "F9", .models = model_at<150>, .parts = reach<F9Record>(), .hit_points = 219, .score = 100,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{-184, 184, kNoLimit, 144},
     .to_box = in_state<enemy_f9_state_attack>},
    // ---- Stage 5 ----
    {.kind = "looper", .models = model_at<171>, .parts = reach<LooperRecord>(), .hit_points = 511, .score = 200,
     .doubles = true, .item = true, .weight = 0x10000, .box = Box{kNoLimit, kNoLimit, -144, kNoLimit},
     .to_box = in_state<enemy_looper_state_leave>, .follow = true,
     .leaving = Leaving{enemy_looper_state_leave, 60, 1, 32, 1280}},
    {.kind = "seeker pod", .models = model_at_player_away<kSeekerPodModelFile, 3>, .parts = reach<SeekerPodRecord>(),
     .hit_points = 1023, .score = 100, .weight = 0x10000, .box = Box{-192, 192, -152, 152},
     .to_box = [](KindValues&, EnemyRecord* e) {
         auto* p = reinterpret_cast<SeekerPodRecord*>(e);
         e->state = enemy_seeker_pod_state_home;
         p->home_time = 1000;  // not yet at the end of its homing, far from the player: no burst
         p->dist = 0x7FFFFFFF;
     }},
    {.kind = "twin-pod", .models = twin_pod_models, .parts = reach<TwinPodRecord>(), .hit_points = 352,
     .score = 200, .doubles = true, .item = true, .weight = 0x10000, .box = Box{-224, 224, -152, 152},
     .to_box = in_state<enemy_twin_pod_state_hover>,
     .leaving = Leaving{enemy_twin_pod_state_leave, 140, 1, -8, -512, true}},
    {.kind = "folding gunship", .models = model_at_player_away<18, 7>, .parts = reach<FoldingGunshipRecord>(),
     .hit_points = 5119, .score = 700, .weight = 0x50000, .box = Box{-184, 184, kNoLimit, kNoLimit},
     .to_box = in_state<folding_gunship_leave>,
     .leaving = Leaving{folding_gunship_leave, 120, kAlongHeading, 8, 768, true}},
    {.kind = "armoured gunship", .copy = 2, .models = model_at_player_away<180, 4>, .parameter = 2,
     .parts = reach<ArmouredGunshipRecord>(), .hit_points = 20479, .score = 2000, .item_bits = false, .weight = 0xF0000,
     .box = Box{kNoLimit, kNoLimit, -160, kNoLimit}, .to_box = in_state<armoured_gunship_leave>,
     .leaving = Leaving{armoured_gunship_leave, 100, 1, 32, 2049}},
    {.kind = "carrier drone", .models = model_at_player_away<kCarrierDroneModelFile>,
     .parts = reach<CarrierDroneRecord>(), .hit_points = 131, .score = 100, .weight = 0,
     .box = Box{-176, 176, -136, kNoLimit}, .tallied = false, .to_reach = drone_launched,
     .reach_at = LongVector{0, 0, -32768}},
    {.kind = "launch carrier", .models = launch_carrier_models, .parts = {carrier_part<4>, nullptr},
     .hit_points = 1535, .score = 1000, .weight = 0x50000, .pieces = kLaunchCarrierPieces},
    // ---- Stage 6 ----
    {.kind = "twinjet", .models = model_at<kTwinjetModelFile>, .parts = reach<TwinjetRecord>(), .hit_points = 511,
     .score = 300, .doubles = true, .item = true, .weight = 0x10000, .box = Box{-184, 184, -144, kNoLimit},
     .to_box = in_state<enemy_twinjet_state_leave>, .follow = true,
     .leaving = Leaving{enemy_twinjet_state_leave, 60, 2, 16, 768}},
    {.kind = "climbing gunship", .models = model_at_player_away<198, 2>, .parts = reach<ClimbGunshipRecord>(),
     .hit_points = 511, .score = 100, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-176, 176, -136, kNoLimit}, .to_box = in_state<climb_gunship_peel>},
    {.kind = "trail fighter", .models = model_at_player_away<195>, .parts = reach<TrailFighterRecord>(),
     .hit_points = 511, .score = 100, .doubles = true, .item = true, .weight = 0x10000,
     .box = Box{-192, 192, -152, 152}, .to_box = in_state<trail_fighter_cruise>},
    {.kind = "claw cruiser", .models = claw_cruiser_models, .at = {20000, 0, -18848},
     .parts = {target_at<ClawCruiserRecord, &ClawCruiserRecord::target>, nullptr}, .hit_points = 14335,
     .score = 3000, .weight = 0xA0000, .to_hit = cruiser_targets_up, .pieces = kClawCruiserPieces},
    {.kind = "path fighter", .models = model_at_player_away<193, 4>, .at = {0, 20000, 0},
     .parts = reach<PathFighterRecord>(), .hit_points = 511, .score = 100, .doubles = true, .item = true,
     .weight = 0x10000},
    // ---- Driven by a boss: their values are held by the boss and boss-part tests ----
    // ---- Stage 9 ----
    // Its screen point is taken afresh from its position before its box is tested.
    {.kind = "cross rotor", .models = model_at_player_away<kCrossRotorModelFile, 3>, .at = {0, 0, -4096},
     .parts = reach<CrossRotorRecord>(), .hit_points = 1023, .score = 200, .doubles = true, .item = true,
     .weight = 0},
    // ---- Global types ----
    {.kind = "item carrier", .models = model_at<kCarrierModelFile, 2>, .parts = {}, .weight = 0, .locks = false,
     .tallied = false, .global_id = kEnemyItemCarrier, .pieces = kItemCarrierPieces},
    // It leaves the screen silently, no tally and no gauge.
    {.kind = "warning flyer", .models = warning_flyer_models, .at = {1000, 20000, 0}, .parameter = 1 << 8,
     .parts = {nullptr, [](EnemyRecord* e) { return &reinterpret_cast<WarningFlyerRecord*>(e)->shape; }},
     .hit_points = 256, .score = 10, .weight = 0x10000, .locks = false, .tallied = false,
     .global_id = kEnemyWarningMember},
    {.kind = "warning squad", .not_driven = "the warning flyers' spawner: no hit points, score or box of its own"},
    {.kind = "bit", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "drone", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "stage-15 boss drone", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "ring turret", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "satellite unit", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "satellite ring", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "satellite", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    {.kind = "boss-class enemy", .not_driven = "a boss part: its boss drives it; the boss-part tests hold it"},
    // ---- Set pieces, scenery and kinds driven by their own fixtures ----
    {.kind = "payload gunship",
     .not_driven = "its hull target comes at frame 360 of a carried flight; payload_gunship_test.cpp has the carrier, "
                   "real_targets_test.cpp its real locks"},
    {.kind = "serpent",
     .not_driven = "its head and segment damage run through its scripted world-mode flight; serpent_test.cpp drives "
                   "them, real_targets_test.cpp with real bolts and locks"},
    {.kind = "bursting capsule",
     .not_driven = "scenery that breaks open on the stage clock: no hit points (its fragments are the targets)"},
    {.kind = "capsule fragment",
     .not_driven = "placed by its capsule in the stage-2 world; stage2_objects_test.cpp drives its lock and shot kills"},
    {.kind = "gate piece",
     .not_driven = "scenery on a track: no hit points, no lock-on record, no box"},
    {.kind = "gate spawner",
     .not_driven = "places the gate pieces: no hit points, score or box"},
    {.kind = "hatch ship",
     .not_driven = "a carrier of its core and doors with no target of its own"},
    {.kind = "hatch-ship core",
     .not_driven = "placed and fed by its hatch ship; stage2_hatchship_test.cpp drives its kill"},
    {.kind = "hatch-ship door",
     .not_driven = "placed and fed by its hatch ship; stage2_hatchship_test.cpp drives it"},
    {.kind = "salvo turret",
     .not_driven = "mounted on the stage-4 carrier by a script; salvo_turret_test.cpp drives its kills and escape"},
    {.kind = "stage-1 beacon",
     .not_driven = "scenery on a track: no hit points, no lock-on record, no box"},
    {.kind = "stage-1 plate",
     .not_driven = "scenery on a track: no hit points, no lock-on record, no box"},
    {.kind = "stage-1 turntable",
     .not_driven = "scenery on a track: no hit points, no lock-on record, no box"},
    {.kind = "stage-4 carrier",
     .not_driven = "a set piece on the stage clock (its pods die only from frame 3400); stage4_carrier_test.cpp drives it"},
    {.kind = "stage-4 ground targets",
     .not_driven = "world-fixed set pieces placed by their spawners; stage4_ground_targets_test.cpp drives their kills"},
    {.kind = "stage-4 moving scenery",
     .not_driven = "scenery on a track: no hit points, no lock-on record, no box"},
    {.kind = "stage-4 rising guns",
     .not_driven = "world-fixed set pieces placed by their spawners; stage4_rising_gun_test.cpp drives them"},
    {.kind = "stage-4 tilting hatches",
     .not_driven = "world-fixed set pieces placed by their spawners; stage4_tilt_hatch_test.cpp drives them"},
    {.kind = "stage-5 twin-gun turrets and dock frames",
     .not_driven = "world-fixed set pieces placed by their spawner; stage5_turret_test.cpp drives them"},
    {.kind = "stage-6 carrier",
     .not_driven = "a set piece whose core and pods follow its attack phases; stage6_carrier_test.cpp drives them"},
    {.kind = "stage-6 flip panels",
     .not_driven = "world-fixed panels placed by their spawner; stage6_panels_test.cpp drives them"},
    {.kind = "stage-6 hatches and generator starter",
     .not_driven = "world-fixed hatches placed by their spawner; stage6_panels_test.cpp drives them"},
    {.kind = "stage-6 missile cradles and cradle missiles",
     .not_driven = "placed on the weapons platform by its hatches; stage6_cradles_test.cpp drives them"},
    {.kind = "stage-6 weapons platform",
     .not_driven = "carries its hatches and pop-up turrets; stage6_platform_test.cpp drives them"},
    {.kind = "ending craft",
     .not_driven = "a cut-scene object on the stage clock: takes no hits"},
    {.kind = "ending cradle",
     .not_driven = "a cut-scene object on the stage clock: takes no hits"},
};

TEST_F(KindValues, EveryKindOfTheListHasARow) {
    std::set<std::string> rows;
    for (const Row& r : kRows) rows.insert(r.kind);
    for (const KindListRow& k : kind_list()) EXPECT_TRUE(rows.count(k.name)) << k.name << " has no row";
    for (const GlobalEnemyPlacement& k : global_kind_list()) EXPECT_TRUE(rows.count(k.kind)) << k.kind << " has no row";
}

TEST_F(KindValues, ShotsKillAtTheStatedHitPointsForTheStatedScore) {
    for (const Row& r : kRows) {
        if (r.not_driven || !r.parts.shape) continue;
        SCOPED_TRACE(r.kind);
        killed_by_shots(r);
    }
}

TEST_F(KindValues, LocksKillAtTheStatedHitPointsForTheStatedScore) {
    for (const Row& r : kRows) {
        if (r.not_driven || !r.locks) continue;
        SCOPED_TRACE(r.kind);
        killed_by_lock(r);
    }
}

TEST_F(KindValues, EachTargetOfAKindIsHurtAndKilled) {
    for (const Row& r : kRows) {
        if (r.not_driven) continue;
        for (const Piece& piece : r.pieces) {
            SCOPED_TRACE(std::string(r.kind) + " " + piece.name);
            piece_killed(r, piece, true);
            if (piece.shape) piece_killed(r, piece, false);
        }
    }
}

TEST_F(KindValues, EachLeavesByItsBox) {
    for (const Row& r : kRows) {
        if (r.not_driven || !r.box) continue;
        SCOPED_TRACE(r.kind);
        leaves_its_box(r);
    }
}

// Leaving, they move off as their leave states move them: drum and armoured
// gunships climb 32 a frame faster each frame until past 2,048, the looper
// likewise past 1,279, F10 by 16 past 1,535, the volley gunship by 5 past
// 511; the twin-pod turns down by 8 to -512 and the twinjet sinks by 16 in
// z past 767; F1, F11 and the diving turn fighter speed up along their
// heading to about 2,048, 2,048 and 1,536, the twin-arm and folding
// gunships to 768.
TEST_F(KindValues, EachLeavesAsItsPartMovesIt) {
    for (const Row& r : kRows) {
        if (r.not_driven || !r.leaving) continue;
        SCOPED_TRACE(r.kind);
        leaves_as_stated(r);
    }
}

TEST_F(KindValues, RealBoltsKillAtTheStatedHitPointsForTheStatedScore) {
    for (const Row& r : kRows) {
        if (r.not_driven || !r.parts.shape) continue;
        SCOPED_TRACE(r.kind);
        real_shots_kill(r);
    }
}

TEST_F(KindValues, RealLocksKillAtTheStatedHitPointsForTheStatedScore) {
    for (const Row& r : kRows) {
        if (r.not_driven || !r.locks) continue;
        SCOPED_TRACE(r.kind);
        real_locks_kill(r);
    }
}

TEST_F(KindValues, EachTargetOfAKindFallsToRealBoltsAndLocks) {
    for (const Row& r : kRows) {
        if (r.not_driven) continue;
        for (const Piece& piece : r.pieces) {
            SCOPED_TRACE(std::string(r.kind) + " " + piece.name);
            real_piece_kill(r, piece, true);
            if (piece.shape) real_piece_kill(r, piece, false);
        }
    }
}

}  // namespace
