// A recording fake of the launch flight (its real body is not built yet):
// the launch tests give it the body to run inside the launch task.
#pragma once
#include <functional>
#include "game/scene/launch.h"
#include "game/scene/launch_flight.h"

namespace scene_test {

extern std::function<void(LaunchContext*)> g_flight_body;
extern LaunchContext* g_flight_context;  // the context of the last call

}  // namespace scene_test
