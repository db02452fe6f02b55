// The registration of the pools' type rows: the game's own lines pass the
// checks, each kind of fault is caught and names the lines at fault, and a
// kind of the list whose lines are gone is named.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "game/enemies/kit/kind_common.h"
#include "game/flow/kind_list.h"
#include "game/flow/type_rows.h"
#include "game/play/pools/enemy_pool.h"

namespace {

// Two fixture kinds and their copy tables.
enum PairCopy { kPairStage1, kPairStage2, kPairCopyCount };
struct PairRow {
    StageId stage;
    u16 enemy_row;
};
i32 fixture_a_init(void*, PairCopy) { return 0; }
i32 fixture_b_init(void*, PairCopy) { return 1; }
struct FixtureRecord {
    EnemyRecord header;
};

template <const auto& Rows>
constexpr auto fixture_a_rows =
    kind_copy_rows<FixtureRecord, GeneratorRecord, 0, Rows, fixture_a_init, fixture_a_init>();
template <const auto& Rows>
constexpr auto fixture_b_rows = kind_copy_rows<FixtureRecord, NoKindGenerator, 0, Rows, fixture_b_init, nullptr>();

// A at rows 2/3 of stages 1 and 2; B alone at row 3 of stage 1 (A's
// generator row), row 5 of stage 2; C at the end of stage 1's list of 12
// (its generator row past it) and past the end of stage 2's list of 42.
constexpr PairRow kA[] = {{kStage1, 2}, {kStage2, 2}};
constexpr PairRow kB[] = {{kStage1, 3}, {kStage2, 5}};
constexpr PairRow kC[] = {{kStage1, 11}, {kStage2, 42}};
const auto kARows = fixture_a_rows<kA>;
const auto kBRows = fixture_b_rows<kB>;
const auto kCRows = fixture_a_rows<kC>;

std::vector<std::string> faults_of(void (*lines)(EnemyRows&), std::span<const KindListRow> kinds = {}) {
    EnemyRows rows;
    lines(rows);
    return enemy_row_faults(kinds, rows, enemy_list_sizes());
}

TEST(TypeRows, TheGamesOwnLinesHaveNoFault) {
    const TypeLines lines = type_lines();
    EXPECT_EQ(type_row_faults(lines), std::vector<std::string>{});
    // And they are what the tables hold: every kind's rows in its stages.
    ASSERT_FALSE(lines.enemies.kinds.empty());
    for (const KindPlacement& p : lines.enemies.kinds)
        for (const EnemyKindRows& k : p.copies) {
            if (k.stage != p.stage) continue;
            const EnemyTypeList& list = g_enemy_type_lists[k.stage];
            ASSERT_LT(k.enemy_row, list.count) << p.kind;
            EXPECT_EQ(list.rows.get()[k.enemy_row].entry.addr, fn_addr32(k.entry)) << p.kind << " " << k.stage;
            if (k.generator) {
                EXPECT_EQ(list.rows.get()[k.enemy_row + 1].entry.addr, fn_addr32(k.generator)) << p.kind;
            }
        }
}

TEST(TypeRows, EveryFaultNamesTheLinesAtFault) {
    const KindListRow kListed[] = {{"A", kARows}, {"B", kBRows}};
    struct Case {
        const char* what;
        void (*lines)(EnemyRows&);
        std::vector<std::string> faults;
        std::span<const KindListRow> kinds = {};
    };
    const Case cases[] = {
        {"a copy placed by no line",
         [](EnemyRows& r) {
             r.kind("A", kStage1, kARows);
             r.kind("A", kStage2, kARows);
             r.kind("B", kStage2, kBRows);
         },
         {"B's copy for kStage1 is placed by no line"}},
        {"a listed kind placed by no line",
         [](EnemyRows& r) {
             r.kind("A", kStage1, kARows);
             r.kind("A", kStage2, kARows);
         },
         {"B's copy for kStage1 is placed by no line", "B's copy for kStage2 is placed by no line"},
         kListed},
        {"a row claimed twice",
         [](EnemyRows& r) {
             r.kind("A", kStage1, kARows);
             r.kind("A", kStage2, kARows);
             r.kind("B", kStage1, kBRows);
             r.kind("B", kStage2, kBRows);
         },
         {"kStage1 enemy row 3: claimed by A's generator and by B"}},
        {"rows outside the list",
         [](EnemyRows& r) {
             r.kind("C", kStage1, kCRows);
             r.kind("C", kStage2, kCRows);
         },
         {"kStage1 enemy row 12 (C's generator) lies outside the stage's list of 12 rows",
          "kStage2 enemy row 42 (C) lies outside the stage's list of 42 rows",
          "kStage2 enemy row 43 (C's generator) lies outside the stage's list of 42 rows"}},
        {"a stage the copy table does not name",
         [](EnemyRows& r) {
             r.kind("A", kStage1, kARows);
             r.kind("A", kStage2, kARows);
             r.kind("A", kStage3, kARows);
         },
         {"A is placed in kStage3, which its copy table does not name"}},
        {"a global type claimed twice",
         [](EnemyRows& r) {
             r.global("warning member", kEnemyWarningMember, nullptr, 48, 0);
             r.global("other member", kEnemyWarningMember, nullptr, 48, 0);
         },
         {"global enemy type 1: claimed by warning member and by other member"}},
        {"ids that do not exist",
         [](EnemyRows& r) {
             r.kind("A", StageId(kStageIdCount), kARows);
             r.global("member", EnemyTypeId(kEnemyTypeCount), nullptr, 48, 0);
         },
         {"A is placed in stage 21, which does not exist",
          "member: global enemy type 3 lies outside the global table of 3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(faults_of(c.lines, c.kinds), c.faults) << c.what;
}

// The game's lines without those of one kind of the list: the check names
// that kind, and only it, for every copy.
TEST(TypeRows, AKindWhoseLinesAreDeletedIsNamed) {
    const TypeLines game = type_lines();
    ASSERT_FALSE(kind_list().empty());
    for (const KindListRow& kind : kind_list()) {
        EnemyRows rows = game.enemies;
        std::erase_if(rows.kinds, [&](const KindPlacement& p) { return p.copies.data() == kind.copies.data(); });
        const std::vector<std::string> faults = enemy_row_faults(kind_list(), rows, enemy_list_sizes());
        EXPECT_EQ(faults.size(), kind.copies.size()) << kind.name;
        for (const std::string& f : faults) EXPECT_EQ(f.rfind(std::string(kind.name) + "'s copy for kStage", 0), 0u) << f;
    }
    // The serpent's one line, in stage 4.
    EnemyRows rows = game.enemies;
    std::erase_if(rows.kinds, [](const KindPlacement& p) { return p.kind == std::string("serpent"); });
    EXPECT_EQ(enemy_row_faults(kind_list(), rows, enemy_list_sizes()),
              std::vector<std::string>{"serpent's copy for kStage4 is placed by no line"});
}

// Hooks apart by address (their bodies differ).
u32 g_hook_calls[3];
void reset_a() { ++g_hook_calls[0]; }
void check_a(const void*, u32) { ++g_hook_calls[1]; }
void check_b(const void*, u32) { ++g_hook_calls[2]; }

// What the lines bring, each once however many lines bring it: the shots'
// and effects' first, then the enemies'.
TEST(TypeRows, TheHooksOfTheLinesComeEachOnce) {
    TypeLines lines;
    lines.enemies.kind("A", kStage1, kARows, {.stage_reset = reset_a, .record_freed = check_b});
    lines.enemies.kind("A", kStage2, kARows, {.stage_reset = reset_a, .record_freed = check_b});
    lines.shots.place("whip", kStage4, stage_type_id(0), nullptr, 64, {.record_freed = check_a});
    lines.effects.place("spark", kStage4, stage_type_id(0), nullptr, 64);
    lines.shots.place("lash", kStage5, stage_type_id(0), nullptr, 64, {.record_freed = check_a});
    const TypeLineHooks hooks = type_line_hooks(lines);
    EXPECT_EQ(hooks.stage_resets, std::vector<void (*)()>{reset_a});
    EXPECT_EQ(hooks.record_checks, (std::vector<void (*)(const void*, u32)>{check_a, check_b}));
}

// The list is whole: every kind table a header of the game declares has its
// row in the list's source, and the list holds no other row.
TEST(TypeRows, EveryKindTableTheHeadersDeclareHasItsRowInTheList) {
    namespace fs = std::filesystem;
    const auto text = [](const fs::path& path) {
        std::ifstream in(path);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    };
    const fs::path root = VT_SOURCE_DIR;
    const std::string list = text(root / "game/flow/kind_list.cpp");
    ASSERT_FALSE(list.empty());
    // A table name stands in the list as a whole word.
    const auto named = [&list](const std::string& name) {
        const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1))
            if ((at == 0 || !word(list[at - 1])) && (at + name.size() == list.size() || !word(list[at + name.size()])))
                return true;
        return false;
    };
    const std::string declaration = "\nextern const std::array<EnemyKindRows, ";
    u32 tables = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "game")) {
        if (e.path().extension() != ".h") continue;
        const std::string header = text(e.path());
        for (size_t at = header.find(declaration); at != std::string::npos; at = header.find(declaration, at + 1)) {
            const size_t from = header.find("> ", at + declaration.size());
            const size_t to = header.find(';', from);
            if (from == std::string::npos || to == std::string::npos) continue;
            const std::string name = header.substr(from + 2, to - from - 2);
            if (name.rfind("g_", 0) != 0) continue;
            ++tables;
            EXPECT_TRUE(named(name)) << name << " (" << fs::relative(e.path(), root).string()
                                     << ") has no row in the kind list";
        }
    }
    EXPECT_EQ(kind_list().size(), tables);
}

TEST(TypeRows, StageShotAndEffectRowsClaimedTwiceOrOutsideTheList) {
    StageRows rows;
    rows.place("orb", kStage12, stage_type_id(0), nullptr, 64);
    rows.place("streak", kStage12, stage_type_id(0), nullptr, 64);
    rows.place("orb", kStage16, stage_type_id(0), nullptr, 64);
    rows.place("flare", kStage12, stage_type_id(kShotListMax), nullptr, 64);
    const std::vector<std::string> expected = {
        "kStage12 shot row 0: claimed by orb and by streak",
        "kStage12 shot row 16 (flare) lies outside the stage's list of 16 rows",
    };
    EXPECT_EQ(stage_row_faults("shot", rows, kShotListMax), expected);
}

}  // namespace
