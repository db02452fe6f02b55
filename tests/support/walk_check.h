// Every test fails when an ordering-table walk during it met a cycle (a
// walk stopped at its step limit) or a null link: a frame's chain must end
// at its end mark. test_main installs the check for every test binary, so
// every frame runner, golden frame and stage run is covered.
//
// A test of the walk's own guards provokes them on purpose: it calls
// walk_faults_expected() after doing so, and the faults met until then
// are not held against it.
#pragma once
#include <gtest/gtest.h>

namespace test_support {

// The check as a listener of its own (install_walk_check appends one).
testing::TestEventListener* new_walk_check();
void install_walk_check();
void walk_faults_expected();

}  // namespace test_support
