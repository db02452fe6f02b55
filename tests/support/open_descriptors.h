// The descriptors the process has open (tests that something lets go of
// its files).
#pragma once
#include <cstddef>
#include <filesystem>

namespace testing_support {

inline std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace testing_support
