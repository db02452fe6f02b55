/*
 * Replaces the launch flight with one that stores its context first, so the test's body can
 * already read it.
 */
#include "tests/game/scene/launch_flight_fake.h"

namespace scene_test {

std::function<void(LaunchContext*)> g_flight_body;
LaunchContext* g_flight_context = nullptr;

}  // namespace scene_test

void launch_cutscene_flight(LaunchContext* context) {
    scene_test::g_flight_context = context;
    if (scene_test::g_flight_body) scene_test::g_flight_body(context);
}
