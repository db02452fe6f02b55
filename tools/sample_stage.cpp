#include "tools/sample_stage.h"

#include "tools/model_writer.h"
#include "tools/stage_content_writer.h"

namespace tools {

using namespace sample_stage;

namespace {

SplineKeyDesc key(u16 frame, i32 x, i32 y, i32 z, i32 pitch = 0) {
    SplineKeyDesc k;
    k.channels[0] = x;
    k.channels[1] = y;
    k.channels[2] = z;
    k.channels[3] = pitch;
    k.linear = true;
    k.frame = frame;
    return k;
}

// An upright flat panel of half-width w and height h facing the path (an
// unlit flat quad), in the colour. The world's z points up.
ModelObjectDesc panel(i16 w, i16 h, u32 colour) {
    ModelObjectDesc o;
    o.vertices = {{i16(-w), 0, 0, 0}, {w, 0, 0, 0}, {i16(-w), 0, h, 0}, {w, 0, h, 0}};
    ModelPrimitiveDesc p;
    p.kind = 20;
    p.v[0] = 1;  // wound to face the path's camera (back faces are culled)
    p.v[1] = 0;
    p.v[2] = 3;
    p.v[3] = 2;
    p.colour[0] = colour;
    o.primitives = {p};
    return o;
}

constexpr u32 kColours[2] = {0x3060E0, 0xE0A030};
constexpr i32 kPostSpacing = 1600, kPostSide = 700, kPosts = 16, kPostHeight = 600, kEyeHeight = 300;

}  // namespace

std::vector<u8> sample_stage_content() {
    StageContentDesc desc;
    desc.stage = kStage;
    // The path runs level at kEyeHeight above the ground the posts stand on.
    desc.path = StageTrackDesc{{key(0, 0, 0, kEyeHeight), key(u16(kLastFrame), 0, kLastFrame * kStep, kEyeHeight)}, -1};
    desc.eye = StageTrackDesc{{key(0, 0, 0, 0, -576)}, kLastFrame};
    desc.third = StageTrackDesc{{key(0, 0, 0, 0)}, kLastFrame};
    // Posts on both sides, each shown from a little before it comes near
    // until it is passed; records in turn so that none overlap.
    std::vector<StageEventDesc> events;
    const i32 model_words[2] = {0, i32(write_model({panel(120, kPostHeight, kColours[0])}).size() / 4)};
    for (i32 i = 0; i < kPosts; ++i) {
        const i32 y = 2000 + i * kPostSpacing;
        const i32 start = (y - 6000) / kStep, end = (y + 2000) / kStep;
        for (i32 side = 0; side < 2; ++side) {
            StageEventDesc e;
            e.start = i16(start < 0 ? 0 : start);
            e.end = i16(end);
            e.x = side ? kPostSide : -kPostSide;
            e.y = y;
            e.z = 0;
            e.record = i16(2 * i + side);
            e.model_words = model_words[(i + side) & 1];
            events.push_back(e);
        }
    }
    desc.events[0] = events;
    desc.events[1] = events;
    return write_stage_content(desc);
}

std::vector<u8> sample_stage_bank() {
    std::vector<u8> bytes(4, 0);  // the bank's first word; entry 0 follows
    for (u32 colour : kColours) {
        const std::vector<u8> m = write_model({panel(120, kPostHeight, colour)});
        bytes.insert(bytes.end(), m.begin(), m.end());
        while (bytes.size() % 4) bytes.push_back(0);
    }
    return bytes;
}

}  // namespace tools
