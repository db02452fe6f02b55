/*
 * Reads morph entries out of loaded resource files and blends them into vertex and normal arrays.
 * entry_of checks the entry against its file, run_at checks each list against file and object, and
 * the resulting MorphTable points straight into the file's data, so it is usable only while that
 * data stays in place. The blends repeat none of these checks and need a table read successfully
 * for the same object.
 */
#include "game/enemies/kit/indexed_model.h"

#include <cstring>
#include "game/render/morph.h"
#include "game/runtime/data_files.h"

namespace {

struct Entry {
    u8* at;
    u64 bytes;  // from `at` to the end of the loaded file
};

constexpr u64 kHeadBytes = 12, kRowBytes = 16;

// The entry, when the loaded file holds its head and `rows` rows.
bool entry_of(i32 file, i32 entry, Entry* out, u32 rows = 1) {
    if (file < 0 || u32(file) >= kResourceFileCount) return false;
    const u64 loaded = resource_loaded_bytes(file);
    // Entry 0 starts at byte 4, so with one row the file must hold at least 4 + 12 + 16 = 32
    // bytes. A negative entry gives a meaningless offset here, but the next line refuses it before
    // using it.
    const u64 at = (u64(entry) + 1) * 4;
    if (entry < 0 || !g_resource_files[file].data || at + kHeadBytes + kRowBytes * rows > loaded) return false;
    out->at = reinterpret_cast<u8*>(g_resource_files[file].data.get()) + at;
    out->bytes = loaded - at;
    return true;
}

template <class T>
T field(const Entry& e, u32 offset) {
    T v;
    std::memcpy(&v, e.at + offset, sizeof v);
    return v;
}

// The run of `count` vectors at byte `offset` of the entry, inside the file
// and inside a block of `limit` vectors from `first`.
bool run_at(const Entry& e, i64 offset, u32 count, i32 first, u32 limit, MorphRun* out) {
    // An empty run passes whatever its offset and first index say, so a row may morph vertices
    // only or normals only.
    if (count == 0) {
        *out = {nullptr, 0, 0};
        return true;
    }
    if (offset < 0 || u64(offset) + 8 * u64(count) > e.bytes) return false;
    if (first < 0 || u64(first) + count > limit) return false;
    *out = {reinterpret_cast<ShortVector*>(e.at + offset), i32(count), first};
    return true;
}

}  // namespace

bool morph_table_read(i32 file, i32 entry, const ModelObject& object, MorphTable* out, u32 row) {
    Entry e;
    // The bound on row keeps row + 1 from wrapping to 0, which would drop the row from the size
    // check.
    if (row > 0xFFFF || !entry_of(file, entry, &e, row + 1)) return false;
    const u32 r = u32(kHeadBytes + kRowBytes * row);
    // Signed 64-bit arithmetic lets a far negative delta index come out as a negative offset,
    // which run_at refuses. With d = 6 and c = 2 the run starts at 4 + 4 * (6 + 4) = 44.
    const i64 vertices = 4 + 4 * (i64(field<u32>(e, 4)) + 2 * i64(field<i16>(e, r + 4)));
    const i64 normals = 4 + 4 * (i64(field<u32>(e, 8)) + 2 * i64(field<i16>(e, r + 12)));
    return run_at(e, vertices, field<u32>(e, r), field<i16>(e, r + 6), object.vertex_count, &out->vertices) &&
           run_at(e, normals, field<u32>(e, r + 8), field<i16>(e, r + 14), object.normal_count, &out->normals);
}

bool morph_shape_read(i32 file, i32 entry, const ModelObject& object, MorphTable* out) {
    Entry e;
    if (!entry_of(file, entry, &e)) return false;
    if (field<u32>(e, 12) < object.vertex_count || field<u32>(e, 20) < object.normal_count) return false;
    const i64 vertices = 4 + 4 * i64(field<u32>(e, 4));
    const i64 normals = 4 + 4 * i64(field<u32>(e, 8));
    return run_at(e, vertices, object.vertex_count, 0, object.vertex_count, &out->vertices) &&
           run_at(e, normals, object.normal_count, 0, object.normal_count, &out->normals);
}

void morph_blend_from(ShortVector* vertices, ShortVector* normals, const ModelObject& object, const MorphTable& shape,
                      const MorphTable& table, i32 w) {
    // Copying first resets the output on each call, so weights do not pile up over frames; w =
    // 2048 adds half of each delta.
    morph_buffers_copy(vertices, shape.vertices.vectors, object.vertex_count, normals, shape.normals.vectors,
                       object.normal_count);
    morph_accumulate(vertices, table.vertices.vectors, table.vertices.count, table.vertices.first, w);
    morph_accumulate(normals, table.normals.vectors, table.normals.count, table.normals.first, w);
}

void morph_blend(ShortVector* vertices, ShortVector* normals, const ModelObject& object, const MorphTable& table,
                 i32 w) {
    const MorphTable base{{object.vertices.get(), object.vertex_count, 0}, {object.normals.get(), object.normal_count, 0}};
    morph_blend_from(vertices, normals, object, base, table, w);
}

bool morph_pairs_alloc(Ptr32<ShortVector> (&vertices)[2], Ptr32<ShortVector> (&normals)[2], const ModelObject& object) {
    for (u32 b = 0; b < 2; ++b) {
        ShortVector *v = nullptr, *n = nullptr;
        const bool ok = morph_buffers_alloc(&v, object.vertex_count, &n, object.normal_count) == 0 && v;
        vertices[b] = ok ? v : nullptr;
        normals[b] = ok ? n : nullptr;
        if (!ok) {
            morph_pairs_free(vertices, normals);
            return false;
        }
    }
    return true;
}

void morph_pairs_free(Ptr32<ShortVector> (&vertices)[2], Ptr32<ShortVector> (&normals)[2]) {
    for (u32 b = 0; b < 2; ++b) {
        ShortVector* v = vertices[b].get();
        ShortVector* n = normals[b].get();
        // The vertex pointer decides for both blocks, and clearing the handles afterwards makes a
        // second call do nothing.
        if (v) morph_buffers_free(&v, &n);
        vertices[b] = nullptr;
        normals[b] = nullptr;
    }
}
