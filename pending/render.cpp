/*
 * Lets a model's record stream be walked while its relight and fog handlers draw nothing. Each
 * handler passes its own name, the group word and the record pointer to skip_group, which notes
 * the name and works out where the group's records end. The caller gets that address back, so it
 * can go on to the next group as if this one had been handled. The draw context is ignored, and
 * neither the group nor the records are written. A separate weak routine at the end gives zero
 * angles for a matrix.
 */
#include "pending/pending.h"

#include "game/render/fog_handlers.h"
#include "game/render/projection.h"
#include "game/render/relight_handlers.h"

namespace {

// The neutral result of a per-kind handler: the records after its group.
u32* skip_group(const char* name, u32* group, u32* records) {
    // The handler's own name is passed in, so each kind shows up separately in the debug log,
    // once, however many groups of that kind a model has.
    pending_note(name);
    // Bits 8 to 15 of the first record give the record size in 32-bit words, and the low 16 bits
    // of the group word give the record count. With records[0] = 0x00000900 and group[0] =
    // 0x00020005 the size is 9 and the count 5, so the result is records + 45 words, or 180 bytes
    // on. The first record's size is applied to the whole group. A count of 0 returns records
    // unchanged, but records[0] is still read and must be readable.
    return records + ((records[0] >> 8) & 0xFF) * (group[0] & 0xFFFF);
}

}  // namespace

// The sixteen relight kinds, 0 to 15, differ only in the name they log. Each has its own weak
// symbol, so one kind can be replaced by a real handler or a test's fake while the others go on
// skipping their groups.
VT_PENDING u32* model_relight_kind0(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind0", g, r); }
VT_PENDING u32* model_relight_kind1(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind1", g, r); }
VT_PENDING u32* model_relight_kind2(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind2", g, r); }
VT_PENDING u32* model_relight_kind3(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind3", g, r); }
VT_PENDING u32* model_relight_kind4(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind4", g, r); }
VT_PENDING u32* model_relight_kind5(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind5", g, r); }
VT_PENDING u32* model_relight_kind6(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind6", g, r); }
VT_PENDING u32* model_relight_kind7(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind7", g, r); }
VT_PENDING u32* model_relight_kind8(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind8", g, r); }
VT_PENDING u32* model_relight_kind9(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind9", g, r); }
VT_PENDING u32* model_relight_kind10(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind10", g, r); }
VT_PENDING u32* model_relight_kind11(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind11", g, r); }
VT_PENDING u32* model_relight_kind12(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind12", g, r); }
VT_PENDING u32* model_relight_kind13(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind13", g, r); }
VT_PENDING u32* model_relight_kind14(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind14", g, r); }
VT_PENDING u32* model_relight_kind15(DrawContext*, u32* g, u32* r) { return skip_group("model_relight_kind15", g, r); }
// The fog kinds run from 0 to 27, twelve more than relighting has, and use the same size and count
// fields. Returning the group pointer or null here instead of the advanced record pointer would
// break the caller's walk through the records.
VT_PENDING u32* model_fog_kind0(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind0", g, r); }
VT_PENDING u32* model_fog_kind1(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind1", g, r); }
VT_PENDING u32* model_fog_kind2(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind2", g, r); }
VT_PENDING u32* model_fog_kind3(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind3", g, r); }
VT_PENDING u32* model_fog_kind4(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind4", g, r); }
VT_PENDING u32* model_fog_kind5(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind5", g, r); }
VT_PENDING u32* model_fog_kind6(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind6", g, r); }
VT_PENDING u32* model_fog_kind7(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind7", g, r); }
VT_PENDING u32* model_fog_kind8(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind8", g, r); }
VT_PENDING u32* model_fog_kind9(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind9", g, r); }
VT_PENDING u32* model_fog_kind10(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind10", g, r); }
VT_PENDING u32* model_fog_kind11(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind11", g, r); }
VT_PENDING u32* model_fog_kind12(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind12", g, r); }
VT_PENDING u32* model_fog_kind13(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind13", g, r); }
VT_PENDING u32* model_fog_kind14(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind14", g, r); }
VT_PENDING u32* model_fog_kind15(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind15", g, r); }
VT_PENDING u32* model_fog_kind16(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind16", g, r); }
VT_PENDING u32* model_fog_kind17(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind17", g, r); }
VT_PENDING u32* model_fog_kind18(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind18", g, r); }
VT_PENDING u32* model_fog_kind19(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind19", g, r); }
VT_PENDING u32* model_fog_kind20(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind20", g, r); }
VT_PENDING u32* model_fog_kind21(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind21", g, r); }
VT_PENDING u32* model_fog_kind22(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind22", g, r); }
VT_PENDING u32* model_fog_kind23(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind23", g, r); }
VT_PENDING u32* model_fog_kind24(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind24", g, r); }
VT_PENDING u32* model_fog_kind25(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind25", g, r); }
VT_PENDING u32* model_fog_kind26(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind26", g, r); }
VT_PENDING u32* model_fog_kind27(DrawContext*, u32* g, u32* r) { return skip_group("model_fog_kind27", g, r); }

// The matrix is not read. Both elements of out are written, so a caller passing an uninitialised
// array still gets defined angles, 0 and 0.
VT_PENDING void vector_to_angles_playfield(const Matrix*, i16 out[2]) {
    pending_note("vector_to_angles_playfield");
    out[0] = 0;
    out[1] = 0;
}
