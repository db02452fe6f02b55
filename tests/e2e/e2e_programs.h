// What the end-to-end tests run and put beside the program.
#pragma once
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "game/flow/sample_data.h"
#include "host/types.h"
#include "tests/support/run_program.h"
#include "tools/config_sgs.h"

namespace e2e {

// The release program beside this test.
inline std::string release_program() { return testing_support::build_dir() + "/vanterrow"; }

// The debug preset's program beside this build (VANTERROW_DEBUG_BIN names
// another), and whether it is built.
inline std::string debug_program() {
    const char* named = std::getenv("VANTERROW_DEBUG_BIN");
    return named && *named ? named : VT_DEBUG_PROGRAM;
}
inline bool debug_program_built() {
    struct stat st {};
    return ::stat(debug_program().c_str(), &st) == 0;
}

// A golden picture of tests/e2e/golden/.
inline std::string golden_path(const std::string& png) {
    return std::string(VT_SOURCE_DIR) + "/tests/e2e/golden/" + png;
}

// The programs a case runs: the release program, and the debug program when
// it is built.
inline std::vector<std::string> programs() {
    std::vector<std::string> out = {release_program()};
    if (debug_program_built()) out.push_back(debug_program());
    return out;
}

// Puts a copy of the program and its sample data into the folder `dir`;
// false, with the reason in *why, when it cannot.
inline bool program_folder(const std::string& dir, const std::string& program, std::string* why) {
    std::error_code ec;
    std::filesystem::copy_file(program, dir + "/vanterrow", ec);
    if (ec) {
        *why = program + ": " + ec.message();
        return false;
    }
    return sample_data_write(dir, why);
}

// The README's controller file: player 1 on the first pad (a headless run
// has none), its buttons on pad buttons 0 to 7, player 2 with no key bound.
inline std::vector<u8> readme_pad_config() {
    tools::ConfigSgs c;
    c.selectors[0] = 1;
    for (i32& b : c.bindings[0]) b = -1;
    const i32 pad_buttons[][2] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 4}, {7, 5}, {9, 6}, {8, 7}};
    for (auto [entry, button] : pad_buttons) c.bindings[0][entry] = button;
    return c.bytes();
}

}  // namespace e2e
