// The fixture writers carry their own constants, transcribed from the
// documented layouts, and the game carries its own. Each pair is compared
// here, so that a mistake on either side shows instead of being written and
// read back the same way. (The data folder's tables are compared in
// data_folder_crosscheck_test.cpp: the music header cannot share a source
// with the text-window header.)
#include <gtest/gtest.h>

#include <cstddef>
#include <set>

#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/keyframe.h"
#include "game/draw2d/text_window.h"
#include "game/frontend/attract.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "game/frontend/records.h"
#include "game/frontend/records/save_image.h"
#include "game/frontend/screens/menu_pictures.h"
#include "game/frontend/screens/result_pictures.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "game/play/pools/waves.h"
#include "game/render/model.h"
#include "game/render/transform.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/records.h"
#include "game/scene/scene_prims.h"
#include "host/adpcm.h"
#include "host/arena.h"
#include "host/sound.h"
#include "platform/display/uv_calibration.h"
#include "platform/input/pad_words.h"
#include "tests/support/fixture_models.h"
#include "tools/config_sgs.h"
#include "tools/demo_stream.h"
#include "tools/font_image.h"
#include "tools/keyframe_writer.h"
#include "tools/lzss_writer.h"
#include "tools/menu_pictures.h"
#include "tools/model_writer.h"
#include "tools/result_packs.h"
#include "tools/save_image_writer.h"
#include "tools/scene_line_writer.h"
#include "tools/spline_track.h"
#include "tools/title_pictures.h"
#include "tools/uv_save.h"
#include "tools/wav_writer.h"
#include "tools/wave_script.h"

namespace {

namespace model = tools::model_layout;
namespace font = tools::font_layout;
namespace config = tools::config_sgs_layout;
namespace save = tools::save_image_layout;

// One value as the fixture writer has it and as the game has it. Both are widened to u64 so that
// sizes, offsets, tags and flags can share a table. Braces reject narrowing conversions, which is
// why some signed or enum values need an explicit cast in the rows. The text in what identifies
// the row when it fails.
struct Scalar {
    const char* what;
    u64 writer, game;
};

TEST(LayoutCrosscheck, Scalars) {
    // Some writer constants appear in two rows, once against a named game constant and once
    // against sizeof the struct. That way neither the constant nor the struct can change alone:
    // kHeaderBytes must equal both kModelHeaderBytes and sizeof(ModelData). Field positions are
    // checked with offsetof, so inserting or reordering a struct field shows up here.
    const Scalar cases[] = {
        // Model data.
        {"model header bytes", model::kHeaderBytes, kModelHeaderBytes},
        {"model header struct", model::kHeaderBytes, sizeof(ModelData)},
        {"object count at", model::kObjectCountAt, offsetof(ModelData, object_count)},
        {"relocated flag at", model::kRelocatedAt, offsetof(ModelData, relocated)},
        {"vertex count at", model::kVertexCountAt, offsetof(ModelObject, vertex_count)},
        {"normal count at", model::kNormalCountAt, offsetof(ModelObject, normal_count)},
        {"object bytes", model::kObjectBytes, kModelObjectBytes},
        {"object struct", model::kObjectBytes, sizeof(ModelObject)},
        {"primitive count at", model::kPrimitiveCountAt, offsetof(ModelObject, primitive_count)},
        {"group count at", model::kGroupCountAt, offsetof(ModelObject, group_count)},
        {"packet words at", model::kPacketWordsAt, offsetof(ModelObject, packet_words)},
        {"indexed words at", model::kIndexedWordsAt, offsetof(ModelObject, indexed_packet_words)},
        {"vertices at", model::kVerticesAt, offsetof(ModelObject, vertices)},
        {"normals at", model::kNormalsAt, offsetof(ModelObject, normals)},
        {"records at", model::kRecordsAt, offsetof(ModelObject, records)},
        {"vector bytes", sizeof(tools::ModelVector), sizeof(ShortVector)},
        {"kinds", model::kKindCount, kModelKindCount},
        {"forms", model::kFormCount, kFormCount},
        // Fonts.
        {"font page", font::kFontPage, kFontPage},
        {"large font page", font::kLargeFontPage, kLargeFontPage},
        {"medium font page", font::kMediumFontPage, kMediumFontPage},
        {"first title picture", tools::title_pictures_layout::kTitlePictureFirstFile, kTitlePicturePack},
        {"large rows", u64(font::kFontRows[font::Large]), u64(kLargeRows)},
        {"medium rows", u64(font::kFontRows[font::Medium]), u64(kMediumRows)},
        {"small rows", u64(font::kFontRows[font::Small]), u64(kSmallRows)},
        {"debug last code", u64(font::kDebugLastCode), kDebugGlyphLast},
        // UVSAVE.BIN.
        {"uv save size", tools::uv_save_layout::kSize, kUvSaveSize},
        {"uv tables", tools::uv_save_layout::kSize, sizeof(g_uv_tables)},
        // config.sgs.
        {"config size", config::kSize, kInputConfigSize},
        {"config players", config::kPlayers, kInputPlayers},
        {"binding entries", config::kBindingEntries, kBindingEntries},
        {"selectors at", config::kSelectorsAt, InputConfig::kSelectorOffset},
        {"bindings at", config::kBindingsAt, InputConfig::kBindingOffset},
        {"large screen at", config::kLargeScreenAt, InputConfig::kLargeScreenOffset},
        {"wheel slot 0 at", config::kWheelSlot0At, InputConfig::kWheelSlot0Offset},
        {"wheel other at", config::kWheelOtherAt, InputConfig::kWheelOtherOffset},
        // WAV.
        {"PCM tag", tools::wav_layout::kFormatPcm, host::WAVE_FORMAT_PCM},
        {"IMA ADPCM tag", tools::wav_layout::kFormatImaAdpcm, host::WAVE_FORMAT_IMA_ADPCM},
        // The save image.
        {"save size", save::kSize, kSaveImageSize},
        {"save title at", save::kTitleAt, kSaveImageTitle},
        {"rankings at", save::kRankingsAt, kSaveRankingsAt},
        {"profiles at", save::kProfilesAt, kSaveProfilesAt},
        {"settings at", save::kSettingsAt, kSaveSettingsAt},
        {"checksum at", save::kChecksumAt, kSaveChecksumAt},
        {"checksum words", save::kChecksumWords, kSaveChecksumWords},
        {"settings flags at", save::kSettingsAt + save::kFlagsAt, kSaveSettingsFlagsAt},
        {"modes", save::kModes, kGameModes},
        {"ships", save::kShips, kProfileShips},
        {"places", save::kPlaces, kRankingPlaces},
        {"profiles", save::kProfiles, kProfileCount},
        {"ranking entry", save::kEntryBytes, sizeof(RankingEntry)},
        {"profile", save::kProfileBytes, sizeof(ProfileRecord)},
        {"settings", save::kSettingsBytes, sizeof(SettingsBlock)},
        {"best by ship at", save::kBestByShipAt, offsetof(ProfileRecord, best_by_ship)},
        {"medals at", save::kMedalsAt, offsetof(ProfileRecord, medals)},
        {"launches at", save::kLaunchesAt, offsetof(ProfileRecord, launches)},
        {"name at", save::kNameAt, offsetof(ProfileRecord, name)},
        {"last route at", save::kLastRouteAt, offsetof(ProfileRecord, last_route)},
        {"routes flown at", save::kRoutesFlownAt, offsetof(ProfileRecord, routes_flown)},
        {"passwords at", save::kPasswordsAt, offsetof(ProfileRecord, passwords)},
        {"pda best at", save::kPdaBestAt, offsetof(SettingsBlock, pda_best)},
        {"gallery viewed at", save::kGalleryViewedAt, offsetof(SettingsBlock, gallery_viewed)},
        {"display x at", save::kDisplayXAt, offsetof(SettingsBlock, display_x)},
        {"profile at", save::kProfileAt, offsetof(SettingsBlock, profile)},
        {"lives at", save::kLivesAt, offsetof(SettingsBlock, lives)},
        {"difficulty at", save::kDifficultyAt, offsetof(SettingsBlock, difficulty)},
        {"se volume at", save::kSeVolumeAt, offsetof(SettingsBlock, se_volume)},
        {"bgm volume at", save::kBgmVolumeAt, offsetof(SettingsBlock, bgm_volume)},
        {"flags at", save::kFlagsAt, offsetof(SettingsBlock, flags)},
        {"gallery level at", save::kGalleryLevelAt, offsetof(SettingsBlock, gallery_level)},
        {"mono flag", save::kFlagMono, kSettingsMono},
        {"auto-save flag", save::kFlagAutoSave, kSettingsAutoSave},
        // Compressed pictures.
        {"lzss ring", tools::lzss_layout::kRingSize, kLzssRingSize},
        {"lzss ring start", tools::lzss_layout::kRingStart, kLzssRingStart},
    };
    // EXPECT rather than ASSERT lets one run list all the rows that differ, which helps when a
    // single inserted field moves several offsets.
    for (const Scalar& c : cases) EXPECT_EQ(c.writer, c.game) << c.what;
    // File names are compared by content with STREQ; Scalar holds only numbers, and comparing the
    // pointers would say nothing about the text.
    EXPECT_STREQ(tools::uv_save_layout::kFileName, kUvSaveName);
    EXPECT_STREQ(save::kFileName, kSaveFileName);
    // Samples per block are computed on both sides instead of stored, so the two functions are
    // compared over several block sizes in mono and stereo. Two different formulas could agree at
    // one size by chance.
    for (u32 block_align : {36u, 256u, 512u, 1024u})
        for (u32 channels : {1u, 2u})
            EXPECT_EQ(tools::wav_layout::ima_samples_per_block(block_align, channels),
                      host::ima_adpcm_samples_per_block(block_align, channels))
                << block_align << " bytes, " << channels << " channels";
}

TEST(LayoutCrosscheck, WaveScriptsAndSplineTracks) {
    namespace wave = tools::wave_layout;
    namespace spline = tools::spline_layout;
    // The first rows compare script command values, the later ones byte positions. A spline key's
    // fields are checked against the game's named offsets, while the track header is a struct and
    // is checked with sizeof and offsetof.
    const Scalar cases[] = {
        {"spawn", wave::kSpawn, kWaveSpawn},
        {"rank spawn", wave::kSpawnRank, kWaveSpawnRank},
        {"group open", wave::kGroupOpen, kWaveGroupOpen},
        {"group end", wave::kGroupEnd, kWaveGroupEnd},
        {"end", wave::kEnd, kWaveEnd},
        {"tier block", wave::kTierBlock, kWaveTierBlock},
        {"wait", wave::kWait, kWaveWait},
        {"no position", wave::kNoPosition, kWaveNoPosition},
        {"key bytes", spline::kKeyBytes, kSplineKeyBytes},
        {"tension at", spline::kTensionAt, kSplineKeyTensionAt},
        {"linear at", spline::kLinearAt, kSplineKeyLinearAt},
        {"frame at", spline::kFrameAt, kSplineKeyFrameAt},
        {"track bytes", spline::kTrackBytes, sizeof(SplineTrack)},
        {"key count at", spline::kCountAt, offsetof(SplineTrack, key_count)},
        {"last frame at", spline::kLastFrameAt, offsetof(SplineTrack, last_frame)},
    };
    for (const Scalar& c : cases) EXPECT_EQ(c.writer, c.game) << c.what;
}

// The keyframe tables the writer lays out read back through the game's
// tracks: the header, the initial values' words and the keys' fields.
TEST(LayoutCrosscheck, KeyframeAnimations) {
    // Two nodes over 12 frames. The first has only initial values; the second has position keys of
    // 4 and 8 frames, which together fill the 12. The components get different values and signs,
    // so a swapped axis or a lost sign changes the result.
    tools::KeyframeAnimationDesc desc;
    desc.frames = 12;
    desc.nodes = {{.rotation = {.initial = {0, 0, 0}, .keys = {}}, .position = {.initial = {5, -6, 7}, .keys = {}}},
                  {.rotation = {.initial = {0, 0, 0}, .keys = {}},
                   .position = {.initial = {1, 2, 3}, .keys = {{.frames = 4, .deltas = {10, 20, -30}},
                                                               {.frames = 8, .deltas = {-1, 0, 1}}}}}};
    // The table is an arena block owned by this test. It is released at the end, after the last
    // advance of the tracks that were set up from it.
    void* table = tools::place_keyframe_animation(desc);
    KeyframeTracks tracks[2];
    CoordNode node{};
    for (i32 n = 0; n < 2; ++n) keyframe_tracks_init(table, n, &tracks[n]);
    EXPECT_EQ(tracks[0].frame_count, 12);
    keyframe_tracks_advance(&node, &tracks[0], 3);
    EXPECT_EQ(node.local.t[0], 5);
    EXPECT_EQ(node.local.t[1], -6);
    EXPECT_EQ(node.local.t[2], 7) << "a track without keys holds its values";
    // Deltas apply per frame, and this step crosses from one key into the next: 4 frames of the
    // first key, then 2 of the second. That gives x = 1 + 40 - 2 = 39, y = 2 + 80 + 0 = 82 and z =
    // 3 - 120 + 2 = -115. The node still holds the first track's 5, -6, 7 beforehand, so the sums
    // also show that the track sets the position instead of adding to it.
    keyframe_tracks_advance(&node, &tracks[1], 6);
    EXPECT_EQ(node.local.t[0], 1 + 4 * 10 - 2);
    EXPECT_EQ(node.local.t[1], 2 + 4 * 20);
    EXPECT_EQ(node.local.t[2], 3 - 4 * 30 + 2);
    // The track stands at frame 6, so 20 more frames run past the last one, 11. The call that
    // reaches the end still returns 0, and only the next call returns 31. The two checks depend on
    // the position kept in the track, so they can't be swapped.
    EXPECT_EQ(keyframe_tracks_advance(&node, &tracks[1], 20), 0);
    EXPECT_EQ(keyframe_tracks_advance(&node, &tracks[1], 1), 31) << "at its last frame, 11";
    host::arena_free(table);
}

TEST(LayoutCrosscheck, DemoStreams) {
    namespace demo = tools::demo_layout;
    // The pair's field positions are the literals 0 and 1 because the stream is plain bytes,
    // buttons first and repeat second: holding 0x10 for 300 frames is written as 0x10, 255, 0x10,
    // 43. The button rows matter because a recorded byte must mean the same actions when the game
    // plays it back.
    const Scalar cases[] = {
        {"pair bytes", demo::kPairBytes, sizeof(DemoPair)},
        {"buttons at", 0, offsetof(DemoPair, buttons)},
        {"repeat at", 1, offsetof(DemoPair, repeat)},
        {"up", demo::kUp, action::Up},
        {"down", demo::kDown, action::Down},
        {"left", demo::kLeft, action::Left},
        {"right", demo::kRight, action::Right},
        {"shot", demo::kShot, action::A},
        {"lock", demo::kLock, action::B},
        {"special", demo::kSpecial, action::C},
    };
    for (const Scalar& c : cases) EXPECT_EQ(c.writer, c.game) << c.what;
}

TEST(LayoutCrosscheck, ModelKindsAndForms) {
    // A kind selects a form and a record length. If the lengths differed, a reader stepping
    // through records by the game's table would lose its place after the first record of that
    // kind.
    for (u32 k = 0; k < model::kKindCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(u32(model::kKinds[k].form), u32(g_model_kind_forms[k]));
        EXPECT_EQ(model::kKinds[k].record_bytes, g_model_record_sizes[k]);
        // The writer's own records are as long as the game's table says.
        tools::ModelPrimitiveDesc p;
        // Only the kind is set, as the length must not depend on the contents. The encoder returns
        // 32-bit words and the game's table counts bytes, hence the factor 4: a record of 6 words
        // must be listed as 24.
        p.kind = u8(k);
        EXPECT_EQ(4 * tools::encode_model_primitive(p).size(), std::size_t(g_model_record_sizes[k]));
    }
    // The expected packet code of each form is spelled out here, so the writer's form table is
    // checked against the packet kinds themselves and not against another table indexed by form.
    const std::pair<u8, PacketKind> codes[] = {
        {kFormFT3, PacketKind::FT3}, {kFormFT4, PacketKind::FT4}, {kFormGT3, PacketKind::GT3},
        {kFormGT4, PacketKind::GT4}, {kFormF3, PacketKind::F3},   {kFormF4, PacketKind::F4},
        {kFormG3, PacketKind::G3},   {kFormG4, PacketKind::G4},
    };
    for (const auto& [form, code] : codes) {
        SCOPED_TRACE(int(form));
        EXPECT_EQ(model::kForms[form].code, u8(code));
        // A slot has two sizes, one for the layout with copied vertices and one for the layout
        // with vertex offsets. Each has its own check because a writer could get one right and the
        // other wrong.
        EXPECT_EQ(u32(model::kForms[form].slot_words), form_slot_words(form));
        EXPECT_EQ(u32(model::kForms[form].indexed_slot_words), form_indexed_slot_words(form));
        EXPECT_EQ(model::kForms[form].length, kFormPacketLength[form]);
    }
}

// The writer's indexed-layout buffer and the game's copied-layout build fill
// the same packets from the same records; the indexed slots end in the
// vertices' byte offsets.
TEST(LayoutCrosscheck, IndexedPacketsMatchTheCopiedBuild) {
    tools::ModelObjectDesc o;
    // Each vertex has coordinates of its own, so picking the wrong one can't go unnoticed in the
    // comparison below.
    for (i16 i = 0; i < 6; ++i) o.vertices.push_back({i16(10 * i), i16(20 * i), i16(30 * i), 0});
    o.normals = {{0, 0, -4096, 0}, {4096, 0, 0, 0}, {0, 4096, 0, 0}, {0, 0, 4096, 0}};
    for (u8 k = 0; k < model::kKindCount; ++k) {
        tools::ModelPrimitiveDesc p;
        p.kind = k;
        p.code = u8(tools::model_kind_code(k) | 1);
        // The index patterns give four different vertices and four different normals for any kind.
        // Kind 4 takes vertices 4, 5, 0, 1; kind 1 takes normals 1, 0, 3, 2, since a step of 3
        // visits all four before it repeats. A mixed-up corner therefore changes the packet.
        for (u8 i = 0; i < 4; ++i) p.v[i] = u8((k + i) % 6), p.n[i] = u8((k + 3 * i) % 4);
        // Adding k makes colours and texture words differ between kinds, and the factor i + 1
        // makes them differ between corners. Even the fourth colour, 0x4080C0 plus k, leaves the
        // top byte clear.
        for (u8 i = 0; i < 4; ++i) p.colour[i] = 0x102030u * (i + 1) + k;
        p.uv_clut = 0x41300000u + k, p.uv_page = 0x00280000u + k, p.uv_rest = 0x80706050u + k;
        o.primitives.push_back(p);
    }
    auto* model = test_support::adopted_model(tools::write_model({o}));
    ModelInstance copied{};
    // The build must succeed before its packets are read, so this is an ASSERT: going on after a
    // failure would follow packet references that were never filled in.
    ASSERT_EQ(model_instance_build(&copied, model, 0), 1);
    u32* indexed = tools::place_indexed_packets(o);
    // Word 0 of both buffers is the number of groups, and the words after it are 32-bit references
    // to them, turned into pointers by from32. Equal counts are asserted first because the loop
    // reads both buffers up to the same bound.
    ASSERT_EQ(indexed[0], copied.packets[0]);
    for (u32 g = 0; g < indexed[0]; ++g) {
        SCOPED_TRACE(g);
        const u32* a = from32<u32>(copied.packets[1 + g]);
        const u32* b = from32<u32>(indexed[1 + g]);
        // The form is taken from the copied group's header. The indexed header is the same word
        // with kIndexedFormBase added in its upper half, so the rest of the header must match
        // exactly.
        const u32 form = group_form(*a);
        EXPECT_EQ(*b, *a + (model::kIndexedFormBase << 16));
        // After the header word come two packets' worth of words, which have to be identical in
        // both layouts. With 8 packet words in a form, that is words 1 to 16, and the vertex data
        // starts at word 17.
        for (u32 w = 0; w < 2 * form_packet_words(form); ++w) EXPECT_EQ(b[1 + w], a[1 + w]) << "word " << w;
        // The vertex data starts at the same place in both groups but differs in kind: the indexed
        // one has 16-bit byte offsets into the object's vertices, the copied one has the vectors
        // themselves.
        const auto* offsets = reinterpret_cast<const u16*>(b + 1 + 2 * form_packet_words(form));
        const auto* copies = reinterpret_cast<const ShortVector*>(a + 1 + 2 * form_packet_words(form));
        for (u32 v = 0; v < form_vertex_count(form); ++v) {
            // A vector is four 16-bit values, 8 bytes, so offset 24 is vertex 3. The remainder
            // check below is needed because the division would hide an offset into the middle of a
            // vector: 28 would also give 3.
            const ShortVector& at = model_object(model, 0)->vertices.get()[offsets[v] / 8];
            EXPECT_EQ(offsets[v] % 8, 0u);
            EXPECT_EQ(at, copies[v]) << "vertex " << v;
        }
    }
    // The instance, the indexed buffer and the model are separate allocations, and each needs its
    // own release. The model goes last, after the loop that looks up vertices in it.
    model_instance_free(&copied);
    host::arena_free(indexed);
    host::arena_free(model);
}

// Takes loose numbers instead of a game type because the game's tables store cells in two ways:
// GlyphRow packs u and v into one word, while SpriteImage has them as separate fields.
bool same_cell(const font::GlyphCell& c, u32 u, u32 v, u32 width, u32 height) {
    return c.u == u && c.v == v && c.width == width && c.height == height;
}

TEST(LayoutCrosscheck, FontImageAndGlyphTables) {
    struct Proportional {
        font::Font font;
        const GlyphRow* rows;
    };
    for (const Proportional f : {Proportional{font::Large, g_glyphs_large.data()},
                                 Proportional{font::Medium, g_glyphs_medium.data()},
                                 Proportional{font::Small, g_glyphs_small.data()}}) {
        // Row r belongs to character code r + 32, as the tables start at the space. The texture
        // position is unpacked from uv, with u in the low byte and v in the high byte: 0x3048 is u
        // 72, v 48.
        for (int r = 0; r < font::kFontRows[f.font]; ++r) {
            const GlyphRow& g = f.rows[r];
            EXPECT_TRUE(same_cell(font::proportional_cell(f.font, r), g.uv & 0xFF, g.uv >> 8, g.width, g.height))
                << "font " << int(f.font) << ", code " << r + 32;
        }
    }
    // The fixed-width table is compared over 64 codes, 32 to 95, which include digits and capitals
    // but no lower-case letters. Code 65, 'A', is entry 33.
    for (int code = 32; code < 96; ++code) EXPECT_EQ(font::fixed7_uv(code), g_glyphs_fixed7[code - 32]) << code;
    // The bounds come from the game, and the last code is included, so a longer game table is
    // checked to its new end without a change here.
    for (int code = kDebugGlyphFirst; code <= kDebugGlyphLast; ++code)
        EXPECT_EQ(font::debug_uv(code), g_debug_glyphs[code - kDebugGlyphFirst]) << code;
    for (int code = 32; code < 96; ++code) {
        // Set 0 is the wide window font and set 1 the tall one. Both must also name the page the
        // writer paints them into, as a correct cell on another page would show different texels.
        for (int set : {0, 1}) {
            const SpriteImage& g = (set ? g_window_glyphs_tall : g_window_glyphs_wide)[code - 32];
            EXPECT_TRUE(same_cell(font::window_cell(set, code), g.u, g.v, g.width, g.height))
                << "set " << set << ", code " << code;
            EXPECT_EQ(g.tpage, font::kWindowPage);
        }
    }
    // The image carries a colour table for every CLUT word the text uses.
    std::set<u16> writer, game;
    for (const font::ClutRow& c : font::kCluts) writer.insert(c.word);
    // An entry is an array of two CLUT words, and pair + 2 is the end of that range.
    for (const auto& pair : g_debug_text_cluts) game.insert(pair, pair + 2);
    for (const TextColour& c : g_text_colours) game.insert(c.clut);
    game.insert(g_window_glyphs_wide[0].clut);
    EXPECT_EQ(writer, game);
}

TEST(LayoutCrosscheck, SceneLineKinds) {
    namespace lines = tools::scene_line_layout;
    // Asserted because the loop below runs to the game's count and uses it to index the writer's
    // arrays as well.
    ASSERT_EQ(lines::kKindCount, kSceneLineKinds);
    for (u32 k = 0; k < kSceneLineKinds; ++k) {
        EXPECT_EQ(lines::kSourceWords[k], g_scene_kinds[k].source_words) << k;
        EXPECT_EQ(lines::kRecordWords[k], g_scene_kinds[k].record_words) << k;
        EXPECT_EQ(lines::kPoints[k], g_scene_kinds[k].points) << k;
        // Encoding an empty description must still give the full source length for the kind:
        // missing values may not shorten the record, or the lines after it would be read from the
        // wrong word.
        EXPECT_EQ(tools::encode_scene_line_record(k, {}).size(), g_scene_kinds[k].source_words) << k;
    }
}

}  // namespace

// The option and card pictures: every cell of the game's picture tables as
// the writer packs the labels, and the colour tables the screens name.
TEST(LayoutCrosscheck, MenuPictures) {
    namespace pics = tools::menu_pictures_layout;
    // Pairs one of the writer's label sets with the stretch of the game's table that it should
    // reproduce.
    struct Table {
        pics::Set set;
        const PictureCell* cells;
        u32 count;
    };
    // The game keeps the startup pictures in one array of which the writer packs two separate
    // sets: entries 0 and 1 belong to the first, 2 and 3 to the second. Cell numbers in a failure
    // count from the start of the set, so cell 1 of the second set is entry 3.
    const Table tables[] = {
        {pics::Option, g_option_pictures, kOptionPictureCount},
        {pics::Card, g_card_pictures, kCardPictureCount},
        {pics::StartupFirst, g_startup_pictures, 2},
        {pics::StartupSecond, g_startup_pictures + 2, 2},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.set);
        const std::vector<pics::Cell> cells = pics::cells(t.set);
        // The cells are paired by position, so the counts must agree before either list is
        // indexed.
        ASSERT_EQ(cells.size(), t.count);
        for (u32 i = 0; i < t.count; ++i) {
            const PictureCell& g = t.cells[i];
            const pics::Cell& w = cells[i];
            // The page is part of the comparison because u and v only give a place within a page.
            // The fields are joined into one condition, so a failure names the cell but not which
            // field differs.
            EXPECT_TRUE(g.u == w.u && g.v == w.v && g.w == w.w && g.h == w.h && g.page == w.page) << "cell " << i;
        }
    }
    // The cells above carry no colour table, so the CLUT words are compared here by name.
    const Scalar cluts[] = {
        {"blink", pics::kClutBlink, kClutBlink},     {"current item", pics::kClutCurrent, kClutCurrent},
        {"item", pics::kClutItem, kClutItem},        {"text", pics::kClutText, kClutText},
        {"heading", pics::kClutHeading, kClutHeading}, {"value", pics::kClutValue, kClutValue},
        {"pattern", pics::kClutPattern, kClutPattern}, {"title", pics::kClutTitle, kClutTitle},
        {"dimmed", pics::kDim, kPartDimClut},
    };
    for (const Scalar& c : cluts) EXPECT_EQ(c.writer, c.game) << c.what;
}

// The results pack's pictures: every cell of the game's tables as the
// writer draws it, with its colour table and page.
TEST(LayoutCrosscheck, ResultPictures) {
    namespace pics = tools::result_packs_layout;
    // These are checked at compile time, so a changed count or picture index stops the build. The
    // loops below rely on the equal counts, as they index the writer's and the game's arrays with
    // one bound.
    static_assert(pics::kResultPictureCount == kResultPictureCount);
    static_assert(pics::kMapPicture == kPicMap && pics::kShipPictures == kPicShips);
    static_assert(pics::kEndPictureCount == kEndPictureCount);
    // Here a cell includes its colour table, unlike the menu pictures: the right texels drawn
    // through another table would still have the wrong colours.
    auto same = [](const SpriteImage& g, const pics::Cell& w) {
        return g.u == w.u && g.v == w.v && g.width == w.w && g.height == w.h && g.clut == w.clut && g.tpage == w.page;
    };
    for (i32 i = 0; i < kResultPictureCount; ++i)
        EXPECT_TRUE(same(g_result_pictures[i], pics::kResultCells[i])) << "picture " << i;
    // The final results pictures are a separate table with its own numbering, so their failures
    // carry a different label from the ones above.
    for (i32 i = 0; i < kEndPictureCount; ++i)
        EXPECT_TRUE(same(g_end_pictures[i], pics::kEndPictureCells[i])) << "final results picture " << i;
}
