// Resource entries of short files: three files laid one after the other
// (their lengths from the input, as short as nothing), then look-ups of
// entries and models by number from the rest of the input, through
// resource_entry, model_in_file and a stage's model bank (stage_model_at).
// Whatever comes back lies wholly inside the file asked about: never the
// next file's bytes, never past the end.
#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "game/render/model.h"
#include "game/stage/stage_objects.h"
#include "host/le_bytes.h"

namespace {

constexpr i32 kFiles[3] = {61, 62, 63};

struct Laid {
    u32* data;
    u32 bytes;
};

// Stops the run when [p, p + bytes) leaves the file.
void require_inside(const void* p, u32 bytes, const Laid& f) {
    const auto* at = static_cast<const u8*>(p);
    const auto* begin = reinterpret_cast<const u8*>(f.data);
    if (at < begin || at + bytes > begin + f.bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 3) return 0;
    fuzz::Area area;
    Laid laid[3];
    std::size_t at = 3;
    for (int i = 0; i < 3; ++i) {
        const std::size_t n = std::min<std::size_t>(data[i], size - at);
        laid[i] = {area.lay(kFiles[i], data + at, n), u32(n)};
        at += n;
    }
    // Then look-ups of 5 bytes: which file and how, and a signed number.
    for (; at + 5 <= size; at += 5) {
        const Laid& f = laid[data[at] % 3];
        const i32 id = kFiles[data[at] % 3];
        const i32 n = i32(host::load_le32(data + at + 1));
        switch (data[at] / 3 % 3) {
            case 0:
                if (const u32* e = resource_entry(id, n)) require_inside(e, 4, f);
                break;
            case 1:
                if (ModelData* m = model_in_file(id, u32(n))) {
                    require_inside(m, kModelHeaderBytes, f);
                    if (model_data_relocate(m)) require_inside(m, kModelHeaderBytes + kModelObjectBytes * m->object_count, f);
                }
                break;
            default:
                if (ModelData* m = stage_model_at(f.data, n)) require_inside(m, kModelHeaderBytes, f);
                break;
        }
    }
    for (i32 id : kFiles) resource_file_set_loaded(id, nullptr, 0);
    return 0;
}
