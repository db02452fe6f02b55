/*
 * Plays byte-coded spawn scripts, one interpreter per task, and keeps the enemy groups that chain
 * one script to the next. Each frame the interpreter reads commands ahead into pending slots and
 * open groups, then issues those whose time is now. An open group in the task's WaveState holds
 * member commands still to be issued, while g_enemy_groups, shared between tasks, holds the counts
 * from which enemy_groups_update decides to start a follow-up. wave_scripts_check walks stored
 * scripts by the same stepping rules as wave_fetch, so a change to one has to be made in the
 * other.
 */
#include "game/play/pools/waves.h"

#include <cstring>
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/enemy_pool.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "host/le_bytes.h"

namespace {

u8 opcode(const u8* c) { return c[0]; }
u8 heap_kind(const u8* c) { return c[1]; }
// A length of 0 would not move a reader forward, so the walks below treat it as the end of the
// script.
u32 length_bytes(const u8* c) { return u32(c[3]) * 4; }
i16 time_of(const u8* c) { return i16(host::load_le16(c + 4)); }

// The clock a time is counted on: the task's frames, or the stage clock for
// negative times.
i32 now_for(const u8* c, u32 frame) { return time_of(c) < 0 ? g_stage_clock : i32(frame); }
// Returns 32 bits because the magnitude of -32768 does not fit an i16.
i32 magnitude(i16 t) { return t < 0 ? -i32(t) : i32(t); }
// Strictly later: in frame 30 a time of 30 has not passed, so a command fetched in its own frame
// is still queued and can be issued by the updates that follow in that frame.
bool time_passed(const u8* c, u32 frame) { return now_for(c, frame) > magnitude(time_of(c)); }
// Equality, not "due by now": a command must already sit in a pending slot or an open group when
// its frame comes.
bool time_now(const u8* c, u32 frame) { return now_for(c, frame) == magnitude(time_of(c)); }

i32 free_pending(const WaveState* s) {
    for (i32 i = kWavePendingSlots - 1; i >= 0; --i)
        if (!s->pending[i]) return i;
    return -1;
}

i32 free_open_group(const WaveState* s) {
    for (i32 i = kWaveOpenGroups - 1; i >= 0; --i)
        if (!s->groups[i].in_use) return i;
    return -1;
}

bool is_spawn(u8 op) { return op == kWaveSpawn || op == kWaveSpawnRank; }

}  // namespace

void wave_task(void*, u32 arg) {
    // A completed group with no follow-up still creates a wave task, with argument 0; it ends
    // here.
    if (arg) wave_run(from32<const u8>(arg));
}

void wave_init(WaveState* state, const u8* script) {
    *state = {};
    state->fetch = script;
    // With 0 here the first wave_fetch would take the script to be held by a wait, and no wait
    // would be pending to release it.
    state->fetch_allowed = 1;
}

void wave_run(const u8* script) {
    WaveState state;
    wave_init(&state, script);
    wave_fetch(&state);
    for (;;) {
        // Taken before the updates on purpose. In the frame a wait is released this is still 1, so
        // the task lives on to fetch the commands behind the wait even if no pending command or
        // group is left.
        const i32 fetching = wave_fetch(&state);
        const i32 pending = wave_update_pending(&state);
        const i32 groups = wave_update_groups(&state);
        if (!fetching && !pending && !groups) return;
        task_wait(1);
        ++state.frame;
    }
}

// Reads commands until something stops it. It returns 1 when a wait holds it or no slot is free;
// in the latter case fetch stays on that command, which is tried again next frame. At the end it
// returns 0 and also leaves fetch in place, so later calls return 0 again.
i32 wave_fetch(WaveState* s) {
    if (!s->fetch_allowed) return 1;
    for (;;) {
        const u8* c = s->fetch.get();
        if (!c || length_bytes(c) == 0) return 0;
        switch (opcode(c)) {
            case kWaveSpawn:
            case kWaveSpawnRank: {
                const i32 slot = free_pending(s);
                if (slot < 0) return 1;
                // A spawn whose time has passed is dropped, not spawned late.
                if (!time_passed(c, s->frame)) s->pending[slot] = c;
                s->fetch = c + length_bytes(c);
                break;
            }
            case kWaveGroupOpen: {
                // With all open-group entries in use the group waits, as a
                // full pending list does.
                const i32 index = free_open_group(s);
                if (index < 0) return 1;
                WaveOpenGroup& g = s->groups[index];
                g = {};
                g.in_use = 1;
                // The id is 0 when the enemy groups are all taken. The members are still spawned
                // then, and the group calls made with id 0 do nothing.
                g.group_id = enemy_group_alloc();
                const u8* p = c + length_bytes(c);
                u8 size = 0;
                // Collects the members in one go, so a group takes no pending slots. The group end
                // uses one of the 16 passes itself, so it is read here after at most 15 spawns.
                for (u32 member = 0; member < kWaveGroupMembers; ++member) {
                    if (length_bytes(p) == 0) break;
                    const u8 op = opcode(p);
                    if (is_spawn(op)) {
                        // Size counts just the members kept here, since completion compares it
                        // with the members issued. Another heap kind leaves its entry null.
                        if (heap_kind(p) <= 1) {
                            g.members[member] = p;
                            ++size;
                        }
                        p += length_bytes(p);
                        continue;
                    }
                    if (op == kWaveGroupEnd) {
                        enemy_group_configure(g.group_id, time_of(p), host::load_le32(p + 8), size);
                        p += length_bytes(p);
                    }
                    break;
                }
                s->fetch = p;
                break;
            }
            case kWaveTierBlock: {
                const u8 mask = c[1];
                s->tier_mask = mask;
                const u8* p = c + length_bytes(c);
                // Bit n of the mask admits tier n: mask 5 runs the block in tiers 0 and 2, while
                // in tier 1 (5 >> 1) & 1 is 0 and the block is skipped.
                if (mask != 0 && !((mask >> g_encroachment_tier) & 1)) {
                    // Skip to the block's closing opcode 6 (its mask ignored);
                    // the end of the script, or what cannot be a command,
                    // ends fetching.
                    for (;;) {
                        if (length_bytes(p) == 0 || opcode(p) == kWaveEnd || opcode(p) == 0 || opcode(p) > kWaveWait) {
                            s->fetch = p;
                            return 0;
                        }
                        // The next tier command closes the skipped block whatever its mask, so
                        // blocks do not nest.
                        const bool closing = opcode(p) == kWaveTierBlock;
                        p += length_bytes(p);
                        if (closing) break;
                    }
                }
                s->fetch = p;
                break;
            }
            case kWaveWait: {
                const i32 slot = free_pending(s);
                if (slot < 0) return 1;
                s->fetch = c + length_bytes(c);
                // A wait whose time has passed is stepped over without a tier update. One due now
                // is still queued, and wave_update_pending releases it in the same frame.
                if (!time_passed(c, s->frame)) {
                    s->pending[slot] = c;
                    s->fetch_allowed = 0;
                    return 1;
                }
                break;
            }
            default:  // group end outside a group, end of script, unknown
                return 0;
        }
    }
}

i32 wave_update_pending(WaveState* s) {
    for (i32 i = kWavePendingSlots - 1; i >= 0; --i) {
        const u8* c = s->pending[i].get();
        if (!c) continue;
        if (opcode(c) == kWaveWait) {
            if (time_now(c, s->frame)) {
                // The tier is brought up to date before fetching resumes next frame, so a tier
                // block behind the wait is tested against the new tier. Resuming a frame later
                // also means that after a wait for frame 10, a single spawn timed 10 is fetched in
                // frame 11 and dropped.
                encroachment_tier_update();
                s->fetch_allowed = 1;
                s->pending[i] = nullptr;
            }
            continue;
        }
        EnemyRecord* out = nullptr;
        if (wave_spawn_command(c, s->frame, &out)) s->pending[i] = nullptr;
    }
    // Counted afresh after the loop, so that slots emptied in this frame do not keep the task
    // alive.
    for (const auto& p : s->pending)
        if (p) return 1;
    return 0;
}

i32 wave_spawn_command(const u8* c, u32 frame, EnemyRecord** out) {
    *out = nullptr;
    if (g_end_flag || g_encroachment_control.stop) return 0;
    if (!time_now(c, frame)) return 0;
    const bool rank_spawn = opcode(c) == kWaveSpawnRank;
    // Used up without a record: the caller clears the command just as after a spawn.
    if (rank_spawn && i16(g_rank) < i32(host::load_le16(c + 8))) return 1;
    const u32 type = host::load_le16(c + 6);
    // The rank threshold takes a word of its own, which moves the parameter and the position 4
    // bytes further on.
    const u32 parameter = host::load_le32(c + (rank_spawn ? 12 : 8));
    LongVector position = g_zero_vector;
    if (!(c[2] & kWaveNoPosition)) {
        const u8* p = c + (rank_spawn ? 16 : 12);
        position = {i32(host::load_le32(p)), i32(host::load_le32(p + 4)), i32(host::load_le32(p + 8))};
    }
    *out = spawn_enemy_at(type, &position, parameter, heap_kind(c));
    return 1;
}

// Issues the due members of each open group and returns 1 while a member is still waiting. An
// entry is freed once its members are used up; the enemy group itself lives on in g_enemy_groups
// under its id.
i32 wave_update_groups(WaveState* s) {
    i32 more = 0;
    for (i32 gi = kWaveOpenGroups - 1; gi >= 0; --gi) {
        WaveOpenGroup& g = s->groups[gi];
        if (!g.in_use) continue;
        bool left = false;
        for (i32 m = kWaveGroupMembers - 1; m >= 0; --m) {
            const u8* c = g.members[m].get();
            if (!c) continue;
            EnemyRecord* record = nullptr;
            if (!wave_spawn_command(c, s->frame, &record)) {
                left = true;
                continue;
            }
            g.members[m] = nullptr;
            if (heap_kind(c) == 0) {
                // Counted even when no record came back (rank too low or pool full); otherwise
                // issued + spawned would fall short of size and the group could not complete.
                enemy_group_count_spawned(g.group_id);
                if (record) enemy_group_add(g.group_id, record);
            } else if (record) {
                // The id is written directly, so a generator carries it without raising the
                // group's added count.
                record->group_id = g.group_id;
            } else {
                // No generator exists to report that it has finished, so the member is counted as
                // issued at once.
                enemy_group_count_issued(g.group_id);
            }
        }
        if (left) more = 1;
        else g.in_use = 0;
    }
    return more;
}

// ---- Checking stored scripts ---------------------------------------------------

namespace {

// Words a command of this opcode must hold to carry what is read of it.
u32 min_words(const u8* c) {
    // Leaving out the position saves three words: a plain spawn needs 3 instead of 6, a rank spawn
    // 4 instead of 7.
    const bool short_form = c[2] & kWaveNoPosition;
    switch (opcode(c)) {
        case kWaveSpawn: return short_form ? 3 : 6;
        case kWaveSpawnRank: return short_form ? 4 : 7;
        case kWaveGroupEnd: return 3;
        case kWaveWait: return 2;
        default: return 1;
    }
}

// Marks per word of the section.
enum : u8 {
    kReachedFetching = 1,  // the interpreter fetches a command here
    kReachedSkipping = 2,  // ... or passes it over in a tier block it skips
    kFollowUpWord = 4,     // the follow-up word of a group end
    kListedWord = 8,       // listed as holding an address
};

// One pass over a section: every way on from a command lies further on, so
// the words are visited in order, each with the ways the interpreter
// reaches it.
struct ScriptCheck {
    const u8* scripts;
    u32 bytes;
    u8* marks;

    // The interpreter reads the header of a command at `at`.
    const char* reach(u32 at, u8 how) {
        // The sum is made in 64 bits so that it cannot wrap. An empty section fails here too, as
        // offset 0 has no header to read.
        if (u64(at) + 4 > bytes) return "wave script runs past its section";
        marks[at / 4] |= how;
        return nullptr;
    }
    // The command at `at` is read whole.
    const char* whole(u32 at, bool read) const {
        // Skipped commands pass read = false: the interpreter uses just their length, so short
        // operands do no harm there.
        const u8* c = scripts + at;
        if (u64(at) + length_bytes(c) > bytes) return "wave command past its section";
        if (read && c[3] < min_words(c)) return "wave command too short";
        return nullptr;
    }
    void note_group_end(u32 at) const {
        // The follow-up is at byte 8, two words on. It is marked only if the command is long
        // enough to own that word.
        if (scripts[at + 3] >= 3) marks[at / 4 + 2] |= kFollowUpWord;
    }

    // A group end that closes a group: its follow-up is an address only
    // where the section lists the word.
    const char* group_end(u32 at) const {
        note_group_end(at);
        if (!(marks[at / 4 + 2] & kListedWord) && host::load_le32(scripts + at + 8) != 0)
            return "wave group end's follow-up not listed";
        return nullptr;
    }

    // The members of a group opened at `at` and its end, as the interpreter
    // collects them; `next` is where fetching goes on.
    const char* group(u32 at, u32* next) const {
        // Group members are checked here and not marked as fetched, because fetching resumes only
        // at *next.
        u32 p = at + length_bytes(scripts + at);
        for (u32 member = 0; member < kWaveGroupMembers; ++member) {
            if (u64(p) + 4 > bytes) return "wave script runs past its section";
            const u8* c = scripts + p;
            if (length_bytes(c) == 0) break;
            const u8 op = opcode(c);
            if (!is_spawn(op) && op != kWaveGroupEnd) break;
            if (const char* why = whole(p, true)) return why;
            if (op == kWaveGroupEnd) {
                if (const char* why = group_end(p)) return why;
                p += length_bytes(c);
                break;
            }
            p += length_bytes(c);
        }
        *next = p;
        return nullptr;
    }

    const char* fetching(u32 at) {
        const u8* c = scripts + at;
        const u8 op = opcode(c);
        if (length_bytes(c) == 0 || op == 0 || op > kWaveWait || op == kWaveEnd) return nullptr;  // ends
        if (const char* why = whole(at, true)) return why;
        if (op == kWaveGroupEnd) {  // outside a group: ends
            note_group_end(at);
            return nullptr;
        }
        u32 next = at + length_bytes(c);
        if (op == kWaveGroupOpen)
            if (const char* why = group(at, &next)) return why;
        // The tier is not known in advance, so the command after an opening tier block is marked
        // both as fetched and as skipped.
        if (op == kWaveTierBlock && c[1] != 0)
            if (const char* why = reach(next, kReachedSkipping)) return why;
        return reach(next, kReachedFetching);
    }

    const char* skipping(u32 at) {
        const u8* c = scripts + at;
        const u8 op = opcode(c);
        if (length_bytes(c) == 0 || op == 0 || op > kWaveWait || op == kWaveEnd) return nullptr;  // ends
        if (const char* why = whole(at, false)) return why;
        if (op == kWaveGroupEnd) note_group_end(at);
        // A tier command ends the skipping, so what follows it is fetched again; after other
        // commands the skipping goes on.
        return reach(at + length_bytes(c), op == kWaveTierBlock ? kReachedFetching : kReachedSkipping);
    }

    const char* run(const u8* links, u32 link_count) {
        for (u32 i = 0; i < link_count; ++i) {
            const u32 word = host::load_le32(links + 4 * i);
            if (word % 4 != 0 || u64(word) + 4 > bytes) return "wave link position";
            marks[word / 4] |= kListedWord;
        }
        if (const char* why = reach(0, kReachedFetching)) return why;
        // Follow-up scripts are marked as starting points before the pass begins, so a link may
        // point backwards as well as forwards.
        for (u32 i = 0; i < link_count; ++i) {
            const u32 target = host::load_le32(scripts + host::load_le32(links + 4 * i));
            if (target % 4 != 0 || target >= bytes) return "wave link target";
            marks[target / 4] |= kReachedFetching;
        }
        // Marks are set only on later words, so a word's marks are final when it is visited. A
        // word can carry both ways and is then checked under each.
        for (u32 at = 0; at < bytes; at += 4) {
            const u8 m = marks[at / 4];
            if (m & kReachedFetching)
                if (const char* why = fetching(at)) return why;
            if (m & kReachedSkipping)
                if (const char* why = skipping(at)) return why;
        }
        // Left to the end, since the follow-up words are known only after the whole pass.
        for (u32 at = 0; at < bytes; at += 4)
            if ((marks[at / 4] & kListedWord) && !(marks[at / 4] & kFollowUpWord)) return "wave link is no follow-up";
        return nullptr;
    }
};

}  // namespace

const char* wave_scripts_check(const u8* scripts, u32 bytes, const u8* links, u32 link_count) {
    if (bytes % 4 != 0) return "wave scripts not whole words";
    // One mark byte per script word, rounded up: 100 bytes of script need 25 marks and get 7
    // words, or 28 bytes.
    auto* marks = static_cast<u8*>(mem_alloc_words(bytes / 16 + 1));
    if (!marks) return "no memory";
    ScriptCheck check{scripts, bytes, marks};
    const char* why = check.run(links, link_count);
    mem_free(marks);
    return why;
}

// ---- Enemy groups ------------------------------------------------------------

EnemyGroup g_enemy_groups[kEnemyGroupCount] = {};
u8 g_enemy_group_serial = 1;

void enemy_groups_reset() {
    // Clearing in_use is enough, because enemy_group_find refuses a free group whatever id it
    // still holds.
    for (EnemyGroup& g : g_enemy_groups) g.in_use = 0;
    g_enemy_group_serial = 1;
}

u16 enemy_group_alloc() {
    for (i32 i = kEnemyGroupCount - 1; i >= 0; --i) {
        EnemyGroup& g = g_enemy_groups[i];
        if (g.in_use) continue;
        g.in_use = 1;
        // The serial moves on with each allocation, so an id kept from the slot's previous group
        // no longer matches. It skips 0, which keeps ids nonzero. After a reset the first group
        // gets serial 2 and index 15: 2 * 256 + 15 = 527.
        g_enemy_group_serial = u8(g_enemy_group_serial + 1);
        if (g_enemy_group_serial == 0) g_enemy_group_serial = 1;
        g.size = g.issued = g.spawned = g.destroyed = g.escaped = g.appeared = g.added = 0;
        g.id = u16(g_enemy_group_serial * 256 + i);
        return g.id;
    }
    return 0;
}

void enemy_group_configure(u16 id, i16 time_limit, u32 script, u8 size) {
    EnemyGroup* g = enemy_group_find(id);
    if (!g) return;
    g->time_limit = time_limit;
    g->script = script;
    g->size = size;
}

EnemyGroup* enemy_group_find(u16 id) {
    if (id == 0) return nullptr;
    const u32 index = id & 0xFF;
    if (index >= kEnemyGroupCount) return nullptr;
    EnemyGroup* g = &g_enemy_groups[index];
    return g->in_use && g->id == id ? g : nullptr;
}

void enemy_group_add(u16 id, EnemyRecord* enemy) {
    // A record keeps the first group it joined; a second add changes nothing.
    if (id == 0 || !enemy || enemy->group_id != 0) return;
    EnemyGroup* g = enemy_group_find(id);
    if (!g || g->added >= 255) return;
    ++g->added;
    enemy->group_id = id;
}

namespace {

// Ids of groups already closed are ignored, so late reports from their enemies do not reach the
// slot's next group.
void count(u16 id, u8 EnemyGroup::*field) {
    if (EnemyGroup* g = enemy_group_find(id)) g->*field = u8(g->*field + 1);
}

}  // namespace

void enemy_group_count_issued(u16 id) { count(id, &EnemyGroup::issued); }
void enemy_group_count_spawned(u16 id) { count(id, &EnemyGroup::spawned); }
void enemy_group_count_appeared(u16 id) { count(id, &EnemyGroup::appeared); }
void enemy_group_count_destroyed(u16 id) { count(id, &EnemyGroup::destroyed); }
void enemy_group_count_escaped(u16 id) { count(id, &EnemyGroup::escaped); }

void enemy_groups_update() {
    for (i32 i = kEnemyGroupCount - 1; i >= 0; --i) {
        EnemyGroup& g = g_enemy_groups[i];
        // The time limit does not run until the first member has been spawned or issued.
        if (!g.in_use || g.issued + g.spawned == 0) continue;
        g.time_limit = i16(g.time_limit - 1);
        // Tested before completion, so an escape or a late finish closes the group without a
        // follow-up. A limit of 60 lasts through 60 counted updates and closes the group on the
        // 61st.
        if (g.time_limit < 0 || g.escaped) {
            g.in_use = 0;
            continue;
        }
        // With size 3, one issued and two spawned members make 3; if 7 enemies appeared, the
        // seventh kill completes the group. Without the test of appeared, a group would complete
        // at 0 == 0 before any enemy had shown up.
        if (g.issued + g.spawned == g.size && g.appeared && g.destroyed == g.appeared) {
            task_create(kTaskWave, g.script, 0);
            g.in_use = 0;
        }
    }
}
