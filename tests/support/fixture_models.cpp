/*
 * Places the bytes first, because adoption works on the placed model and its size.
 */
#include "tests/support/fixture_models.h"

#include "tools/model_writer.h"

namespace test_support {

ModelData* adopted_model(const std::vector<u8>& bytes) {
    auto* model = tools::place_model<ModelData>(bytes);
    model_data_adopt(model, u32(bytes.size()), -1);
    return model;
}

}  // namespace test_support
