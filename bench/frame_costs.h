// The lines VANTERROW_FRAME_COSTS writes, as the game benchmarks read them:
// "frame nanoseconds screen process wall" (host/playback.h).
#pragma once
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

struct FrameCost {
    unsigned frame = 0;
    double us = 0;           // the main thread's processor time in the frame
    std::string screen;      // what the game showed
    long long process_ns = 0;  // the process's processor time after the frame
    long long wall_ns = 0;     // the monotonic clock after the frame
};

inline std::vector<FrameCost> read_frame_costs(const std::string& text) {
    std::vector<FrameCost> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        FrameCost c;
        long long ns = 0;
        if (words >> c.frame >> ns >> c.screen >> c.process_ns >> c.wall_ns) {
            c.us = double(ns) / 1000.0;
            out.push_back(std::move(c));
        }
    }
    return out;
}

}  // namespace bench_support
