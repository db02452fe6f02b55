// Model files as the game meets them: the input is a loaded resource file,
// its header bytes kept as stored (a "relocated" byte of 1 included); entry
// n of it (n from the input's first byte) is taken as a model, checked,
// relocated and built object by object, then the same bytes are loaded
// again and built again. Nothing may be read past the file's end, and a
// stored byte must never stand in for the check.
#include "fuzz/fuzz_support.h"
#include "game/render/model.h"

namespace {

constexpr i32 kFile = 61;  // r1/e12hmR1.bin, a kind's model file
constexpr u32 kMostObjects = 64;

void build_every_object(ModelData* model) {
    if (!model_data_relocate(model)) return;
    const u32 objects = model->object_count < kMostObjects ? model->object_count : kMostObjects;
    for (u32 i = 0; i < objects + 1; ++i) {  // one past the last: refused
        ModelInstance instance{};
        if (model_instance_build(&instance, model, i)) model_instance_free(&instance);
        ModelInstance indexed{};
        if (model_instance_build_indexed(&indexed, model, i)) model_instance_free(&indexed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    if (size < 1) return 0;
    const u32 word = data[0] % 8;
    for (int load = 0; load < 2; ++load) {
        fuzz::Area area;
        area.lay(kFile, data + 1, size - 1);
        build_every_object(model_in_file(kFile, word));
    }
    resource_file_set_loaded(kFile, nullptr, 0);
    return 0;
}
