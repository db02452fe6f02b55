// Fixture models for tests of what builds and draws them: the writer's
// bytes in low-arena memory, taken as the game takes a model that its owner
// keeps in memory of its own (model_data_adopt: checked and relocated once,
// here). A refused model is returned all the same; nothing builds from it.
// Free with host::arena_free.
#pragma once
#include <vector>

#include "game/render/model.h"

namespace test_support {

ModelData* adopted_model(const std::vector<u8>& bytes);

}  // namespace test_support
