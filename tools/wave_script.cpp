/*
 * Appends little-endian commands to one byte buffer, each a four-byte header followed by its
 * operands. The methods return the script itself, so calls chain, and commands keep the order of
 * the calls. Nothing is added implicitly: the caller closes groups and tier blocks and finishes
 * with end().
 */
#include "tools/wave_script.h"

#include "host/le_bytes.h"

namespace tools {

using namespace wave_layout;

// The word count includes this header, so it must match the operands appended next.
void WaveScript::header(u8 opcode, u8 byte1, u8 flags, u8 words) {
    bytes_.push_back(opcode);
    bytes_.push_back(byte1);
    bytes_.push_back(flags);
    bytes_.push_back(words);
}

WaveScript& WaveScript::spawn(i16 time, u16 type, u32 parameter, WavePosition at, u8 heap_kind) {
    header(kSpawn, heap_kind, 0, kSpawnWords);
    host::append_le16(bytes_, u16(time));
    host::append_le16(bytes_, type);
    host::append_le32(bytes_, parameter);
    for (i32 v : {at.x, at.y, at.z}) host::append_le32(bytes_, u32(v));
    return *this;
}

WaveScript& WaveScript::spawn_at_origin(i16 time, u16 type, u32 parameter, u8 heap_kind) {
    // The flag and the shorter length go together: 3 words are 12 bytes, ending after the
    // parameter.
    header(kSpawn, heap_kind, kNoPosition, kSpawnWordsShort);
    host::append_le16(bytes_, u16(time));
    host::append_le16(bytes_, type);
    host::append_le32(bytes_, parameter);
    return *this;
}

WaveScript& WaveScript::spawn_rank(i16 time, u16 type, u16 threshold, u32 parameter, WavePosition at, u8 heap_kind) {
    header(kSpawnRank, heap_kind, 0, kSpawnRankWords);
    host::append_le16(bytes_, u16(time));
    host::append_le16(bytes_, type);
    host::append_le16(bytes_, threshold);
    // Fills the half word after the threshold, so that the parameter starts at byte 12.
    host::append_le16(bytes_, 0);
    host::append_le32(bytes_, parameter);
    for (i32 v : {at.x, at.y, at.z}) host::append_le32(bytes_, u32(v));
    return *this;
}

WaveScript& WaveScript::group_open() {
    header(kGroupOpen, 0, 0, kGroupOpenWords);
    return *this;
}

WaveScript& WaveScript::group_end(i16 time_limit, u32 follow_up) {
    header(kGroupEnd, 0, 0, kGroupEndWords);
    host::append_le16(bytes_, u16(time_limit));
    // Padding that puts the follow-up address at byte 8.
    host::append_le16(bytes_, 0);
    host::append_le32(bytes_, follow_up);
    return *this;
}

WaveScript& WaveScript::tier_block(u8 mask) {
    header(kTierBlock, mask, 0, kTierBlockWords);
    return *this;
}

WaveScript& WaveScript::wait(i16 time) {
    header(kWait, 0, 0, kWaitWords);
    host::append_le16(bytes_, u16(time));
    host::append_le16(bytes_, 0);
    return *this;
}

WaveScript& WaveScript::end() {
    header(kEnd, 0, 0, kEndWords);
    return *this;
}

WaveScript& WaveScript::raw(u8 opcode, u8 byte1, u8 flags, const std::vector<u32>& words) {
    // One is added for the header; the length is a byte, so at most 254 operand words fit.
    header(opcode, byte1, flags, u8(words.size() + 1));
    for (u32 w : words) host::append_le32(bytes_, w);
    return *this;
}

}  // namespace tools
