/*
 * Gathers the registration lines of the enemy, shot and effect pools and checks them without
 * writing any type table. type_lines collects the lines; type_row_faults holds them against the
 * kind list and the list sizes and returns one message per fault, an empty result meaning none.
 * Checking goes on after a fault, so one run can name several. type_line_hooks draws from the same
 * lines the resets and record checks they bring.
 */
#include "game/flow/type_rows.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include "game/flow/kind_list.h"

namespace {

// Who holds each (stage, row) of one list; a second claim is a fault that
// names both.
class Claims {
public:
    // Keeps the pointer and the reference rather than copies, so the fault list must outlive this
    // object.
    Claims(const char* list, std::vector<std::string>& faults) : list_(list), faults_(faults) {}
    void claim(i32 stage, u32 row, const std::string& who) {
        // emplace leaves the first holder in place, so a third claim on a row is also reported
        // against the first.
        const auto [at, fresh] = holders_.emplace(std::pair{stage, row}, who);
        if (!fresh)
            faults_.push_back(stage_id_name(stage) + " " + list_ + " row " + std::to_string(row) + ": claimed by " +
                              at->second + " and by " + who);
    }

private:
    const char* list_;
    std::vector<std::string>& faults_;
    std::map<std::pair<i32, u32>, std::string> holders_;
};

std::string outside(i32 stage, const char* list, u32 row, const std::string& who, u32 count) {
    return stage_id_name(stage) + " " + list + " row " + std::to_string(row) + " (" + who +
           ") lies outside the stage's list of " + std::to_string(count) + " rows";
}

bool valid_stage(i32 stage) { return stage >= 0 && stage < kStageIdCount; }

}  // namespace

std::vector<std::string> enemy_row_faults(std::span<const KindListRow> kinds, const EnemyRows& rows,
                                          const EnemyListSizes& sizes) {
    std::vector<std::string> faults;
    Claims claims("enemy", faults);
    // Each listed or placed copy table, with the stages its lines place.
    struct Placed {
        const char* kind;
        std::span<const EnemyKindRows> copies;
        std::set<i32> stages;
    };
    // Keyed by the address of the copy table, so the lines of one kind for different stages meet
    // in one entry.
    std::map<const EnemyKindRows*, Placed> placed;
    // Entered before the lines are read, so that a listed kind with no lines at all still has its
    // copies checked below.
    for (const KindListRow& k : kinds) placed.try_emplace(k.copies.data(), Placed{k.name, k.copies, {}});
    for (const KindPlacement& p : rows.kinds) {
        const std::string kind = p.kind;
        // Must come before the stage is used as an index into sizes.rows.
        if (!valid_stage(p.stage)) {
            faults.push_back(kind + " is placed in " + stage_id_name(p.stage) + ", which does not exist");
            continue;
        }
        Placed& table = placed.try_emplace(p.copies.data(), Placed{p.kind, p.copies, {}}).first->second;
        table.stages.insert(p.stage);
        const u32 count = sizes.rows[p.stage];
        bool named = false;
        for (const EnemyKindRows& c : p.copies) {
            if (c.stage != p.stage) continue;
            named = true;
            auto claim = [&](u32 row, const std::string& who) {
                if (row >= count) faults.push_back(outside(p.stage, "enemy", row, who, count));
                else claims.claim(p.stage, row, who);
            };
            claim(c.enemy_row, kind);
            // The generator takes the next row and can fail alone: in a list of 48 rows a copy at
            // row 47 fits, but its generator at 48 lies outside.
            if (c.generator) claim(c.enemy_row + 1u, kind + "'s generator");
        }
        if (!named)
            faults.push_back(kind + " is placed in " + stage_id_name(p.stage) + ", which its copy table does not name");
    }
    // The opposite direction, from copies to lines, which has to wait until every line has entered
    // its stage. The map is ordered by address, so these messages need not follow the kind list.
    for (const auto& [data, table] : placed)
        for (const EnemyKindRows& c : table.copies)
            if (!table.stages.contains(c.stage))
                faults.push_back(std::string(table.kind) + "'s copy for " + stage_id_name(c.stage) +
                                 " is placed by no line");
    std::map<u32, const char*> globals;
    for (const GlobalEnemyPlacement& g : rows.globals) {
        if (g.id >= kEnemyTypeCount) {
            faults.push_back(std::string(g.kind) + ": global enemy type " + std::to_string(g.id) +
                             " lies outside the global table of " + std::to_string(kEnemyTypeCount));
            continue;
        }
        const auto [at, fresh] = globals.emplace(g.id, g.kind);
        if (!fresh)
            faults.push_back("global enemy type " + std::to_string(g.id) + ": claimed by " + at->second + " and by " +
                             g.kind);
    }
    return faults;
}

std::vector<std::string> stage_row_faults(const char* pool, const StageRows& rows, u32 list_max) {
    std::vector<std::string> faults;
    Claims claims(pool, faults);
    for (const StageRowPlacement& r : rows.rows) {
        // An id below kStageTypeBase wraps to a huge unsigned row and is refused. With a list_max
        // of 16, kStageTypeBase + 15 gives row 15 and is claimed, while kStageTypeBase + 16 is a
        // fault.
        const u32 row = r.type_id - kStageTypeBase;
        if (!valid_stage(r.stage) || r.type_id < kStageTypeBase || row >= list_max)
            faults.push_back(outside(r.stage, pool, row, r.owner, list_max));
        else
            claims.claim(r.stage, row, r.owner);
    }
    return faults;
}

TypeLines type_lines() {
    TypeLines lines;
    enemy_rows_register(lines.enemies);
    shot_rows_register(lines.shots);
    effect_rows_register(lines.effects);
    return lines;
}

std::vector<std::string> type_row_faults(const TypeLines& lines) {
    std::vector<std::string> faults = enemy_row_faults(kind_list(), lines.enemies, enemy_list_sizes());
    for (auto&& more : {stage_row_faults("shot", lines.shots, kShotListMax),
                        stage_row_faults("effect", lines.effects, kEffectListMax)})
        faults.insert(faults.end(), more.begin(), more.end());
    return faults;
}

TypeLineHooks type_line_hooks(const TypeLines& lines) {
    TypeLineHooks hooks;
    // Lines for several stages can carry the same hook: a kind placed in three stages would
    // otherwise have its reset run three times per stage reset. The first line to bring a hook
    // fixes its place in the order.
    const auto add = [&](const LineHooks& h) {
        if (h.stage_reset && std::ranges::find(hooks.stage_resets, h.stage_reset) == hooks.stage_resets.end())
            hooks.stage_resets.push_back(h.stage_reset);
        if (h.record_freed && std::ranges::find(hooks.record_checks, h.record_freed) == hooks.record_checks.end())
            hooks.record_checks.push_back(h.record_freed);
    };
    for (const StageRows* pool : {&lines.shots, &lines.effects})
        for (const StageRowPlacement& r : pool->rows) add(r.hooks);
    for (const KindPlacement& p : lines.enemies.kinds) add(p.hooks);
    return hooks;
}
