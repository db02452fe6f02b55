// Files and paths.
//
// The game spells paths Windows-style ("vab\wav\00_coin_0001.wav",
// ".\MAT\MAT00\F00A.BIN"). resolve_path turns such a path into a Linux path:
// backslashes become slashes, and each component that does not exist with
// its exact spelling is matched case-insensitively against the entries of
// its folder. A component that matches nothing keeps its spelling, so new
// files are created as spelled.
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace host {

std::string resolve_path(const std::string& windows_path);

// Whole-file helpers (paths already resolved). read_file returns false when
// the file cannot be opened or read.
bool read_file(const std::string& path, std::vector<u8>& out);
// Writes to a temporary file beside the target and renames it over the
// target, so a failed write leaves the old file intact.
bool write_file_atomic(const std::string& path, const void* data, std::size_t size);

}  // namespace host
