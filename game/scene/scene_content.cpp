// The corridor's built-in content: the two line lists, the boxes of every
// slot and the content rows of both copies.
#include "game/scene/scene_player.h"

namespace {

struct V {
    i16 x, y, z;
};

// Vertices 0..25 are shared by both lists.
constexpr V kL1Vertices[35] = {
    {-3914, -2048, -1045}, {-3914, 2048, -1045}, {-4023, -2048, -675}, {-4023, 2048, -675},  //
    {-1653, -2048, -3742}, {-1653, 2048, -3742}, {3914, 2048, -1045},  {3914, -2048, -1045}, //
    {4023, 2048, -675},    {4023, -2048, -675},  {1653, 2048, -3742},  {1653, -2048, -3742}, //
    {-3914, 2048, 1045},   {-3914, -2048, 1045}, {-4023, 2048, 675},   {-4023, -2048, 675},  //
    {-1653, 2048, 3742},   {-1653, -2048, 3742}, {3914, -2048, 1045},  {3914, 2048, 1045},   //
    {4023, -2048, 675},    {4023, 2048, 675},    {1653, -2048, 3742},  {1653, 2048, 3742},   //
    {767, -2048, -4104},   {-3760, -2048, -1543}, {-767, 0, -4104},    {3760, 0, -1543},     //
    {-3760, 0, 1543},      {767, 0, 4104},       {3760, -2048, 1543},  {-767, -2048, 4104},  //
    {532, 0, 307},         {0, 0, -614},         {-532, 0, 307},
};

constexpr u32 kModeByte = 0x20;
constexpr u32 kGreen = 0x42007F33u;   // (51, 127, 0), semi-transparent line
constexpr u32 kRed = 0x4200007Fu;     // (127, 0, 0)
constexpr u32 kOutline = 0x4E00007Fu; // (127, 0, 0), semi-transparent poly-line
constexpr u32 kListTag = 66;

constexpr u32 line_colour(u32 k) { return (k == 2 || k == 5 || k == 8 || k == 11) ? kRed : kGreen; }
constexpr u32 pair_index(u32 k) { return (2 * k) | (2 * k + 1) << 8 | kModeByte << 24; }

// A one-entry list: header, entry, stream, vertices.
template <std::size_t Words>
struct ListWords {
    alignas(4) u32 w[Words];
};

constexpr u32 vertex_word0(const V& v) { return u32(u16(v.x)) | u32(u16(v.y)) << 16; }
constexpr u32 vertex_word1(const V& v) { return u32(u16(v.z)); }

// A one-entry list of `lines` semi-transparent lines between vertices
// (2k, 2k + 1), then, with an outline, L1's closed poly-line through
// vertices 32, 33, 34 and 32 again. Vertices 0..25 are L1's.
template <u32 Lines, bool Outline, u32 Vertices>
constexpr auto make_list(u32 packet_words, const V (&own)[Vertices - 26]) {
    constexpr u32 stream_words = 1 + 2 * Lines + (Outline ? 4 : 0);
    ListWords<5 + stream_words + 2 * Vertices> l{};
    l.w[0] = kListTag | 1u << 16;
    l.w[1] = packet_words;
    l.w[2] = 20;
    l.w[3] = (Outline ? 2 : 1) | Vertices << 8;
    l.w[4] = 4 * (5 + stream_words);
    u32 i = 5;
    l.w[i++] = 9u << 16 | Lines;
    for (u32 k = 0; k < Lines; ++k) {
        l.w[i++] = line_colour(k);
        l.w[i++] = pair_index(k);
    }
    if (Outline) {
        l.w[i++] = 11u << 16 | 1;
        l.w[i++] = kOutline;
        l.w[i++] = 32 | 33u << 8 | 34u << 16 | 32u << 24;
        l.w[i++] = kModeByte << 24;
    }
    for (u32 v = 0; v < Vertices; ++v) {
        const V& p = v < 26 ? kL1Vertices[v] : own[v - 26];
        l.w[i++] = vertex_word0(p);
        l.w[i++] = vertex_word1(p);
    }
    return l;
}

constexpr V kL1Own[9] = {kL1Vertices[26], kL1Vertices[27], kL1Vertices[28], kL1Vertices[29], kL1Vertices[30],
                         kL1Vertices[31], kL1Vertices[32], kL1Vertices[33], kL1Vertices[34]};
constexpr V kL2Own[2] = {{3760, -2048, 1543}, {-767, -2048, 4104}};

// Relocated in place on first use: mutable statics.
// L1: sixteen lines and the outline; L2: fourteen lines.
auto s_l1 = make_list<16, true, 35>(229, kL1Own);
auto s_l2 = make_list<14, false, 28>(183, kL2Own);

// Boxes.
constexpr SceneBox kBoxM14{{-7680, 7680, -4096, 4096, -7680, 7680}};
constexpr SceneBox kBoxFloor{{-4035, 4035, -2202, 2048, -4104, 4104}};  // part 2 (no model)
constexpr SceneBox kBoxLines{{-4023, 4023, -2048, 2048, -4104, 4104}};
constexpr SceneBox kBoxRing{{-9461, 9461, -2048, 2048, -9461, 9461}};   // part 0
constexpr SceneBox kBoxCore{{-2583, 2583, -2048, 2048, -2661, 1814}};   // part 1
constexpr SceneBox kBoxM10{{-5960, 5960, -2048, 2048, -5960, 5960}};
constexpr SceneBox kBoxM9{{-9108, 8446, -3294, 2048, -5960, 5960}};
constexpr SceneBox kBoxM8{{-5960, 5960, -2048, 2048, -5960, 5960}};
constexpr SceneBox kBoxM7{{-8306, 8213, -2697, 2048, -5960, 5960}};
constexpr SceneBox kBoxM6{{-9173, 8914, -2792, 2230, -5960, 5960}};

// The boxes of slots 0..5 for part 3.
constexpr const SceneBox* kPart3Boxes[6] = {&kBoxM14, &kBoxM10, &kBoxM9, &kBoxM8, &kBoxM7, &kBoxM6};

}  // namespace

SceneLineList* scene_list_l1() { return reinterpret_cast<SceneLineList*>(s_l1.w); }
SceneLineList* scene_list_l2() { return reinterpret_cast<SceneLineList*>(s_l2.w); }

namespace {

// Slots 0 and 6 hold only part 3 and list L2; the others all four parts'
// boxes and list L1 (part 2 has a box but no model).
SceneBoxRow box_row(u32 slot) {
    const u32 r = slot % 6;
    SceneBoxRow row;
    row.parts[0] = r == 0 ? nullptr : &kBoxRing;
    row.parts[1] = r == 0 ? nullptr : &kBoxCore;
    row.parts[2] = &kBoxFloor;
    row.parts[3] = kPart3Boxes[r];
    row.line = &kBoxLines;
    return row;
}

SceneContentRow content_row(u32 slot) {
    SceneContentRow row;
    row.line = slot % 6 == 0 ? scene_list_l2() : scene_list_l1();
    return row;
}

}  // namespace

const SceneBoxRow g_scene_boxes[kSceneSlots] = {box_row(0), box_row(1), box_row(2), box_row(3),
                                                box_row(4), box_row(5), box_row(6), box_row(7),
                                                box_row(8), box_row(9), box_row(10), box_row(11)};

SceneContentRow g_scene_a_models[kSceneSlots] = {content_row(0), content_row(1), content_row(2), content_row(3),
                                                 content_row(4), content_row(5), content_row(6), content_row(7),
                                                 content_row(8), content_row(9), content_row(10), content_row(11)};
SceneContentRow g_scene_b_models[kSceneSlots] = {content_row(0), content_row(1), content_row(2), content_row(3),
                                                 content_row(4), content_row(5), content_row(6), content_row(7),
                                                 content_row(8), content_row(9), content_row(10), content_row(11)};

void scene_content_install(SceneCopy copy, ModelData* const (&models)[kSceneModelCount]) {
    SceneContentRow* rows = copy == kSceneOpening ? g_scene_a_models : g_scene_b_models;
    for (u32 s = 0; s < kSceneSlots; ++s)
        for (u32 j = 0; j < kSceneParts; ++j) {
            const u8 n = g_scene_model_numbers[s % 6][j];
            rows[s].parts[j] = n ? models[n - 1] : nullptr;
        }
}
