#include "Lib_VA2DA/Code/LibApi/geometry_model_file.h"

#include <array>
#include <cstdint>
#include "host/le_bytes.h"

ModelFileReader g_model_file_reader;

namespace {

// Input word forms of the primitives.
enum class Word : u8 {
    C,                   // colour r, g, b in bits 0-23
    T0, T1, T2, T3,      // texel u, v; T0 carries the CLUT word, T1 the page word
    N0V0, N1V1, N2V2, N3V3,  // normal index (bits 0-15), vertex index (bits 16-31)
    V0V1, V1V2, V2V3,    // two vertex indexes (bits 0-15, 16-31)
    V2, V3,              // one vertex index (bits 0-15)
    VP,                  // vertex index 0 (bits 0-15), page word (bits 16-31)
    S,                   // width (bits 0-15), height (bits 16-31)
};

constexpr u8 kSizeFromWord = 0xFF;

struct Shape {
    std::array<u32, 8> headers;   // the header words that select it (0 ends the list)
    std::array<Word, 12> words;
    u8 word_count;
    u8 color_fan;                 // a single colour goes to this many vertices; 0 = one colour word each
    bool store_indexes;
    u8 sprite_size;               // 0: not a sprite; kSizeFromWord: from the S word
};

using W = Word;
// clang-format off
const Shape kShapes[] = {
    // lit flat triangle (normal 0 only)
    {{0x20000304, 0x20020304, 0x22000304, 0x22020304}, {W::C, W::N0V0, W::V1V2}, 3, 3, true, 0},
    // lit triangle, colour per vertex
    {{0x20040506, 0x20060506, 0x22040506, 0x22060506}, {W::C, W::C, W::C, W::N0V0, W::V1V2}, 5, 0, true, 0},
    // unlit flat triangle
    {{0x21010304, 0x21030304, 0x23010304, 0x23030304}, {W::C, W::V0V1, W::V2}, 3, 3, true, 0},
    // lit textured triangle. QUIRK: its indexes are not stored.
    {{0x24000507, 0x24020507, 0x26000507, 0x26020507}, {W::T0, W::T1, W::T2, W::N0V0, W::V1V2}, 5, 0, false, 0},
    // unlit textured triangle
    {{0x25010607, 0x25030607, 0x27010607, 0x27030607}, {W::T0, W::T1, W::T2, W::C, W::V0V1, W::V2}, 6, 3, true, 0},
    // lit flat quad
    {{0x28000405, 0x28020405, 0x2A000405, 0x2A020405}, {W::C, W::N0V0, W::V1V2, W::V3}, 4, 4, true, 0},
    // lit quad, colour per vertex
    {{0x28040708, 0x28060708, 0x30040708, 0x30060708},
     {W::C, W::C, W::C, W::C, W::N0V0, W::V1V2, W::V3}, 7, 0, true, 0},
    // unlit flat quad
    {{0x29010305, 0x29030305, 0x2B010305, 0x2B030305}, {W::C, W::V0V1, W::V2V3}, 3, 4, true, 0},
    // lit textured quad
    {{0x2C000709, 0x2C020709, 0x2E000709, 0x2E020709},
     {W::T0, W::T1, W::T2, W::T3, W::N0V0, W::V1V2, W::V3}, 7, 0, true, 0},
    // unlit textured quad. QUIRK: its one colour goes to three vertices only.
    {{0x2D010305, 0x2D030305, 0x2F010305, 0x2F030305},
     {W::T0, W::T1, W::T2, W::T3, W::C, W::V0V1, W::V2V3}, 7, 3, true, 0},
    // lit gouraud triangle. QUIRK: the one-colour headers (input length 4)
    // are read as three colours too, so they take six input words.
    {{0x30000406, 0x30020406, 0x30040606, 0x30060606, 0x32000406, 0x32020406, 0x32040606, 0x32060606},
     {W::C, W::C, W::C, W::N0V0, W::N1V1, W::N2V2}, 6, 0, true, 0},
    // unlit gouraud triangle
    {{0x31010506, 0x31030506, 0x33010506, 0x33030506}, {W::C, W::C, W::C, W::V0V1, W::V2}, 5, 0, true, 0},
    // lit textured gouraud triangle
    {{0x34000609, 0x34020609, 0x36000609, 0x36020609},
     {W::T0, W::T1, W::T2, W::N0V0, W::N1V1, W::N2V2}, 6, 0, true, 0},
    // unlit textured gouraud triangle
    {{0x35010809, 0x35030809, 0x37010809, 0x37030809},
     {W::T0, W::T1, W::T2, W::C, W::C, W::C, W::V0V1, W::V2}, 8, 0, true, 0},
    // lit gouraud quad, one colour
    {{0x38000508, 0x38020508, 0x40000508, 0x40020508}, {W::C, W::N0V0, W::N1V1, W::N2V2, W::N3V3}, 5, 4, true, 0},
    // lit gouraud quad
    {{0x38040808, 0x38060808, 0x40040808, 0x40060808},
     {W::C, W::C, W::C, W::C, W::N0V0, W::N1V1, W::N2V2, W::N3V3}, 8, 0, true, 0},
    // unlit gouraud quad
    {{0x39010608, 0x39030608, 0x3B010608, 0x3B030608}, {W::C, W::C, W::C, W::C, W::V0V1, W::V2V3}, 6, 0, true, 0},
    // lit textured gouraud quad
    {{0x3C00080C, 0x3C02080C, 0x3E00080C, 0x3E02080C},
     {W::T0, W::T1, W::T2, W::T3, W::N0V0, W::N1V1, W::N2V2, W::N3V3}, 8, 0, true, 0},
    // unlit textured gouraud quad
    {{0x3D010A0C, 0x3D030A0C, 0x3F010A0C, 0x3F030A0C},
     {W::T0, W::T1, W::T2, W::T3, W::C, W::C, W::C, W::C, W::V0V1, W::V2V3}, 10, 0, true, 0},
    // flat line
    {{0x40010203, 0x42010203}, {W::C, W::V0V1}, 2, 2, true, 0},
    // gouraud line
    {{0x50010304, 0x52010304}, {W::C, W::C, W::V0V1}, 3, 0, true, 0},
    // sprites: free size, 1 x 1, 8 x 8, 16 x 16
    {{0x64010305, 0x66010305}, {W::VP, W::T0, W::S}, 3, 0, true, kSizeFromWord},
    {{0x6C010204, 0x6E010204}, {W::VP, W::T0}, 2, 0, true, 1},
    {{0x74010204, 0x76010204}, {W::VP, W::T0}, 2, 0, true, 8},
    {{0x7C010204, 0x7E010204}, {W::VP, W::T0}, 2, 0, true, 16},
};
// clang-format on

const Shape* find_shape(u32 header) {
    for (const Shape& s : kShapes)
        for (u32 h : s.headers) {
            if (h == 0) break;
            if (h == header) return &s;
        }
    return nullptr;
}

// Copies x, y, z of table entry `index`. An index beyond the table's count
// leaves the vector as it was (the table ends there).
void fetch(ShortVector& out, const u8* table, u32 count, u32 index) {
    if (table == nullptr || index >= count) return;
    const u8* e = table + std::size_t{index} * 8;
    out.x = static_cast<i16>(e[0] | e[1] << 8);
    out.y = static_cast<i16>(e[2] | e[3] << 8);
    out.z = static_cast<i16>(e[4] | e[5] << 8);
}

class Unpacker {
public:
    Unpacker(ModelFilePrimitive& rec, const Shape& shape) : rec_(rec), shape_(shape) {}

    void word(Word form, u32 w) {
        const u16 lo = static_cast<u16>(w), hi = static_cast<u16>(w >> 16);
        switch (form) {
        case Word::C: color(w); break;
        case Word::T0: texel(0, w); rec_.clut = hi; break;
        case Word::T1: texel(1, w); rec_.tpage = hi; break;
        case Word::T2: texel(2, w); break;
        case Word::T3: texel(3, w); break;
        case Word::N0V0: normal_vertex(0, lo, hi); break;
        case Word::N1V1: normal_vertex(1, lo, hi); break;
        case Word::N2V2: normal_vertex(2, lo, hi); break;
        case Word::N3V3: normal_vertex(3, lo, hi); break;
        case Word::V0V1: vertex(0, lo); vertex(1, hi); break;
        case Word::V1V2: vertex(1, lo); vertex(2, hi); break;
        case Word::V2V3: vertex(2, lo); vertex(3, hi); break;
        case Word::V2: vertex(2, lo); break;
        case Word::V3: vertex(3, lo); break;
        case Word::VP: vertex(0, lo); rec_.tpage = hi; break;
        case Word::S: width_ = static_cast<i16>(lo); height_ = static_cast<i16>(hi); break;
        }
    }

    // A sprite's other three corners and texel coordinates from corner 0.
    void finish_sprite() {
        if (shape_.sprite_size == 0) return;
        if (shape_.sprite_size != kSizeFromWord) width_ = height_ = shape_.sprite_size;
        const ShortVector v = rec_.vertex[0];
        auto at = [&](ShortVector& out, i32 dx, i32 dy) {
            out.x = static_cast<i16>(v.x + dx);
            out.y = static_cast<i16>(v.y + dy);
            out.z = v.z;
        };
        at(rec_.vertex[1], width_, 0);
        at(rec_.vertex[2], 0, height_);
        at(rec_.vertex[3], width_, height_);
        const u8 u = rec_.uv[0][0], vv = rec_.uv[0][1];
        const u8 du = static_cast<u8>(width_), dv = static_cast<u8>(height_);
        rec_.uv[1][0] = static_cast<u8>(u + du);
        rec_.uv[1][1] = vv;
        rec_.uv[2][0] = u;
        rec_.uv[2][1] = static_cast<u8>(vv + dv);
        rec_.uv[3][0] = static_cast<u8>(u + du);
        rec_.uv[3][1] = static_cast<u8>(vv + dv);
    }

private:
    void color(u32 w) {
        const ColorVector c{static_cast<u8>(w), static_cast<u8>(w >> 8), static_cast<u8>(w >> 16), 0};
        auto set = [&](int k) {
            rec_.color[k].r = c.r;
            rec_.color[k].g = c.g;
            rec_.color[k].b = c.b;
        };
        if (shape_.color_fan != 0) {
            for (int k = 0; k < shape_.color_fan; ++k) set(k);
        } else if (colors_ < 4) {
            set(colors_++);
        }
    }
    void texel(int k, u32 w) {
        rec_.uv[k][0] = static_cast<u8>(w);
        rec_.uv[k][1] = static_cast<u8>(w >> 8);
    }
    void vertex(int k, u16 index) {
        const ModelFileReader& r = g_model_file_reader;
        fetch(rec_.vertex[k], r.vertex_table, r.vertex_count, index);
        // Sprites store only their vertex index 0, which VP supplies.
        if (shape_.store_indexes) rec_.vertex_index[k] = index;
    }
    void normal_vertex(int k, u16 normal_index, u16 vertex_index) {
        const ModelFileReader& r = g_model_file_reader;
        fetch(rec_.normal[k], r.normal_table, r.normal_count, normal_index);
        if (shape_.store_indexes) rec_.normal_index[k] = normal_index;
        vertex(k, vertex_index);
    }

    ModelFilePrimitive& rec_;
    const Shape& shape_;
    int colors_ = 0;
    i16 width_ = 0, height_ = 0;
};

// A table position of the object entry at `entry`: a byte offset from the
// entry (rounded down to a word) or, with non-zero flags, an address. Worked
// out as an address, so that a position past the file is refused rather than
// formed.
uintptr_t resolve(const u8* entry, u32 flags, u32 position) {
    if (flags != 0) return uintptr_t{position};
    return reinterpret_cast<uintptr_t>(entry) + (position & ~3u);
}

// Whether `bytes` bytes at address `at` lie within [file, end).
bool inside(const u8* file, const u8* end, uintptr_t at, u64 bytes) {
    const uintptr_t lo = reinterpret_cast<uintptr_t>(file), hi = reinterpret_cast<uintptr_t>(end);
    return at >= lo && at <= hi && bytes <= hi - at;
}

}  // namespace

i32 model_object_open(const void* file, u32 size, i32 index) {
    const u8* f = static_cast<const u8*>(file);
    ModelFileReader& r = g_model_file_reader;
    r.primitive = nullptr;
    r.primitive_count = 0;
    if (f == nullptr || size < 12) return 0;
    const u32 count = host::load_le32(f + 8);
    if (index < 0 || static_cast<u32>(index) >= count) return 0;
    const u64 entry_at = 12 + u64{static_cast<u32>(index)} * 28;
    if (entry_at + 28 > size) return 0;
    const u8* entry = f + entry_at;
    const u8* end = f + size;
    const u32 flags = host::load_le32(f + 4);
    const uintptr_t vertices = resolve(entry, flags, host::load_le32(entry));
    const u32 vertex_count = host::load_le32(entry + 4);
    const uintptr_t normals = resolve(entry, flags, host::load_le32(entry + 8));
    const u32 normal_count = host::load_le32(entry + 12);
    const uintptr_t primitives = resolve(entry, flags, host::load_le32(entry + 16));
    if (!inside(f, end, vertices, u64{vertex_count} * 8) || !inside(f, end, normals, u64{normal_count} * 8) ||
        !inside(f, end, primitives, 0))
        return 0;
    r.file = f;
    r.end = end;
    r.identifier = host::load_le32(f);
    r.flags = flags;
    r.object_index = static_cast<u32>(index);
    r.vertex_table = reinterpret_cast<const u8*>(vertices);
    r.vertex_count = vertex_count;
    r.normal_table = reinterpret_cast<const u8*>(normals);
    r.normal_count = normal_count;
    r.primitive = reinterpret_cast<const u8*>(primitives);
    r.primitive_count = host::load_le32(entry + 20);
    r.scale = host::load_le32(entry + 24);
    return static_cast<i32>(r.primitive_count);
}

ModelFilePrimitive* model_primitive_read(ModelFilePrimitive* rec) {
    ModelFileReader& r = g_model_file_reader;
    if (r.primitive == nullptr) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(r.primitive);
    if (!inside(r.file, r.end, at, 4)) return nullptr;
    const Shape* shape = find_shape(host::load_le32(r.primitive));
    if (shape == nullptr || !inside(r.file, r.end, at, 4 + u64{shape->word_count} * 4)) return nullptr;
    const u8* p = r.primitive + 4;
    Unpacker unpack(*rec, *shape);
    for (int i = 0; i < shape->word_count; ++i, p += 4) unpack.word(shape->words[i], host::load_le32(p));
    unpack.finish_sprite();
    r.primitive = p;
    return rec;
}
