// The short stage of the sample data folder: the opening stage's program
// file with its stage content (a straight camera path, a row of posts on
// both sides of it, no waves) and its two model banks (both the same: one
// header word, then the posts' models).
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace sample_stage {

// Resource files of the opening stage (their rows in the file table).
inline constexpr u32 kProgramFile = 37;   // prg/prg1.bin
inline constexpr u32 kBankFile0 = 65;     // r1/scr1.bin
inline constexpr u32 kBankFile1 = 66;     // r1/scr1S.bin
inline constexpr u16 kStage = 1;
inline constexpr i32 kLastFrame = 600;
inline constexpr i32 kStep = 48;          // geometry units a frame along y

}  // namespace sample_stage

std::vector<u8> sample_stage_content();
std::vector<u8> sample_stage_bank();

}  // namespace tools
