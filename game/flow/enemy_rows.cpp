// The stages' enemy lists: their sizes, and the lines that place the kinds
// of the one list (kind_list.h) in them, one line per kind and stage its
// copy table names, and the global types in the global table.
#include "game/flow/type_rows.h"

#include <algorithm>
#include "game/flow/kind_list.h"

namespace {

// The rows of each stage's enemy list.
struct ListSize {
    StageId stage;
    u32 rows;
};
constexpr ListSize kListSizes[] = {
    {kStage1, 12}, {kStage2, 42}, {kStage3, 23}, {kStage4, 46}, {kStage5, 32},
    {kStage6, 48},   {kStage9, 3}, {kStage10, 2}, {kStage12, 1}, {kStage13, 1},
    {kStage15, 1},    {kStage16, 1},  {kStage19, 2},
};

constexpr EnemyListSizes list_sizes() {
    EnemyListSizes sizes{};
    for (const ListSize& l : kListSizes) sizes.rows[l.stage] = l.rows;
    return sizes;
}
constexpr EnemyListSizes kEnemyListSizes = list_sizes();
static_assert(std::ranges::all_of(kListSizes, [](const ListSize& l) { return l.rows <= kEnemyListMax; }));

}  // namespace

const EnemyListSizes& enemy_list_sizes() { return kEnemyListSizes; }

void enemy_rows_register(EnemyRows& rows) {
    for (const GlobalEnemyPlacement& g : global_kind_list()) rows.globals.push_back(g);
    // A kind's line for a stage comes at the stage's first copy.
    for (const KindListRow& k : kind_list())
        for (auto c = k.copies.begin(); c != k.copies.end(); ++c)
            if (std::none_of(k.copies.begin(), c, [&](const EnemyKindRows& e) { return e.stage == c->stage; }))
                rows.kind(k.name, c->stage, k.copies, k.hooks);
}
