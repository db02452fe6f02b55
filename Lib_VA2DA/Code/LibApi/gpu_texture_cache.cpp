#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"

#include <tmmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/d3d.h"
#include "platform/display/device_textures.h"
#include "platform/display/display_device.h"

using host::Surface;
using host::SurfaceDesc;

const u16 g_alpha_masked[4] = {0x8000, 0xF000, 0x1000, 0x4000};
const u16 g_alpha_plain[4] = {0xF000, 0x1000, 0xF000, 0x1000};

namespace {

// An entry with the storage of its CLUT copy.
struct OwnedEntry {
    TextureCacheEntry e{};
    std::vector<u16> clut;
    // A CLUT entry's next one with the same key but its colours (see
    // ClutKey), in list order; null at the last.
    OwnedEntry* next_same = nullptr;
};
using EntryList = std::vector<std::unique_ptr<OwnedEntry>>;

// A CLUT entry's key but its colours: page, CLUT word, region and semi. A
// page's list holds entries of many CLUTs (and a CLUT's palettes one after
// the other), so a lookup goes straight to the first entry of its key and
// follows that key's entries in list order: the first whose colours match
// is the one a scan of the list from the front would find.
struct ClutKey {
    u32 page;
    u16 clut;
    i32 x, y, w, h;
    u32 semi;
    bool operator==(const ClutKey&) const = default;
};
struct ClutKeyHash {
    std::size_t operator()(const ClutKey& k) const {
        const u64 a = u64(k.page) << 32 | u64(k.clut) << 16 | (k.semi & 0xFFFF);
        const u64 b = u64(u32(k.x)) << 48 ^ u64(u32(k.y)) << 32 ^ u64(u32(k.w)) << 16 ^ u64(u32(k.h));
        return std::size_t((a * 0x9E3779B97F4A7C15ull ^ b) * 0xC2B2AE3D27D4EB4Full >> 16);
    }
};

// The surface of a released entry, kept for the next entry of its size and
// format slot (see kSpareSurfaces).
struct Spare {
    Surface* surface;
    i32 width, height, slot;
};

struct TextureCache {
    EntryList lists[kVramCellCount];
    std::vector<Spare> spares;
    std::unordered_map<ClutKey, OwnedEntry*, ClutKeyHash> clut_heads;  // the first CLUT entry of each key
};
TextureCache g_texture_cache;

// Surfaces of released entries kept for new entries: a palette fade makes a
// new entry of the same page every few walks while older ones age out, and
// a kept surface spares each new one the clearing and first touch of a new
// one's 128 KiB. Only surfaces nobody else holds (not bound to the device)
// are kept.
constexpr std::size_t kSpareSurfaces = 8;

// ---- Texel conversions -----------------------------------------------------

// Top four bits of each console channel: red to bits 8-11, green 4-7, blue 0-3.
u16 colour444(u16 c) { return u16((c & 0x1E) << 7 | (c & 0x3C0) >> 2 | (c & 0x7800) >> 11); }
// Console blue-green-red to the device's red-green-blue 5-5-5.
u16 colour555(u16 c) { return u16((c & 0x1F) << 10 | (c & 0x3E0) | (c & 0x7C00) >> 10); }

// One CLUT colour as a palette texel of slot 5 or 6 under mode m.
u16 clut_texel(u16 c, i32 slot, i32 m) {
    if (c & 0x8000) {
        if (slot == kSlot4444) {
            u16 t = u16(g_alpha_masked[m] | colour444(c));
            if ((c & 0xFFF) != 0 && (t & 0xFFF) == 0) ++t;
            return t;
        }
        const u16 t = u16(0x8000 | colour555(c));
        return t == 0x8000 ? u16(0x8001) : t;  // black with the mask bit stays visible
    }
    if (c == 0) return 0;  // transparent
    if (slot == kSlot4444) {
        u16 t;
        if (m == 2) {
            // Subtractive mode: the colour is inverted, the drawers add it
            // between two inversions of the destination.
            t = u16(g_alpha_plain[2] | (0xF00 - ((c & 0x1E) << 7)) | (0xF0 - ((c & 0x3C0) >> 2)) |
                    (0xF - ((c & 0x7800) >> 11)));
        } else {
            t = u16(g_alpha_plain[m] | colour444(c));
        }
        if (t == g_alpha_plain[m]) ++t;  // a visible colour, not the bare alpha
        return t;
    }
    return u16(0x8000 | colour555(c));
}

// One direct-colour pixel as a 16-bit texel (slots other than 4 and 7).
// Written as arithmetic rather than branches: page contents vary texel by
// texel, and this runs for every texel of a miss.
u16 direct_texel16(u16 c, u32 semi, i32 m) {
    const u32 visible = 0u - u32(c != 0);  // all ones unless c is 0 (transparent)
    if (!semi) return u16((0x8000u | colour555(c)) & visible);  // 0x8000 itself stays 0x8000
    const u32 masked = u32(c) >> 15;
    const u32 c444 = colour444(c);
    const u32 alpha = (g_alpha_masked[m] & (0u - masked)) | (g_alpha_plain[m] & (masked - 1));
    // masked: a result without colour bits gets 1 added; plain: a result equal
    // to the bare alpha or to alpha | 0x100 becomes alpha | 0x111
    const u32 nudge_masked = masked & u32(c444 == 0);
    const u32 nudge_plain = (masked ^ 1) & u32(c444 == 0 || c444 == 0x100);
    return u16((((alpha | c444) + nudge_masked) | (nudge_plain * 0x111)) & visible);
}

u32 direct_texel32(u16 c) {
    return 0xFF000000u | u32((c & 0x1F) << 3) << 16 | u32((c & 0x3E0) >> 2) << 8 | u32((c & 0x7C00) >> 7);
}

int bytes_per_texel(i32 slot) { return slot == kSlot32Bit ? 4 : slot == kSlot24Bit ? 3 : 2; }

// ---- Entries ---------------------------------------------------------------

int clut_size(i32 colour_mode) { return colour_mode == 0 ? 16 : 256; }

// Pixels of video memory one row of the texture reads.
i32 pixels_per_row(i32 colour_mode, i32 width) {
    if (colour_mode == 0) return (width / 2 + 1) / 2;
    if (colour_mode == 1) return (width + 1) / 2;
    return width;
}

// The cells covered by w x h pixels at (x, y), wrapping like the reads.
u32 covered_cells(i32 x, i32 y, i32 w, i32 h) {
    if (w <= 0 || h <= 0) return 0;
    const i32 columns = std::min((w + (x & 63) + 63) / 64, 16);
    const i32 bands = std::min((h + (y & 255) + 255) / 256, 2);
    u32 mask = 0;
    for (i32 b = 0; b < bands; ++b) {
        for (i32 c = 0; c < columns; ++c) mask |= 1u << vram_cell_index(x + 64 * c, y + 256 * b);
    }
    return mask;
}

// n words of video-memory row y from x on, wrapping past the right edge as
// vram_read does.
void read_vram_row(i32 x, i32 y, i32 n, u16* out) {
    const u16* row = &g_vram[(u32(y) & (kVramHeight - 1)) * kVramWidth];
    for (i32 done = 0; done < n;) {
        const i32 at = i32((u32(x) + u32(done)) & (kVramWidth - 1));
        const i32 k = std::min(n - done, kVramWidth - at);
        std::memcpy(out + done, row + at, std::size_t(k) * 2);
        done += k;
    }
}

void read_clut(u16 clut, int count, u16* out) { read_vram_row(clut_origin_x(clut), clut_origin_y(clut), count, out); }

// Runs at every lookup of a CLUT page: the colours are compared as the two
// pieces of video-memory row they lie in (one, unless the CLUT runs past the
// right edge and wraps as vram_read does).
bool clut_matches(const OwnedEntry& o, u16 clut, int count) {
    const u16* row = &g_vram[(u32(clut_origin_y(clut)) & (kVramHeight - 1)) * kVramWidth];
    const i32 x = clut_origin_x(clut) & (kVramWidth - 1);
    const int first = std::min(count, kVramWidth - x);
    return std::memcmp(o.clut.data(), row + x, std::size_t(first) * 2) == 0 &&
           (first == count || std::memcmp(o.clut.data() + first, row, std::size_t(count - first) * 2) == 0);
}

ClutKey clut_key(const TextureCacheEntry& e) {
    return ClutKey{e.page, e.clut, e.x, e.y, e.key_width, e.key_height, e.semi};
}

// Takes a CLUT entry out of its key's entries, before it leaves its list.
void unlink_clut_entry(OwnedEntry& o) {
    auto& heads = g_texture_cache.clut_heads;
    const auto head = heads.find(clut_key(o.e));
    if (head == heads.end()) return;
    if (head->second == &o) {
        if (o.next_same) head->second = o.next_same;
        else heads.erase(head);
        return;
    }
    for (OwnedEntry* p = head->second; p; p = p->next_same)
        if (p->next_same == &o) {
            p->next_same = o.next_same;
            return;
        }
}

// Releases an entry; its surface is kept as a spare where it can be.
void release(std::unique_ptr<OwnedEntry>& o) {
    const TextureCacheEntry& e = o->e;
    std::vector<Spare>& spares = g_texture_cache.spares;
    if (e.surface && e.surface->ref_count() == 1 && !e.surface->is_lost() && spares.size() < kSpareSurfaces)
        spares.push_back(Spare{e.surface, e.width, e.height, e.format_slot});
    else
        com_release(e.surface);
    o.reset();
}

// A spare surface of the size and slot, as a new one comes (without colour
// key), or null.
Surface* take_spare(i32 width, i32 height, i32 slot) {
    std::vector<Spare>& spares = g_texture_cache.spares;
    for (std::size_t i = 0; i < spares.size(); ++i) {
        if (spares[i].width != width || spares[i].height != height || spares[i].slot != slot) continue;
        Surface* s = spares[i].surface;
        spares[i] = spares.back();
        spares.pop_back();
        const host::ColorKey none{0, 0};
        s->set_color_key(host::DDCKEY_SRCBLT, &none);
        return s;
    }
    return nullptr;
}

// Fills the entry's surface from video memory; a surface that cannot be
// locked keeps its contents.
template <class RowFn>
void fill_surface(TextureCacheEntry& e, RowFn convert_row) {
    SurfaceDesc desc;
    if (!host::succeeded(e.surface->lock(&desc, host::DDLOCK_WAIT))) return;
    const i32 texel_bytes = bytes_per_texel(e.format_slot);
    if (desc.pixel_format.bit_count == u32(texel_bytes * 8)) {
        const i32 width = std::min<i32>(e.width, i32(desc.width));
        const i32 rows = std::min<i32>(e.height, i32(desc.height));
        const i32 span = pixels_per_row(e.colour_mode, width);
        std::vector<u16> source(std::size_t(span) + 1);
        for (i32 row = 0; row < rows; ++row) {
            read_vram_row(e.x, e.y + row, span, source.data());
            convert_row(source.data(), width, static_cast<u8*>(desc.surface) + std::size_t(row) * desc.pitch);
        }
    }
    e.surface->unlock();
}

// Thirty-two texels of a 4-bit row a step (sixteen source bytes, low
// nibble first), then sixteen, each nibble looked up in the palette's low
// and high bytes by a byte shuffle: most of a palette fade's cost is
// decoding the pages it shows again. Returns the source bytes done (whole
// steps that lie in the row); the caller decodes the rest.
// The sixteen texels of `index` (a nibble a byte) at `at`, from the
// palette's low and high bytes.
[[gnu::target("ssse3"), gnu::always_inline]] inline void sixteen_texels_ssse3(__m128i low_bytes, __m128i high_bytes,
                                                                             __m128i index, u16* at) {
    const __m128i lo = _mm_shuffle_epi8(low_bytes, index), hi = _mm_shuffle_epi8(high_bytes, index);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi8(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), _mm_unpackhi_epi8(lo, hi));
}

[[gnu::target("ssse3")]] i32 four_bit_steps_ssse3(const u8* src, i32 bytes, i32 width, const u16* palette, u16* out) {
    alignas(16) u8 low[16], high[16];
    for (int i = 0; i < 16; ++i) {
        low[i] = u8(palette[i]);
        high[i] = u8(palette[i] >> 8);
    }
    const __m128i low_bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i high_bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(high));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    i32 i = 0;
    for (; i + 16 <= bytes && 2 * i + 32 <= width; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_and_si128(b, nibble), hi = _mm_and_si128(_mm_srli_epi16(b, 4), nibble);
        sixteen_texels_ssse3(low_bytes, high_bytes, _mm_unpacklo_epi8(lo, hi), out + 2 * i);
        sixteen_texels_ssse3(low_bytes, high_bytes, _mm_unpackhi_epi8(lo, hi), out + 2 * i + 16);
    }
    if (i + 8 <= bytes && 2 * i + 16 <= width) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i index = _mm_unpacklo_epi8(_mm_and_si128(b, nibble), _mm_and_si128(_mm_srli_epi16(b, 4), nibble));
        sixteen_texels_ssse3(low_bytes, high_bytes, index, out + 2 * i);
        i += 8;
    }
    return i;
}
const bool g_has_ssse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();

void fill_clut_texture(OwnedEntry& o) {
    TextureCacheEntry& e = o.e;
    const int count = clut_size(e.colour_mode);
    read_clut(e.clut, count, o.clut.data());
    const i32 m = page_semi_mode(e.page);
    u16 palette[256];
    for (int i = 0; i < count; ++i) palette[i] = clut_texel(o.clut[i], e.format_slot, m);
    if (e.colour_mode == 0) {
        // The two texels of each source byte, low nibble first, as one
        // 32-bit word: a page's 64 Ki texels take one look-up a pair.
        u32 pairs[256];
        for (int b = 0; b < 256; ++b) pairs[b] = u32(palette[b & 0xF]) | u32(palette[b >> 4]) << 16;
        // width / 2 bytes a row, two texels a byte, low nibble first
        fill_surface(e, [&](const u16* src, i32 width, u8* dst) {
            u16* out = reinterpret_cast<u16*>(dst);
            const i32 bytes = std::min(e.width / 2, (width + 1) / 2);
            // Sixteen texels a step where the processor can, then whole
            // source words, two at a time (eight texels), then one (four),
            // where all their texels lie in the row.
            i32 i = g_has_ssse3 ? four_bit_steps_ssse3(reinterpret_cast<const u8*>(src), bytes, width, palette, out) : 0;
            for (; i + 3 < bytes && 2 * i + 7 < width; i += 4) {
                u32 w;
                std::memcpy(&w, src + (i >> 1), sizeof w);
                const u64 four[2] = {u64(pairs[w & 0xFF]) | u64(pairs[(w >> 8) & 0xFF]) << 32,
                                     u64(pairs[(w >> 16) & 0xFF]) | u64(pairs[w >> 24]) << 32};
                std::memcpy(out + 2 * i, four, sizeof four);
            }
            for (; i + 1 < bytes && 2 * i + 3 < width; i += 2) {
                const u16 w = src[i >> 1];
                const u64 four = u64(pairs[w & 0xFF]) | u64(pairs[w >> 8]) << 32;
                std::memcpy(out + 2 * i, &four, sizeof four);
            }
            for (; i < bytes; ++i) {
                const u8 b = u8(src[i >> 1] >> ((i & 1) * 8));
                if (2 * i < width) out[2 * i] = palette[b & 0xF];
                if (2 * i + 1 < width) out[2 * i + 1] = palette[b >> 4];
            }
        });
    } else {
        fill_surface(e, [&](const u16* src, i32 width, u8* dst) {
            u16* out = reinterpret_cast<u16*>(dst);
            i32 i = 0;
            for (; i + 1 < width; i += 2) {  // a source word: two texels
                out[i] = palette[src[i >> 1] & 0xFF];
                out[i + 1] = palette[src[i >> 1] >> 8];
            }
            if (i < width) out[i] = palette[src[i >> 1] & 0xFF];
        });
    }
}

void fill_direct_texture(TextureCacheEntry& e) {
    const i32 m = page_semi_mode(e.page);
    const u32 semi = e.semi;
    switch (e.format_slot) {
        case kSlot32Bit:
            fill_surface(e, [](const u16* src, i32 width, u8* dst) {
                for (i32 i = 0; i < width; ++i) {
                    const u32 t = direct_texel32(src[i]);
                    std::memcpy(dst + 4 * i, &t, 4);
                }
            });
            break;
        case kSlot24Bit:
            // QUIRK: the three bytes go in the order red, green, blue, as the
            // original wrote them; only a 24-bit primary surface reaches this.
            fill_surface(e, [](const u16* src, i32 width, u8* dst) {
                for (i32 i = 0; i < width; ++i) {
                    const u16 c = src[i];
                    dst[3 * i] = u8((c & 0x1F) << 3);
                    dst[3 * i + 1] = u8((c & 0x3E0) >> 2);
                    dst[3 * i + 2] = u8((c & 0x7C00) >> 7);
                }
            });
            break;
        default:
            fill_surface(e, [&](const u16* src, i32 width, u8* dst) {
                u16* out = reinterpret_cast<u16*>(dst);
                for (i32 i = 0; i < width; ++i) out[i] = direct_texel16(src[i], semi, m);
            });
            break;
    }
}

// A new entry with its key and a surface, or null when the surface cannot
// be made.
std::unique_ptr<OwnedEntry> make_entry(const VramRect& region, u32 page, u32 semi, i32 slot) {
    if (region.w <= 0 || region.h <= 0) return nullptr;
    Surface* surface = take_spare(region.w, region.h, slot);
    if (!surface) surface = texture_surface_create(u32(region.w), u32(region.h), u32(slot));
    if (!surface) return nullptr;
    auto o = std::make_unique<OwnedEntry>();
    TextureCacheEntry& e = o->e;
    e.page = page;
    e.x = region.x;
    e.y = region.y;
    e.width = e.key_width = region.w;
    e.height = e.key_height = region.h;
    e.surface = surface;
    e.colour_mode = page_colour_mode(page);
    e.semi = semi;
    e.format_slot = slot;
    e.cells = covered_cells(e.x, e.y, pixels_per_row(e.colour_mode, e.width), e.height);
    return o;
}

bool same_region(const TextureCacheEntry& e, const VramRect& r) {
    return e.x == r.x && e.y == r.y && e.key_height == r.h && e.key_width == r.w;
}

}  // namespace

TextureCacheEntry* texture_cache_clut(const VramRect* region, u32 page, u16 clut, u32 semi) {
    const i32 mode = page_colour_mode(page);
    if (mode > 1) return nullptr;
    const int count = clut_size(mode);
    const ClutKey key{page, clut, region->x, region->y, region->w, region->h, semi};
    auto& heads = g_texture_cache.clut_heads;
    const auto head = heads.find(key);
    OwnedEntry* last = nullptr;  // of the key's entries
    if (head != heads.end()) {
        for (OwnedEntry* o = head->second; o; o = o->next_same) {
            last = o;
            if (!clut_matches(*o, clut, count)) continue;
            TextureCacheEntry& e = o->e;
            if (e.stale) {
                e.stale = 0;
                fill_clut_texture(*o);
            }
            return &e;
        }
    }
    std::unique_ptr<OwnedEntry> o = make_entry(*region, page, semi, semi ? kSlot4444 : kSlot1555);
    if (!o) return nullptr;
    o->e.clut = clut;
    o->clut.assign(count, 0);
    o->e.clut_copy = o->clut.data();
    fill_clut_texture(*o);
    if (last) last->next_same = o.get();
    else heads.emplace(key, o.get());
    EntryList& list = g_texture_cache.lists[vram_cell_index(region->x, region->y)];
    list.push_back(std::move(o));
    return &list.back()->e;
}

TextureCacheEntry* texture_cache_direct(const VramRect* region, u32 page, u32 semi) {
    const i32 mode = page_colour_mode(page);
    if (mode < 2) return nullptr;
    EntryList& list = g_texture_cache.lists[(page & 0xF) + ((page >> 4) & 1) * 16];
    for (auto& o : list) {
        TextureCacheEntry& e = o->e;
        if (e.page != page || e.semi != semi || !same_region(e, *region)) continue;
        if (e.stale) {
            e.stale = 0;
            fill_direct_texture(e);
        }
        return &e;
    }
    const i32 slot = mode == 2 ? kSlot1555 + (semi != 0) : i32(g_primary_format);
    std::unique_ptr<OwnedEntry> o = make_entry(*region, page, semi, slot);
    if (!o) return nullptr;
    fill_direct_texture(o->e);
    list.push_back(std::move(o));
    return &list.back()->e;
}

void texture_cache_age() {
    for (EntryList& list : g_texture_cache.lists) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->e.frames_unused > kTextureMaxIdleWalks) {
                if ((*it)->e.clut_copy) unlink_clut_entry(**it);
                release(*it);
                list.erase(it);
                break;  // the rest of this list waits for the next walk
            }
            ++(*it)->e.frames_unused;
        }
    }
}

void texture_cache_flush() {
    for (EntryList& list : g_texture_cache.lists) {
        for (auto& o : list) {
            com_release(o->e.surface);
            o.reset();
        }
        list.clear();
    }
    for (const Spare& spare : g_texture_cache.spares) com_release(spare.surface);
    g_texture_cache.spares.clear();
    g_texture_cache.clut_heads.clear();
}

void texture_cache_consume_dirty_cells() {
    u32 dirty = 0;
    for (int i = 0; i < kVramCellCount; ++i) {
        if (g_vram_dirty_cells[i]) {
            g_vram_dirty_cells[i] = 0;
            dirty |= 1u << i;
        }
    }
    if (!dirty) return;
    for (EntryList& list : g_texture_cache.lists) {
        for (auto& o : list) {
            if (o->e.cells & dirty) o->e.stale = 1;
        }
    }
}

int texture_cache_count() {
    int n = 0;
    for (const EntryList& list : g_texture_cache.lists) n += int(list.size());
    return n;
}

int texture_cache_list_size(int cell) {
    return cell >= 0 && cell < kVramCellCount ? int(g_texture_cache.lists[cell].size()) : 0;
}

TextureCacheEntry* texture_cache_list_entry(int cell, int index) {
    if (index < 0 || index >= texture_cache_list_size(cell)) return nullptr;
    return &g_texture_cache.lists[cell][index]->e;
}

// Declared with the environments; it lives here because it flushes the cache.
i32 set_texture_region_option(u32 value) {
    if (value != g_texture_region_option) {
        g_texture_region_option = value;
        texture_cache_flush();
    }
    return 0;
}
