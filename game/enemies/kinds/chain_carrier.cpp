/*
 * Flies a chain of three parts, a head and two segments, each on its own keyframe track, as one
 * enemy record. Control is nested: the head's state runs the first segment, which runs the second,
 * so a part may end only after the one behind it has set its finished flag. Each frame a part
 * takes lock damage, advances its death steps, moves, runs the part behind if there is one, and
 * draws itself. Death passes backwards through request bits in the flags, and the head alone
 * reports the enemy as appeared, destroyed or escaped. The first segment can carry another enemy,
 * which it positions until it lets go.
 */
#include "game/enemies/kinds/chain_carrier.h"

#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// ---- The tracks --------------------------------------------------------------------------------
//
// Keys in the stored 40-byte layout of a keyframe track: positions in
// geometry units, angles 4,096 a turn, no tension, continuity or bias. All
// tracks of a variant begin at the same key; the segments follow the head's
// path a little behind.

struct StoredKey {
    i32 channels[6];
    i32 tension, continuity, bias;
    u16 linear, frame;
};
// track_of hands these arrays over as raw bytes, so the size and both offsets have to match what
// the track reader expects.
static_assert(sizeof(StoredKey) == kSplineKeyBytes && offsetof(StoredKey, linear) == kSplineKeyLinearAt &&
              offsetof(StoredKey, frame) == kSplineKeyFrameAt);

// The last two keys are equal, so the head's keys stand still from frame 1,730 while those of the
// segments still close up behind it.
constexpr StoredKey kHeadKeys0[] = {
    {{1742, -2377, 759, 0, -22, 1217}, 0, 0, 0, 0, 0},
    {{1330, -1044, 712, 0, 0, 1237}, 0, 0, 0, 0, 250},
    {{1349, 174, 698, 0, 0, 1017}, 0, 0, 0, 0, 309},
    {{1350, 1393, 683, 0, 0, 1031}, 0, 0, 0, 0, 368},
    {{1316, 2611, 666, 0, 0, 1054}, 0, 0, 0, 0, 427},
    {{1235, 3830, 647, 0, 0, 1082}, 0, 0, 0, 0, 486},
    {{1098, 5048, 625, 0, 0, 1113}, 0, 0, 0, 0, 545},
    {{902, 6266, 600, 0, 0, 1143}, 0, 0, 0, 0, 604},
    {{650, 7485, 572, 0, 0, 1170}, 0, 0, 0, 0, 663},
    {{351, 8703, 542, 0, 0, 1191}, 0, 0, 0, 0, 722},
    {{17, 9922, 511, 0, 0, 1204}, 0, 0, 0, 0, 781},
    {{-335, 11140, 478, 0, 0, 1509}, 0, 0, 0, 0, 840},
    {{-813, 10826, 492, 0, 0, 2426}, 0, 0, 0, 0, 899},
    {{-1304, 10506, 507, 0, 0, 2421}, 0, 0, 0, 0, 959},
    {{-1798, 10192, 520, 0, 0, 2413}, 0, 0, 0, 0, 1018},
    {{-2307, 9878, 533, 0, 0, 2403}, 0, 0, 0, 0, 1077},
    {{-2844, 9558, 545, 0, 0, 2392}, 0, 0, 0, 0, 1137},
    {{-3396, 9244, 556, 0, 0, 2380}, 0, 0, 0, 0, 1196},
    {{-3971, 8930, 565, 0, 0, 2368}, 0, 0, 0, 0, 1255},
    {{-4583, 8610, 573, 0, 0, 2356}, 0, 0, 0, 0, 1315},
    {{-5211, 8296, 580, 0, 0, 2345}, 0, 0, 0, 0, 1374},
    {{-5864, 7982, 586, 0, 0, 2336}, 0, 0, 0, 0, 1433},
    {{-6550, 7662, 591, 0, 0, 2328}, 0, 0, 0, 0, 1493},
    {{-7245, 7348, 594, 0, 0, 2322}, 0, 0, 0, 0, 1552},
    {{-7955, 7034, 597, 0, 0, 2318}, 0, 0, 0, 0, 1611},
    {{-8687, 6714, 599, 0, 0, 2315}, 0, 0, 0, 0, 1671},
    {{-9413, 6400, 601, 0, 0, 3072}, 0, 0, 0, 0, 1730},
    {{-9413, 6400, 601, 0, 0, 3072}, 0, 0, 0, 0, 1810},
};
constexpr StoredKey kSegment1Keys0[] = {
    {{1742, -2377, 759, 0, -22, 1217}, 0, 0, 0, 0, 0},
    {{1480, -1520, 720, 0, 0, 1511}, 0, 0, 0, 0, 250},
    {{1600, -1204, 729, 0, 0, 1688}, 0, 0, 0, 0, 309},
    {{1340, -445, 705, 0, 0, 1013}, 0, 0, 0, 0, 368},
    {{1353, 773, 691, 0, 0, 1023}, 0, 0, 0, 0, 427},
    {{1283, 3210, 657, 0, 0, 1067}, 0, 0, 0, 0, 545},
    {{1175, 4428, 637, 0, 0, 1097}, 0, 0, 0, 0, 604},
    {{1009, 5647, 613, 0, 0, 1128}, 0, 0, 0, 0, 663},
    {{784, 6865, 587, 0, 0, 1157}, 0, 0, 0, 0, 722},
    {{508, 8084, 558, 0, 0, 1181}, 0, 0, 0, 0, 781},
    {{190, 9302, 527, 0, 0, 1199}, 0, 0, 0, 0, 840},
    {{-155, 10520, 495, 0, 0, 1208}, 0, 0, 0, 0, 899},
    {{-578, 10980, 485, 0, 0, 2427}, 0, 0, 0, 0, 959},
    {{-1057, 10666, 500, 0, 0, 2424}, 0, 0, 0, 0, 1018},
    {{-1545, 10352, 513, 0, 0, 2418}, 0, 0, 0, 0, 1077},
    {{-2055, 10032, 527, 0, 0, 2409}, 0, 0, 0, 0, 1137},
    {{-2573, 9718, 539, 0, 0, 2398}, 0, 0, 0, 0, 1196},
    {{-3112, 9404, 550, 0, 0, 2386}, 0, 0, 0, 0, 1255},
    {{-3685, 9084, 561, 0, 0, 2374}, 0, 0, 0, 0, 1315},
    {{-4274, 8770, 570, 0, 0, 2362}, 0, 0, 0, 0, 1374},
    {{-4889, 8456, 577, 0, 0, 2351}, 0, 0, 0, 0, 1433},
    {{-5540, 8136, 583, 0, 0, 2340}, 0, 0, 0, 0, 1493},
    {{-6204, 7822, 588, 0, 0, 2332}, 0, 0, 0, 0, 1552},
    {{-6889, 7508, 592, 0, 0, 2325}, 0, 0, 0, 0, 1611},
    {{-7604, 7188, 596, 0, 0, 2320}, 0, 0, 0, 0, 1671},
    {{-8320, 6874, 598, 0, 0, 2316}, 0, 0, 0, 0, 1730},
    {{-9302, 6448, 601, 0, 0, 2314}, 0, 0, 0, 0, 1810},
};
// From frame 959 to 1,730 these keys repeat the head's with a lag of 178 frames: the head is at
// (17, 9922, 511) at frame 781, this segment at 959.
constexpr StoredKey kSegment2Keys0[] = {
    {{1742, -2377, 759, 0, -22, 1217}, 0, 0, 0, 0, 0},
    {{2095, -1993, 769, 0, 0, 689}, 0, 0, 0, 0, 250},
    {{2124, -1679, 764, 0, 0, 1281}, 0, 0, 0, 0, 309},
    {{1840, -1364, 744, 0, 0, 1630}, 0, 0, 0, 0, 368},
    {{1339, -1049, 713, 0, 0, 1329}, 0, 0, 0, 0, 427},
    {{1350, 1372, 683, 0, 0, 1031}, 0, 0, 0, 0, 545},
    {{1317, 2591, 666, 0, 0, 1053}, 0, 0, 0, 0, 604},
    {{1236, 3809, 647, 0, 0, 1081}, 0, 0, 0, 0, 663},
    {{1100, 5027, 625, 0, 0, 1112}, 0, 0, 0, 0, 722},
    {{905, 6246, 601, 0, 0, 1142}, 0, 0, 0, 0, 781},
    {{655, 7464, 573, 0, 0, 1169}, 0, 0, 0, 0, 840},
    {{356, 8683, 543, 0, 0, 1191}, 0, 0, 0, 0, 899},
    {{17, 9922, 511, 0, 0, 1204}, 0, 0, 0, 0, 959},
    {{-335, 11140, 478, 0, 0, 1509}, 0, 0, 0, 0, 1018},
    {{-813, 10826, 492, 0, 0, 2426}, 0, 0, 0, 0, 1077},
    {{-1304, 10506, 507, 0, 0, 2421}, 0, 0, 0, 0, 1137},
    {{-1798, 10192, 520, 0, 0, 2413}, 0, 0, 0, 0, 1196},
    {{-2307, 9878, 533, 0, 0, 2403}, 0, 0, 0, 0, 1255},
    {{-2844, 9558, 545, 0, 0, 2392}, 0, 0, 0, 0, 1315},
    {{-3396, 9244, 556, 0, 0, 2380}, 0, 0, 0, 0, 1374},
    {{-3971, 8930, 565, 0, 0, 2368}, 0, 0, 0, 0, 1433},
    {{-4583, 8610, 573, 0, 0, 2356}, 0, 0, 0, 0, 1493},
    {{-5211, 8296, 580, 0, 0, 2345}, 0, 0, 0, 0, 1552},
    {{-5864, 7982, 586, 0, 0, 2336}, 0, 0, 0, 0, 1611},
    {{-6550, 7662, 591, 0, 0, 2328}, 0, 0, 0, 0, 1671},
    {{-7245, 7348, 594, 0, 0, 2322}, 0, 0, 0, 0, 1730},
    {{-8210, 6922, 598, 0, 0, 2316}, 0, 0, 0, 0, 1810},
};
constexpr StoredKey kHeadKeys1[] = {
    {{-2681, -2625, 371, 0, 0, 864}, 0, 0, 0, 0, 0},
    {{-2305, -1223, 366, 0, 0, 864}, 0, 0, 0, 0, 1},
    {{-2090, 260, 365, 0, 0, 931}, 0, 0, 0, 0, 56},
    {{-1881, 1744, 363, 0, 0, 936}, 0, 0, 0, 0, 111},
    {{-1687, 3227, 361, 0, 0, 943}, 0, 0, 0, 0, 166},
    {{-1512, 4711, 358, 0, 0, 952}, 0, 0, 0, 0, 221},
    {{-1360, 6194, 354, 0, 0, 963}, 0, 0, 0, 0, 276},
    {{-1235, 7678, 348, 0, 0, 975}, 0, 0, 0, 0, 331},
    {{-1139, 9135, 342, 0, 0, 987}, 0, 0, 0, 0, 385},
    {{-1067, 10618, 333, 0, 0, 998}, 0, 0, 0, 0, 440},
    {{-1019, 12102, 324, 0, 0, 1007}, 0, 0, 0, 0, 495},
    {{-990, 13585, 314, 0, 0, 1015}, 0, 0, 0, 0, 550},
    {{-975, 15069, 302, 0, 0, 1019}, 0, 0, 0, 0, 605},
    {{-967, 16552, 291, 0, 0, 772}, 0, 0, 0, 0, 660},
    {{-906, 18170, 284, 0, 0, 1436}, 0, 0, 0, 0, 720},
};
constexpr StoredKey kSegment1Keys1[] = {
    {{-2681, -2625, 371, 0, 0, 864}, 0, 0, 0, 0, 0},
    {{-2681, -2625, 371, 0, 0, 862}, 0, 0, 0, 0, 1},
    {{-2246, -818, 366, 0, 0, 930}, 0, 0, 0, 0, 56},
    {{-2032, 665, 365, 0, 0, 932}, 0, 0, 0, 0, 111},
    {{-1827, 2149, 363, 0, 0, 937}, 0, 0, 0, 0, 166},
    {{-1637, 3632, 361, 0, 0, 945}, 0, 0, 0, 0, 221},
    {{-1468, 5116, 357, 0, 0, 955}, 0, 0, 0, 0, 276},
    {{-1323, 6599, 353, 0, 0, 966}, 0, 0, 0, 0, 331},
    {{-1208, 8056, 347, 0, 0, 978}, 0, 0, 0, 0, 385},
    {{-1117, 9539, 340, 0, 0, 990}, 0, 0, 0, 0, 440},
    {{-1052, 11023, 331, 0, 0, 1001}, 0, 0, 0, 0, 495},
    {{-1009, 12506, 321, 0, 0, 1010}, 0, 0, 0, 0, 550},
    {{-985, 13990, 311, 0, 0, 1016}, 0, 0, 0, 0, 605},
    {{-972, 15473, 299, 0, 0, 1020}, 0, 0, 0, 0, 660},
    {{-600, 17091, 306, 0, 0, 763}, 0, 0, 0, 0, 720},
};
// The first three keys share one position, holding this segment's keys at the start until frame
// 56; those of the segment ahead do so only until frame 1.
constexpr StoredKey kSegment2Keys1[] = {
    {{-2681, -2625, 371, 0, 0, 864}, 0, 0, 0, 0, 0},
    {{-2681, -2625, 371, 0, 0, 862}, 0, 0, 0, 0, 1},
    {{-2681, -2625, 371, 0, 0, 862}, 0, 0, 0, 0, 56},
    {{-2187, -414, 365, 0, 0, 930}, 0, 0, 0, 0, 111},
    {{-1975, 1070, 364, 0, 0, 933}, 0, 0, 0, 0, 166},
    {{-1773, 2553, 362, 0, 0, 939}, 0, 0, 0, 0, 221},
    {{-1589, 4037, 360, 0, 0, 948}, 0, 0, 0, 0, 276},
    {{-1426, 5520, 356, 0, 0, 958}, 0, 0, 0, 0, 331},
    {{-1291, 6977, 351, 0, 0, 969}, 0, 0, 0, 0, 385},
    {{-1180, 8460, 345, 0, 0, 981}, 0, 0, 0, 0, 440},
    {{-1096, 9944, 337, 0, 0, 993}, 0, 0, 0, 0, 495},
    {{-1038, 11427, 328, 0, 0, 1003}, 0, 0, 0, 0, 550},
    {{-1001, 12911, 318, 0, 0, 1012}, 0, 0, 0, 0, 605},
    {{-981, 14394, 308, 0, 0, 1018}, 0, 0, 0, 0, 660},
    {{-970, 16013, 295, 0, 0, 1021}, 0, 0, 0, 0, 720},
};

// The count comes from the array and the length from the frame of the last key, so that key must
// stay the latest one.
template <std::size_t N>
SplineTrack track_of(const StoredKey (&keys)[N]) {
    return {reinterpret_cast<const u8*>(keys), u16(N), i16(keys[N - 1].frame)};
}

// ---- The parts' data ---------------------------------------------------------------------------

constexpr DeathBurstEntry kHeadBurst[] = {
    {0, 1, 0x10, 2252, -200}, {2, 0, 0x20, 5734, -200}, {3, 1, 0x00, 1024, -200}, {8, 0, 0x00, 3686, -200},
    {15, 0, 0x20, 5734, -200}, {20, 0, 0x00, 3686, -200}, {25, 1, 0x00, 1024, -200}, {30, 0, 0x00, 3686, -200},
    {35, 0, 0x01, 0, 0}, {38, 0, 0x20, 5734, -200}, {42, 0, 0x00, 3686, -200}, {48, 1, 0x00, 1024, -200},
    {51, 0, 0x20, 5734, -200}, {51, 0, 0x01, 0, 0}, {55, 1, 0x08, 2252, -200}, {56, 0, 0x00, 3686, -200},
    {56, 17, 0x4C, 9420, -200}, {57, 0, 0x01, 0, 0}, {-1, 0, 0, 0, 0},
};
// Rows must stay sorted by frame. chain_part_burst_step waits until its counter equals the row at
// the cursor, so a row with an earlier frame than the one before it would hold the cursor for good
// and the part would never finish dying. Rows may share a frame, as the two at 49 do.
constexpr DeathBurstEntry kSegment1Burst[] = {
    {0, 1, 0x10, 2252, -200}, {2, 0, 0x20, 5734, -200}, {3, 1, 0x00, 1024, -200}, {8, 0, 0x00, 3686, -200},
    {15, 0, 0x20, 5734, -200}, {20, 0, 0x00, 3686, -200}, {25, 1, 0x00, 1024, -200}, {30, 0, 0x01, 0, 0},
    {30, 0, 0x00, 5734, -200}, {35, 0, 0x20, 3686, -200}, {39, 1, 0x00, 1024, -200}, {42, 0, 0x00, 3686, -200},
    {47, 0, 0x20, 5734, -200}, {48, 0, 0x01, 0, 0}, {49, 17, 0x4C, 9420, -200}, {49, 0, 0x01, 0, 0},
    {-1, 0, 0, 0, 0},
};
constexpr DeathBurstEntry kSegment2Burst[] = {
    {0, 1, 0x10, 2252, -200}, {2, 0, 0x20, 5734, -200}, {3, 1, 0x00, 1024, -200}, {8, 0, 0x20, 3686, -200},
    {15, 0, 0x00, 5734, -200}, {20, 0, 0x00, 3686, -200}, {25, 0, 0x01, 0, 0}, {25, 1, 0x00, 1024, -200},
    {30, 0, 0x20, 3686, -200}, {35, 0, 0x00, 5734, -200}, {40, 0, 0x00, 3686, -200}, {45, 1, 0x00, 1024, -200},
    {50, 0, 0x20, 5734, -200}, {55, 0, 0x01, 0, 0}, {55, 1, 0x04, 2252, -200}, {56, 17, 0x48, 9420, -200},
    {57, 0, 0x01, 0, 0}, {-1, 0, 0, 0, 0},
};
// The durations add up to 67 frames, and a negative one ends the list. An offset of -16,384 sets
// the push a quarter turn off the part's heading.
constexpr DeathSwingStep kHeadSwing[] = {
    {0, -16384, {}, 6}, {0, -16384, {}, 3}, {0, -16384, {}, 5}, {0, -16384, {}, 47},
    {64, -16384, {}, 5}, {0, -16384, {}, 1}, {0, 0, {}, -1},
};
constexpr DeathSwingStep kSegment1Swing[] = {
    {48, -16384, {}, 4}, {0, -16384, {}, 34}, {96, -8192, {}, 1}, {0, -16384, {}, 1}, {0, 0, {}, -1},
};
constexpr DeathSwingStep kSegment2Swing[] = {
    {128, -16384, {}, 3}, {0, -16384, {}, 31}, {16, -16384, {}, 5}, {0, 0, {}, -1},
};
constexpr u32 kHeadFlash[] = {clut_pair(0x4237, 0x4277), clut_pair(0x47B7, 0x47F7), clut_pair(0x42B8, 0x42F8), 0};
constexpr u32 kSegment1Flash[] = {clut_pair(0x4237, 0x4277), clut_pair(0x42B8, 0x42F8), clut_pair(0x4238, 0x4278), 0};
constexpr u32 kSegment2Flash[] = {clut_pair(0x4237, 0x4277), clut_pair(0x47B7, 0x47F7), clut_pair(0x42B8, 0x42F8),
                                  clut_pair(0x4238, 0x4278), 0};
constexpr i8 kFlashParts[] = {0, -1};

// The constants of one part. Distances are in position units, 32 to a model unit; the lock offset
// turns with the part, and the window is in track frames.
struct PartData {
    u32 object;
    // A part dies below 0, so 2,559 points take 2,560 damage.
    i32 hit_points;
    i32 placed_dx;  // from the part in front, at init
    LongVector lock_offset;
    i32 bias;
    i32 fall_vz, fall_frames;
    u32 passes_on;  // the chained death it asks of the part behind (0: none)
    i16 window_from, window_to;
    const u32* flash;
    const DeathBurstEntry* burst;
    const DeathSwingStep* swing;
};
constexpr PartData kParts[3] = {
    {0, 2559, 0, {1280, 0, 2560}, 0, -48, 12, chain_request(8), 1050, 1175, kHeadFlash, kHeadBurst, kHeadSwing},
    {1, 1023, -16384, {0, 0, 1280}, 5, 0, 8, chain_request(5), 1115, 1210, kSegment1Flash, kSegment1Burst,
     kSegment1Swing},
    {2, 1023, -14848, {-1280, 0, 2560}, -30, -32, 10, 0, 1130, 1235, kSegment2Flash, kSegment2Burst, kSegment2Swing},
};
// Added to the draw bias outside the near window: segment 1 is drawn with -240 + 5 = -235 there
// and with 5 inside it.
constexpr i32 kVariantBias = -240;
constexpr u32 kSegmentScore = 500;
constexpr u32 kBurstColour[2] = {debris_rgb(0x50, 0x60, 0x58), debris_rgb(0x78, 0x70, 0x58)};

// The motion scripts: a track motion, the waits and the signals of the
// part. They hold the tracks' addresses, so they are put together on first
// use, in place.
struct Scripts {
    SplineTrack tracks[2][3];
    // The first segment's script fills all 12 words: four for the track, four for the wait and its
    // signal, four to close. The others use eight. A longer script needs a larger array.
    u32 words[2][3][12];
};
Scripts g_scripts;
bool g_scripts_built = false;

void build_scripts() {
    Scripts& t = g_scripts;
    t.tracks[0][0] = track_of(kHeadKeys0);
    t.tracks[0][1] = track_of(kSegment1Keys0);
    t.tracks[0][2] = track_of(kSegment2Keys0);
    t.tracks[1][0] = track_of(kHeadKeys1);
    t.tracks[1][1] = track_of(kSegment1Keys1);
    t.tracks[1][2] = track_of(kSegment2Keys1);
    constexpr u32 kFrames[2][3][2] = {{{250, 1790}, {250, 1790}, {250, 1790}}, {{1, 660}, {0, 660}, {0, 660}}};
    constexpr u32 kDropWait[2] = {270, 90};
    for (u32 v = 0; v < 2; ++v)
        for (u32 p = 0; p < 3; ++p) {
            u32* w = t.words[v][p];
            u32 n = 0;
            w[n++] = kMotionTrack;
            w[n++] = addr32(&t.tracks[v][p]);
            w[n++] = kFrames[v][p][0];
            w[n++] = kFrames[v][p][1];
            // The cargo hangs from the first segment, so its script alone gets a timed signal. For
            // variant 0 the operand is 269, a wait of 270 frames, after which bit 4 is set.
            if (p == 1) {
                w[n++] = kMotionWait;
                w[n++] = kDropWait[v] - 1;  // waits its operand + 1 frames
                w[n++] = kMotionSetBit;
                w[n++] = 4;
            }
            w[n++] = kMotionWaitMotion;
            w[n++] = kMotionSetBit;
            w[n++] = 3;
            w[n++] = kMotionStop;
        }
    g_scripts_built = true;
}

// The part counts from 0 here, unlike part_index, which starts at 1.
const u32* script_of(u32 variant, u32 part) {
    if (!g_scripts_built) build_scripts();
    return g_scripts.words[variant][part];
}

// Works for the head alone, which has to stay the first member of the carrier's record.
ChainCarrierRecord& carrier_of(ChainPart& head) { return reinterpret_cast<ChainCarrierRecord&>(head); }
// part_index counts from 1 and must be set before this call; 0 would read in front of the table.
const PartData& data_of(const ChainPart& p) { return kParts[p.part_index - 1]; }
// Two bits can hold 0 to 3, but chain_carrier_init turns 2 and 3 away, so a running part can index
// the two-variant tables with it.
u32 variant_of(const ChainPart& p) { return p.header.parameter & 3; }
LongVector* position_of(ChainPart& p) { return reinterpret_cast<LongVector*>(p.header.position); }
LongVector* velocity_of(ChainPart& p) { return reinterpret_cast<LongVector*>(p.header.velocity); }
bool dying(const ChainPart& p) { return p.flags & kChainDying; }
bool finished(const ChainPart& p) { return p.flags & kChainFinished; }
// The segments reach their neighbours through the fixed nesting.
ChainPart& segment1_of(ChainPart& head) { return carrier_of(head).segment1; }
// Steps between members by the difference of their offsets, so the argument must be the segment1
// inside a ChainCarrierRecord. cargo_of has the same precondition.
ChainPart& segment2_of(ChainPart& segment1) {
    return *reinterpret_cast<ChainPart*>(reinterpret_cast<u8*>(&segment1) + offsetof(ChainCarrierRecord, segment2) -
                                         offsetof(ChainCarrierRecord, segment1));
}
ObjectHandle& cargo_of(ChainPart& segment1) {
    return *reinterpret_cast<ObjectHandle*>(reinterpret_cast<u8*>(&segment1) + offsetof(ChainCarrierRecord, cargo) -
                                            offsetof(ChainCarrierRecord, segment1));
}

// Repeats while a state returns nonzero, so a segment that ends is freed in the same frame:
// chain_segment_end returns 1, then chain_segment_free clears the state and returns 0. On a
// finished segment the call does nothing.
void run_part(ChainPart& p) {
    while (p.header.state && p.header.state(&p)) {
    }
}

// From here on velocity is the push off the path that move adds to the drift. Clearing it discards
// the path step that move had stored there, which would otherwise be added again every frame.
void start_dying(ChainPart& p) {
    p.flags |= kChainDying;
    p.header.velocity[0] = p.header.velocity[1] = p.header.velocity[2] = 0;
}

// Builds the part's model and target; false (its state cleared) when the
// model cannot be built.
bool part_init(ChainPart& p, u8 index, ModelData* model) {
    p.part_index = index;
    const PartData& d = data_of(p);
    if (!model_instance_build(&p.model, model, d.object)) {
        model_instance_free(&p.model);
        p.header.state = nullptr;
        return false;
    }
    p.model.node = &p.node;
    coord_init(nullptr, &p.node);
    // The target follows lock_point, which draw_part rewrites, and not the part's own position.
    target_init(&p.target, reinterpret_cast<LongVector*>(p.lock_point), d.hit_points, 32);
    p.target.flags |= kTargetCameraRelative;
    // This also clears kChainStarted, so the part's first state call starts its script.
    p.flags = 0;
    p.header.angles[0] = p.header.angles[1] = p.header.angles[2] = 0;
    p.header.velocity[0] = p.header.velocity[1] = p.header.velocity[2] = 0;
    p.drift[0] = p.drift[1] = p.drift[2] = 0;
    p.flash_state = -1;
    p.death_state = 0;
    return true;
}

// Lines the parts up along x: segment 1 starts 16,384 behind the head and segment 2 another 14,848
// behind that. The parameter is copied because each part reads the variant from its own header;
// part_init leaves both position and parameter alone.
void place_behind(ChainPart& behind, u8 index, const ChainPart& front) {
    behind.part_index = index;
    behind.header.position[0] = front.header.position[0] + data_of(behind).placed_dx;
    behind.header.position[1] = front.header.position[1];
    behind.header.position[2] = front.header.position[2];
    behind.header.parameter = front.header.parameter;
}

// The script starts with the first state call and not at init; the flag keeps later frames from
// restarting the path.
void first_run(ChainPart& p) {
    if (p.flags & kChainStarted) return;
    p.flags |= kChainStarted;
    p.death_state = 0;
    motion_script_init(&p.motion, script_of(variant_of(p), p.part_index - 1u));
    p.slowdown_counter = p.slowdown_stage = 0;
}

// The motion step: the path, plus what the death has moved the part off it.
void move(ChainPart& p) {
    if (p.flags & kChainSlowing) chain_part_slowdown(&p);
    LongVector at{p.header.position[0] - p.drift[0], p.header.position[1] - p.drift[1],
                  p.header.position[2] - p.drift[2]};
    LongVector step;
    motion_script_step(&p.motion, &at, p.header.angles, dying(p) ? &step : velocity_of(p));
    if (dying(p))
        for (int i = 0; i < 3; ++i) p.drift[i] += p.header.velocity[i];
    p.header.position[0] = at.x + p.drift[0];
    p.header.position[1] = at.y + p.drift[1];
    p.header.position[2] = at.z + p.drift[2];
}

// This frame's lock damage: true when the hit points fell below 0.
bool part_damage(ChainPart& p) {
    const PartData& d = data_of(p);
    // A dying part takes no more damage, which also keeps the callers from awarding its score
    // twice.
    if (dying(p)) {
        model_parts_flash_pairs(&p.flash_state, &p.model, 0, d.flash, kFlashParts);
        return false;
    }
    const u8 on = p.target.frame_flags & kTargetKillerMask;
    if (on) {
        p.target.hit_points -= p.target.damage;
        if (p.target.hit_points < 0) return true;
    }
    model_parts_flash_pairs(&p.flash_state, &p.model, on, d.flash, kFlashParts);
    return false;
}

void draw_part(ChainPart& p) {
    // Returning here skips the target update as well, so a hidden part's lock point stays where it
    // was.
    if (p.flags & kChainHidden) return;
    const PartData& d = data_of(p);
    Matrix& m = p.node.local;
    rot_matrix_yxz(p.header.angles[1] >> 4, p.header.angles[0] >> 4, p.header.angles[2] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = p.header.position[i] >> 5;
    // The local matrix has just changed, so the node is marked out of date before its world matrix
    // is used to turn the lock offset below.
    p.node.valid = 0;
    coord_set_root(&p.node);
    setup_node_world_lit_due(&p.node, &p.model);
    const i32 bias = (chain_part_in_near_window(&p) ? 0 : kVariantBias) + d.bias;
    model_draw_biased(&p.model, bias);
    // A dying part gets no further target update. Segment 1 gets none while it carries its cargo
    // either; clearing the carrying field is what lets its target follow it.
    if (dying(p) || (p.part_index == kChainSegment1 && p.carrying)) return;
    LongVector off;
    apply_matrix_long(&p.node.world, &d.lock_offset, &off);
    p.lock_point[0] = p.header.position[0] + off.x;
    p.lock_point[1] = p.header.position[1] + off.y;
    p.lock_point[2] = p.header.position[2] + off.z;
    target_update(&p.target);
}

// Hangs the cargo 300 model units along the segment's own z axis: the vector is rotated first,
// then scaled by 32 to position units, 9,600 in all. A handle that no longer leads to an enemy is
// skipped.
void place_cargo(ChainPart& s) {
    if (!s.carrying) return;
    EnemyRecord* e = enemy_from_handle(&cargo_of(s));
    if (!e) return;
    auto& cargo = *reinterpret_cast<TwinArmGunshipRecord*>(e);
    Matrix m{};
    rot_matrix_yxz(s.header.angles[1] >> 4, s.header.angles[0] >> 4, s.header.angles[2] >> 4, &m);
    constexpr LongVector kHang{0, 0, 300};
    LongVector d;
    apply_matrix_long(&m, &kHang, &d);
    cargo.anchor[0] = s.header.position[0] + 32 * d.x;
    cargo.anchor[1] = s.header.position[1] + 32 * d.y;
    cargo.anchor[2] = s.header.position[2] + 32 * d.z;
    constexpr LongVector kAhead{512, 0, 0};
    apply_matrix_long(&m, &kAhead, &d);
    // A second point ahead on the segment's x axis. The difference between the two points in
    // camera space gives the segment's direction as the camera sees it, and the cargo's second and
    // third angles come from that.
    const i32 aim[3] = {s.header.position[0] + d.x, s.header.position[1] + d.y, s.header.position[2] + d.z};
    i32 a[3], b[3];
    world_to_camera(a, aim);
    world_to_camera(b, s.header.position);
    const i32 dv[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    i16 angles[2];
    vector_to_angles(dv, angles);
    cargo.header.angles[0] = s.header.angles[0];
    cargo.header.angles[1] = u16(angles[1] * 16);
    // 2,048 is half of a 4,096 turn; times 16 brings the result to the stored scale of 65,536 a
    // turn.
    cargo.header.angles[2] = u16((angles[0] - 2048) * 16);
}

// Sets z alone, so x and y keep the push of the last swing step. part_timer changes here from the
// swing countdown to the shortest length of the fall, so this must not run before the swing is
// over.
void set_fall(ChainPart& p) {
    p.header.velocity[2] = data_of(p).fall_vz;
    p.part_timer = i16(data_of(p).fall_frames);
}

}  // namespace

const std::array<EnemyKindRows, 1> g_chain_carrier_rows = {
    EnemyKindRows{kChainStage, kChainRow, chain_carrier_entry, kChainRecordSize, kChainWeight, nullptr, 0}};

// Builds the tables on demand, since a caller may come before any part has asked for its script.
// The part counts from 0.
const SplineTrack* chain_track(u32 variant, u32 part) {
    if (!g_scripts_built) build_scripts();
    return &g_scripts.tracks[variant][part];
}

i32 chain_carrier_entry(void* record) { return chain_carrier_init(record); }

// ---- Init ----------------------------------------------------------------------------------------

i32 chain_carrier_init(void* record) {
    auto& c = *static_cast<ChainCarrierRecord*>(record);
    ChainPart& head = c.head;
    // Another stage, or a variant this kind has no path for: gone uncounted.
    if (g_stage_id != kChainStage || (head.header.parameter & 3) > 1) {
        head.header.state = nullptr;
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kChainModelFile, 2));
    if (!part_init(head, kChainHead, model)) return 0;
    place_behind(c.segment1, kChainSegment1, head);
    c.segment1.previous = &head;
    // Both segment states stay null until every model is built. A null state on segment 1 further
    // down therefore means that a build failed, and the head's model is freed too: the chain
    // exists whole or not at all.
    c.segment1.header.state = nullptr;
    c.segment2.header.state = nullptr;
    if (part_init(c.segment1, kChainSegment1, model)) {
        place_behind(c.segment2, kChainSegment2, c.segment1);
        c.segment2.previous = &c.segment1;
        if (part_init(c.segment2, kChainSegment2, model)) {
            c.segment2.header.state = chain_segment2_state;
            c.segment1.header.state = chain_segment1_state;
        } else {
            model_instance_free(&c.segment1.model);
        }
    }
    if (!c.segment1.header.state) {
        model_instance_free(&head.model);
        head.header.state = nullptr;
        return 0;
    }
    c.segment1.carrying = 0;
    c.cargo.slot = kNoSlot;
    if (head.header.parameter & 0x10) {
        const u32 cargo_parameter = (head.header.parameter & 3) == 1 ? 0 : 1;
        EnemyRecord* cargo = spawn_enemy_at(kind_type_id(kTwinArmRows[kTwinArmStage2]), position_of(c.segment1),
                                            cargo_parameter, 0);
        // If the spawn fails the chain flies empty: carrying stays 0 and the handle keeps kNoSlot,
        // so the placing and release code does nothing.
        if (cargo) {
            enemy_handle_store(&c.cargo, cargo);
            c.segment1.carrying = 1;
            c.segment1.flags |= kChainCarrying;
        }
    }
    // Counted once for the whole chain, and only after all models are built. Every later way out
    // of the head's states pairs this with one destroyed or escaped report.
    enemy_appeared(&head.header);
    head.header.state = chain_head_state;
    return 1;
}

// ---- Head ----------------------------------------------------------------------------------------

i32 chain_head_state(void* part) {
    ChainPart& h = *static_cast<ChainPart*>(part);
    ChainPart& s1 = segment1_of(h);
    first_run(h);
    if (part_damage(h)) {
        // A head with item bits is worth double, and the value returned by the award is passed on
        // to the item drop.
        const u32 base = (h.header.parameter & kItemBitsMask) ? 2000 : 1000;
        const u32 score = target_award_score(&h.target, base);
        item_drop_world(position_of(h), h.header.parameter, i32(score));
        enemy_destroyed_by_lock(&h.header, h.target.frame_flags, 0);
        target_release_locks(&h.target);
        h.death_state = 3;
        start_dying(h);
    }
    // Waits for segment 1 even when the head is long off the screen: the segments run from inside
    // this state, so ending it earlier would leave them without anyone to run or free them.
    if (chain_part_offscreen(&h) && !dying(h) && finished(s1)) {
        enemy_escaped(&h.header);
        h.header.state = chain_head_end;
        return 1;
    }
    switch (h.death_state) {
        case 3:
            // Set before run_part below, so segment 1 sees the request in this same frame.
            s1.flags |= data_of(h).passes_on;
            h.flags |= kChainSlowing;
            chain_part_death_start(&h);
            h.death_state = 4;
            [[fallthrough]];
        case 4:
            if (chain_part_swing_step(&h)) break;
            h.death_state = 5;
            [[fallthrough]];
        case 5:
            set_fall(h);
            h.death_state = 6;
            [[fallthrough]];
        case 6:
            if (chain_part_burst_run(&h)) break;
            h.death_state = 7;
            h.flags |= kChainHidden;
            [[fallthrough]];
        case 7:
            h.flags |= kChainHidden;
            if (finished(s1)) {
                // A head that was shot has been reported already at its death, so only one that
                // ran out of path reports an escape.
                if (h.flags & kChainLeft) enemy_escaped(&h.header);
                h.header.state = chain_head_end;
                return 1;
            }
            break;
        default: break;
    }
    move(h);
    // The end of the path reuses the dying state: the head is hidden, takes no more damage, and
    // waits in step 7 until segment 1 has finished.
    if ((h.motion.flags & kChainMotionEnd) && !dying(h)) {
        h.death_state = 7;
        start_dying(h);
        h.flags |= kChainLeft | kChainHidden;
    }
    // A latch: chain_part_offscreen answers false until the script has raised this bit, so a start
    // outside the screen does not end the chain.
    if (h.motion.flags & kChainMotionOffscreen) h.flags |= kChainOffscreenTest;
    // Runs after the head has moved and before it is drawn. Segment 1 does the same with segment
    // 2, so the parts are drawn from the tail to the head.
    run_part(s1);
    draw_part(h);
    return 0;
}

i32 chain_head_end(void* part) {
    ChainPart& h = *static_cast<ChainPart*>(part);
    target_release_locks(&h.target);
    h.header.state = chain_head_free;
    return 1;
}

i32 chain_head_free(void* part) {
    ChainPart& h = *static_cast<ChainPart*>(part);
    model_instance_free(&h.model);
    h.header.state = nullptr;
    return 0;
}

// ---- Segments ------------------------------------------------------------------------------------

namespace {

// The segments' common frame; `behind` is the part this one runs (none for
// the second segment). 1 when the segment switched to its end state.
i32 segment_state(ChainPart& s, ChainPart* behind) {
    const bool first = s.part_index == kChainSegment1;
    first_run(s);
    if (part_damage(s)) {
        target_award_score(&s.target, kSegmentScore);
        target_release_locks(&s.target);
        // Only marks the segment. The death starts below, after the off-screen test, so a segment
        // shot while it is leaving can end without one.
        s.flags |= kChainSpent;
    }
    if (chain_part_offscreen(&s) && !dying(s) && (!behind || finished(*behind))) {
        s.header.state = chain_segment_end;
        return 1;
    }
    // Tested before the chained death: when both arrive in one frame, start_dying blocks the
    // second, and the segment keeps its own destruction effect.
    if ((s.flags & kChainSpent) && !dying(s)) {
        s.death_state = 1;
        start_dying(s);
        target_release_locks(&s.target);
        if (first) chain_cargo_release(&s);
    }
    if ((s.flags & kChainChained) && !dying(s)) {
        s.death_state = 6;
        // The request carries its delay in the same word: bits 11 to 18 of the flags become the
        // count.
        s.chain_delay = u8(s.flags >> 11);
        start_dying(s);
        s.flags |= kChainQuietDeath;
        target_release_locks(&s.target);
        if (first) chain_cargo_release(&s);
    }
    switch (s.death_state) {
        case 1:
            if (behind) behind->flags |= data_of(s).passes_on;
            s.flags |= kChainSlowing;
            chain_part_death_start(&s);
            s.death_state = 2;
            // Unlike the head, a segment waits until the next frame for its first swing step.
            break;
        case 2:
            if (chain_part_swing_step(&s)) break;
            s.death_state = 3;
            [[fallthrough]];
        case 3:
            set_fall(s);
            s.death_state = 4;
            [[fallthrough]];
        case 4:
            if (chain_part_burst_run(&s)) break;
            s.death_state = 5;
            s.flags |= kChainHidden;
            [[fallthrough]];
        case 5:
            s.flags |= kChainHidden;
            if (!behind || finished(*behind)) {
                s.header.state = chain_segment_end;
                return 1;
            }
            break;
        case 6:
            s.flags |= kChainSlowing;
            if (behind) behind->flags |= kChainSlowing;
            // A delay of 5 reaches 0 in the fifth frame, counting the one in which the request was
            // seen, and the death proper is set up in the sixth. The segment stays on its path
            // meanwhile, as its push is zero.
            if (s.chain_delay > 0) --s.chain_delay;
            if (s.chain_delay == 0) s.death_state = 1;
            break;
        default: break;
    }
    move(s);
    if ((s.motion.flags & kChainMotionEnd) && !dying(s)) {
        s.death_state = 5;
        start_dying(s);
        s.flags |= kChainLeft | kChainHidden;
    }
    if (s.motion.flags & kChainMotionOffscreen) s.flags |= kChainOffscreenTest;
    // Comes before place_cargo, so from the drop frame on the segment no longer writes the cargo's
    // anchor and angles.
    if (first && (s.motion.flags & kChainMotionDrop)) chain_cargo_release(&s);
    if (first) {
        place_cargo(s);
        // The first segment is always called with a part behind it, so the pointer is not null
        // here.
        run_part(*behind);
    }
    draw_part(s);
    return 0;
}

}  // namespace

i32 chain_segment1_state(void* part) {
    ChainPart& s = *static_cast<ChainPart*>(part);
    return segment_state(s, &segment2_of(s));
}

i32 chain_segment2_state(void* part) { return segment_state(*static_cast<ChainPart*>(part), nullptr); }

i32 chain_segment_end(void* part) {
    ChainPart& s = *static_cast<ChainPart*>(part);
    target_release_locks(&s.target);
    s.header.state = chain_segment_free;
    return 1;
}

i32 chain_segment_free(void* part) {
    ChainPart& s = *static_cast<ChainPart*>(part);
    // The part in front polls this flag. It can still be read after the end because the segment
    // lies inside the carrier's record; without it neither that part nor the head would ever
    // finish.
    s.flags |= kChainFinished;
    model_instance_free(&s.model);
    s.header.state = nullptr;
    return 0;
}

// Called for the drop signal and for both kinds of death; a repeated call finds carrying at 0 and
// returns. The field is cleared even when the cargo no longer exists, so segment 1 gets its target
// updates back either way.
void chain_cargo_release(ChainPart* s) {
    if (!(s->header.parameter & 0x10) || s->carrying != 1) return;
    if (EnemyRecord* e = enemy_from_handle(&cargo_of(*s)))
        reinterpret_cast<TwinArmGunshipRecord*>(e)->released = kTwinArmLetGo;
    s->carrying = 0;
    s->flags &= ~kChainCarrying;
}

// ---- Death ---------------------------------------------------------------------------------------

void chain_part_death_start(ChainPart* p) {
    p->burst_counter = 0;
    p->burst_cursor = data_of(*p).burst;
    p->swing_cursor = data_of(*p).swing;
    // With the timer at 0 the first call of chain_part_swing_step loads the first step at once.
    p->part_timer = 0;
    // One random bit picks the side for the whole death; a mirrored part negates each heading
    // offset.
    if (library_rand() & 8) p->flags |= kChainMirrored;
}

// Returns 1 while steps remain. A duration of n covers n calls, the loading one included: 6 is
// loaded, the next calls count 5 to 1, and the one that reaches 0 loads the next step. At the end
// of the list it returns 0 without a burst step, because the caller goes on to
// chain_part_burst_run in the same frame and the burst counter must advance once a frame.
i32 chain_part_swing_step(ChainPart* p) {
    if (--p->part_timer < 1) {
        const DeathSwingStep* step = p->swing_cursor;
        if (!step || step->duration < 0) return 0;
        p->swing_cursor = step + 1;
        p->swing_speed = u16(step->speed);
        p->part_timer = step->duration;
        const i16 offset = (p->flags & kChainMirrored) ? i16(-step->heading_offset) : step->heading_offset;
        // Fixed when the step is loaded, so turns of the part during the step do not bend its
        // push.
        p->swing_heading = i16(p->header.angles[2] + offset);
    }
    Matrix m{};
    rot_matrix_yxz(p->header.angles[1] >> 4, p->header.angles[0] >> 4, i16(p->swing_heading) >> 4, &m);
    const LongVector along{i16(p->swing_speed), 0, 0};
    apply_matrix_long(&m, &along, velocity_of(*p));
    chain_part_burst_step(p);
    return 1;
}

// Fires the rows whose frame equals the counter, then advances the counter by one. After the last
// row the cursor becomes null, which chain_part_burst_run takes as the end of the list.
void chain_part_burst_step(ChainPart* p) {
    const DeathBurstEntry* e = p->burst_cursor;
    if (!e || e->frame < 0) {
        p->burst_cursor = nullptr;
        return;
    }
    while (e->frame == i16(p->burst_counter)) {
        LongVector offset{2560, 0, 0};
        if (!(e->flags & kBurstFixedOffset)) {
            const i32 rx = library_rand();
            const i32 ry = library_rand();
            // For random values of 0 to 32,767 this gives x 2,560 to 6,368 and y -3,200 to 3,168,
            // in steps of 32, before the offset is turned with the part.
            offset = {(((rx * 120) >> 15) + 80) * 32, (((ry * 200) >> 15) - 100) * 32, 0};
        }
        Matrix m{};
        rot_matrix_yxz(p->header.angles[1] >> 4, p->header.angles[0] >> 4, p->header.angles[2] >> 4, &m);
        LongVector point;
        apply_matrix_long(&m, &offset, &point);
        point.x += p->header.position[0];
        point.y += p->header.position[1];
        point.z += p->header.position[2];
        // In the near window the bias is halved, -200 to -100.
        const i16 bias = chain_part_in_near_window(p) ? i16(e->bias >> 1) : e->bias;
        // The upper half of the effect number. Its top bit is added for a row that has played a
        // sound.
        u32 high = 0x0001;
        if (e->flags & kBurstSound) se_play(1, 40);
        if (e->flags & kBurstBigSound) {
            se_play(1, 44);
            vibration_request(128, 1);
        }
        if (e->flags & (kBurstSound | kBurstBigSound)) high = 0x8001;
        if ((e->flags & kBurstKindMask) == 0) {
            spawn_effect_at(e->effect | high << 16, &point, velocity_of(*p), e->scale, bias);
        } else if ((e->flags & kBurstKindMask) == 1) {
            spawn_sprite_effect_moving(&point, velocity_of(*p), 16, &kBurstColour[g_game_mode != 0 ? 1 : 0], 0);
        }
        // A segment that dies by request from the part ahead leaves out the destruction effect and
        // its vibration; the smaller bursts still appear.
        if ((e->flags & kBurstDestruction) && !(p->flags & kChainQuietDeath)) {
            spawn_destruction_effect(&p->target, 0x10011, &point, velocity_of(*p), 0x2000, i16(bias - 20));
            vibration_request(104, 1);
        }
        if (e->flags & kBurstHide) p->flags |= kChainHidden;
        ++e;
        if (e->frame < 0) {
            p->burst_cursor = nullptr;
            return;
        }
    }
    p->burst_cursor = e;
    ++p->burst_counter;
}

// Goes on until the fall time has passed and the list is done, whichever is later. For segment 1
// the swing uses burst frames 0 to 39 and the fall of 8 covers 40 to 47; the rows at 48 and 49 are
// still to come, so it returns 0 only on the call that fires frame 49.
i32 chain_part_burst_run(ChainPart* p) {
    chain_part_burst_step(p);
    if (p->part_timer != 0) {
        --p->part_timer;
        return 1;
    }
    return p->burst_cursor ? 1 : 0;
}

// Holds each of the three track speeds for 11 calls; after 33 calls the last one, 1,228, simply
// stays. Progress is kept per part, so a segment slowed early by the one ahead does not start over
// when its own death begins.
void chain_part_slowdown(ChainPart* p) {
    constexpr u16 kSpeeds[3] = {3276, 2048, 1228};
    if (p->slowdown_stage >= 3) return;
    p->motion.motion.track.speed = kSpeeds[p->slowdown_stage];
    if (++p->slowdown_counter >= 11) {
        p->slowdown_counter = 0;
        ++p->slowdown_stage;
    }
}

bool chain_part_offscreen(const ChainPart* p) {
    if (!(p->flags & kChainOffscreenTest)) return false;
    // The edges themselves still count as on screen: x 192 stays, 193 is out.
    return p->target.screen_x < -192 || p->target.screen_x > 192 || p->target.screen_y < -140 ||
           p->target.screen_y > 140;
}

// True for variant 0 alone and with both ends included: the head is inside from track frame 1,050
// through 1,175. It counts track frames, so a slowed part stays inside for longer.
bool chain_part_in_near_window(const ChainPart* p) {
    if (variant_of(*p) != 0) return false;
    const PartData& d = data_of(*p);
    const i32 frame = p->motion.motion.track.frame;
    return frame >= d.window_from && frame <= d.window_to;
}
