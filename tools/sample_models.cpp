#include "tools/sample_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cassert>
#include "host/le_bytes.h"

namespace tools {

using namespace sample_models_layout;
using Vec = MeshBuilder::Vec;

namespace {

// The kept-block tag ("2000") and the end tag ("0000").
constexpr u32 kTagKept = 0x30303032;
constexpr u32 kTagEnd = 0x30303030;
constexpr u8 kFlatTriangle = 16, kFlatQuad = 20, kLitTexturedTriangle = 4, kLitTexturedQuad = 10;

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The face's colour under a fixed light from above, a little toward the
// viewer: lit faces keep their colour, faces turned away darken to 45 %.
u32 shade(u32 colour, Vec normal) {
    const double l[3] = {0.30, -0.45, 0.84};
    const double len = std::sqrt(double(normal.x) * normal.x + double(normal.y) * normal.y + double(normal.z) * normal.z);
    const double d = len > 0 ? (normal.x * l[0] + normal.y * l[1] + normal.z * l[2]) / len : 1.0;
    const double k = 0.45 + 0.55 * std::max(0.0, d);
    u32 out = 0;
    for (int c = 0; c < 3; ++c) out |= u32(std::lround(((colour >> (8 * c)) & 0xFF) * k)) << (8 * c);
    return out;
}

}  // namespace

namespace {

// The index of m in the list, added when it is not there yet.
u8 index_of(std::vector<ModelVector>& list, const ModelVector& m) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ModelVector& o = list[i];
        if (o.x == m.x && o.y == m.y && o.z == m.z) return u8(i);
    }
    assert(list.size() < 255 && "sample model: too many vertices or normals in one object");
    list.push_back(m);
    return u8(list.size() - 1);
}

}  // namespace

u8 MeshBuilder::vertex(Vec v) { return index_of(object_.vertices, {i16(v.x), i16(v.y), i16(v.z), 0}); }

u8 MeshBuilder::normal(Vec n) {
    const double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    const auto unit = [len](i32 c) { return i16(len > 0 ? std::lround(4096.0 * c / len) : 0); };
    return index_of(object_.normals, {unit(n.x), unit(n.y), unit(n.z), 0});
}

MeshBuilder& MeshBuilder::textured(TextureCell cell) {
    textured_ = true;
    cell_ = cell;
    return *this;
}

// A loop seen from its front is counter-clockwise; the model drawers show a
// primitive whose first three corners turn the other way on the screen, so
// the corners are stored as a, c, b (triangles) or a, d, b, c (quads).
MeshBuilder& MeshBuilder::face(const std::vector<Vec>& loop, u32 colour, bool two_sided) {
    assert((loop.size() == 3 || loop.size() == 4) && "sample model: faces have 3 or 4 corners");
    const Vec normal = cross(sub(loop[1], loop[0]), sub(loop[loop.size() - 1], loop[0]));
    ModelPrimitiveDesc p;
    p.colour[0] = shade(colour, normal);
    const u8 a = vertex(loop[0]), b = vertex(loop[1]), c = vertex(loop[2]);
    if (loop.size() == 3) {
        p.kind = kFlatTriangle;
        p.v[0] = a, p.v[1] = c, p.v[2] = b;
    } else {
        const u8 d = vertex(loop[3]);
        p.kind = kFlatQuad;
        p.v[0] = a, p.v[1] = d, p.v[2] = b, p.v[3] = c;
    }
    if (textured_) {
        // The cell's corners in the order of the stored corners.
        const u32 u0 = cell_.u, v0 = cell_.v, u1 = u0 + cell_.size - 1u, v1 = v0 + cell_.size - 1u;
        p.n[0] = this->normal(normal);
        p.uv_clut = u0 | v0 << 8 | u32(cell_.clut) << 16;
        if (loop.size() == 3) {
            p.kind = kLitTexturedTriangle;
            p.uv_page = u0 | v1 << 8 | u32(cell_.page) << 16;
            p.uv_rest = u1 | v0 << 8;
        } else {
            p.kind = kLitTexturedQuad;
            p.uv_page = u0 | v1 << 8 | u32(cell_.page) << 16;
            p.uv_rest = u1 | v0 << 8 | u1 << 16 | v1 << 24;
        }
    }
    object_.primitives.push_back(p);
    if (two_sided) {
        std::vector<Vec> back(loop.rbegin(), loop.rend());
        face(back, colour);
    }
    return *this;
}

MeshBuilder& MeshBuilder::tapered_box(Vec c, Vec h, i32 taper16, u32 colour) {
    const i32 tx = h.x * (16 - taper16) / 16, ty = h.y * (16 - taper16) / 16;
    const Vec b[4] = {{c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y - h.y, c.z - h.z},
                      {c.x + h.x, c.y + h.y, c.z - h.z}, {c.x - h.x, c.y + h.y, c.z - h.z}};
    const Vec t[4] = {{c.x - tx, c.y - ty, c.z + h.z}, {c.x + tx, c.y - ty, c.z + h.z},
                      {c.x + tx, c.y + ty, c.z + h.z}, {c.x - tx, c.y + ty, c.z + h.z}};
    face({t[0], t[1], t[2], t[3]}, colour);  // top
    face({b[3], b[2], b[1], b[0]}, colour);  // bottom
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        face({b[i], b[j], t[j], t[i]}, colour);
    }
    return *this;
}

MeshBuilder& MeshBuilder::box(Vec c, Vec h, u32 colour) { return tapered_box(c, h, 0, colour); }

MeshBuilder& MeshBuilder::pyramid(Vec c, i32 hx, i32 hy, i32 apex_z, u32 colour) {
    const Vec b[4] = {{c.x - hx, c.y - hy, c.z}, {c.x + hx, c.y - hy, c.z}, {c.x + hx, c.y + hy, c.z},
                      {c.x - hx, c.y + hy, c.z}};
    const Vec apex{c.x, c.y, apex_z};
    const bool up = apex_z > c.z;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (up)
            face({b[i], b[j], apex}, colour);
        else
            face({b[j], b[i], apex}, colour);
    }
    if (up)
        face({b[3], b[2], b[1], b[0]}, colour);
    else
        face({b[0], b[1], b[2], b[3]}, colour);
    return *this;
}

MeshBuilder& MeshBuilder::hull(const std::vector<Vec>& outline, i32 top, i32 bottom, i32 bottom16, u32 colour) {
    const std::size_t n = outline.size();
    Vec centre{};
    for (const Vec& p : outline) centre = {centre.x + p.x, centre.y + p.y, 0};
    centre = {centre.x / i32(n), centre.y / i32(n), 0};
    std::vector<Vec> t, b;
    for (const Vec& p : outline) {
        t.push_back({p.x, p.y, top});
        b.push_back({centre.x + (p.x - centre.x) * bottom16 / 16, centre.y + (p.y - centre.y) * bottom16 / 16, bottom});
    }
    // Top and bottom as fans around the first point, of quads while two
    // points are left and a triangle for the last one.
    for (std::size_t i = 1; i + 1 < n; i += 2) {
        if (i + 2 < n) {
            face({t[0], t[i], t[i + 1], t[i + 2]}, colour);
            face({b[0], b[i + 2], b[i + 1], b[i]}, colour);
        } else {
            face({t[0], t[i], t[i + 1]}, colour);
            face({b[0], b[i + 1], b[i]}, colour);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        face({b[i], b[j], t[j], t[i]}, colour);
    }
    return *this;
}

// ---- The ships ------------------------------------------------------------------------

namespace {

struct ShipLook {
    u32 body, wing, canopy, engine;
};
// By ship index: the three types of the first set, then the second set's
// two in their own colours.
constexpr ShipLook kShipLooks[kShipCount] = {
    {rgb(80, 150, 255), rgb(230, 235, 245), rgb(255, 220, 60), rgb(255, 120, 40)},
    {rgb(230, 60, 50), rgb(250, 200, 180), rgb(120, 230, 255), rgb(255, 230, 80)},
    {rgb(70, 190, 90), rgb(240, 220, 90), rgb(255, 255, 255), rgb(255, 120, 40)},
    {rgb(40, 60, 150), rgb(150, 160, 200), rgb(255, 150, 60), rgb(120, 200, 255)},
    {rgb(140, 30, 60), rgb(200, 120, 140), rgb(255, 255, 160), rgb(120, 200, 255)},
};

// An arrowhead with swept wings (type 0), a forward-swept lance (type 1),
// a broad twin-hull gunship (type 2); nose up the screen (+y).
ModelObjectDesc ship_body(u32 type, const ShipLook& look) {
    MeshBuilder m;
    switch (type) {
    case 0:
        m.hull({{0, 120, 0}, {-26, 10, 0}, {-26, -70, 0}, {26, -70, 0}, {26, 10, 0}}, 22, -14, 10, look.body);
        m.hull({{-22, 20, 0}, {-104, -62, 0}, {-96, -78, 0}, {-22, -58, 0}}, 6, -4, 14, look.wing);
        m.hull({{22, 20, 0}, {22, -58, 0}, {96, -78, 0}, {104, -62, 0}}, 6, -4, 14, look.wing);
        m.hull({{0, 60, 0}, {-12, 20, 0}, {0, -4, 0}, {12, 20, 0}}, 34, 20, 16, look.canopy);
        break;
    case 1:
        m.hull({{0, 140, 0}, {-16, 40, 0}, {-20, -80, 0}, {20, -80, 0}, {16, 40, 0}}, 18, -12, 10, look.body);
        m.hull({{-18, -10, 0}, {-90, 36, 0}, {-96, 20, 0}, {-20, -56, 0}}, 6, -4, 14, look.wing);
        m.hull({{18, -10, 0}, {20, -56, 0}, {96, 20, 0}, {90, 36, 0}}, 6, -4, 14, look.wing);
        m.hull({{0, 84, 0}, {-10, 44, 0}, {0, 20, 0}, {10, 44, 0}}, 30, 16, 16, look.canopy);
        break;
    default:
        m.box({-46, -6, 0}, {22, 82, 18}, look.body);
        m.box({46, -6, 0}, {22, 82, 18}, look.body);
        m.hull({{0, 70, 0}, {-32, 30, 0}, {-32, -60, 0}, {32, -60, 0}, {32, 30, 0}}, 14, -10, 12, look.wing);
        m.box({0, 24, 22}, {14, 22, 10}, look.canopy);
        break;
    }
    return m.object();
}

// The engine glow behind the body.
ModelObjectDesc ship_engine(u32 type, const ShipLook& look) {
    MeshBuilder m;
    if (type == 2) {
        m.box({-46, -96, 0}, {12, 8, 10}, look.engine);
        m.box({46, -96, 0}, {12, 8, 10}, look.engine);
    } else {
        m.box({0, type == 0 ? -80 : -90, 0}, {14, 10, 10}, look.engine);
    }
    return m.object();
}

}  // namespace

std::vector<ModelObjectDesc> sample_ship_model(u32 ship) {
    const u32 s = std::min(ship, kShipCount - 1);
    const u32 type = s % 3;
    const ShipLook& look = kShipLooks[s];
    std::vector<ModelObjectDesc> parts = {ship_body(type, look)};
    if (kShipParts[s] > 1) parts.push_back(ship_engine(type, look));
    // The second set's ships carry one object: the engine is part of the body.
    if (kShipParts[s] == 1) {
        const ModelObjectDesc engine = ship_engine(type, look);
        ModelObjectDesc& body = parts[0];
        const u8 base = u8(body.vertices.size());
        body.vertices.insert(body.vertices.end(), engine.vertices.begin(), engine.vertices.end());
        for (ModelPrimitiveDesc p : engine.primitives) {
            for (u8& v : p.v) v = u8(v + base);
            body.primitives.push_back(p);
        }
    }
    return parts;
}

// ---- The enemy craft ------------------------------------------------------------------

std::vector<ModelObjectDesc> sample_fighter_model(u32 variant) {
    const u32 body = variant == 0 ? rgb(110, 176, 128) : rgb(240, 208, 40);
    const u32 trim = variant == 0 ? rgb(216, 88, 64) : rgb(200, 48, 32);
    MeshBuilder m;
    m.hull({{150, 0, 0}, {20, 30, 0}, {-130, 26, 0}, {-130, -26, 0}, {20, -30, 0}}, 26, -18, 10, body);
    m.hull({{30, 24, 0}, {-80, 120, 0}, {-110, 118, 0}, {-90, 24, 0}}, 8, -6, 14, trim);
    m.hull({{30, -24, 0}, {-90, -24, 0}, {-110, -118, 0}, {-80, -120, 0}}, 8, -6, 14, trim);
    m.box({-100, 0, 40}, {26, 6, 26}, trim);
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_hover_model() {
    const u32 body = rgb(168, 96, 192), pods = rgb(96, 200, 220), deck = rgb(230, 220, 240);
    MeshBuilder m;
    m.hull({{130, 0, 0}, {60, 70, 0}, {-90, 70, 0}, {-120, 0, 0}, {-90, -70, 0}, {60, -70, 0}}, 30, -26, 11, body);
    for (const Vec at : {Vec{-106, 103, -28}, Vec{-106, -103, -28}, Vec{119, 66, -28}, Vec{119, -66, -28}})
        m.box(at, {22, 22, 18}, pods);
    m.tapered_box({-10, 0, 42}, {46, 30, 14}, 6, deck);
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_sweeper_model() {
    const u32 body = rgb(150, 150, 160), fin = rgb(230, 110, 60), canopy = rgb(90, 220, 255);
    MeshBuilder core;
    core.hull({{120, 0, 0}, {40, 36, 0}, {-100, 30, 0}, {-100, -30, 0}, {40, -36, 0}}, 28, -24, 11, body);
    core.box({30, 0, 34}, {30, 14, 10}, canopy);
    std::vector<ModelObjectDesc> parts = {core.object()};
    // The side parts sit at (22, +-62, 0) of the body: each a fin around its
    // own origin, part 1 on the -y side, part 2 on the +y side.
    for (const i32 side : {-1, 1}) {
        MeshBuilder f;
        f.hull(side > 0 ? std::vector<Vec>{{40, -10, 0}, {-80, 70, 0}, {-110, 60, 0}, {-60, -10, 0}}
                        : std::vector<Vec>{{40, 10, 0}, {-60, 10, 0}, {-110, -60, 0}, {-80, -70, 0}},
               10, -10, 14, fin);
        parts.push_back(f.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_dart_model(u32 body, u32 trim) {
    MeshBuilder m;
    m.hull({{140, 0, 0}, {-60, 80, 0}, {-100, 60, 0}, {-100, -60, 0}, {-60, -80, 0}}, 22, -16, 10, body);
    m.box({-40, 0, 30}, {34, 12, 10}, trim);
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_body_and_part_model(u32 body, u32 part) {
    MeshBuilder b;
    b.hull({{120, 0, 0}, {40, 60, 0}, {-110, 50, 0}, {-110, -50, 0}, {40, -60, 0}}, 30, -26, 11, body);
    MeshBuilder p;
    p.box({0, 0, 50}, {90, 14, 6}, part);
    p.box({0, 0, 50}, {14, 90, 6}, part);
    return {b.object(), p.object()};
}

std::vector<ModelObjectDesc> sample_f11_model() {
    const u32 core = rgb(80, 170, 110), limb = rgb(220, 200, 90);
    std::vector<ModelObjectDesc> parts;
    MeshBuilder c;
    c.pyramid({0, 0, -30}, 60, 60, 60, core);
    parts.push_back(c.object());
    for (const Vec at : {Vec{90, 0, 0}, Vec{-60, 70, 0}, Vec{-60, -70, 0}}) {
        MeshBuilder l;
        l.box(at, {24, 24, 20}, limb);
        parts.push_back(l.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_drum_gunship_model() {
    const u32 body = rgb(120, 130, 150), drum = rgb(200, 80, 60), fin = rgb(230, 230, 200);
    std::vector<ModelObjectDesc> parts;
    MeshBuilder b;
    b.hull({{220, 0, 0}, {80, 120, 0}, {-200, 100, 0}, {-200, -100, 0}, {80, -120, 0}}, 50, -40, 11, body);
    parts.push_back(b.object());
    MeshBuilder d;
    d.box({0, 0, 0}, {70, 70, 70}, drum);
    parts.push_back(d.object());
    for (const Vec at : {Vec{0, 90, 0}, Vec{0, -90, 0}, Vec{0, 0, 90}, Vec{0, 0, -90}}) {
        MeshBuilder f;
        f.box(at, {60, at.y ? 8 : 30, at.z ? 8 : 30}, fin);
        parts.push_back(f.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_hull_and_parts_model(u32 body, u32 part, u32 parts) {
    MeshBuilder b;
    b.hull({{140, 0, 0}, {50, 70, 0}, {-120, 60, 0}, {-120, -60, 0}, {50, -70, 0}}, 34, -28, 11, body);
    std::vector<ModelObjectDesc> out = {b.object()};
    // Each part a small block about its own origin, a little larger for the
    // first (a turret, a hub's core).
    for (u32 k = 1; k < parts; ++k) {
        MeshBuilder m;
        const i32 half = k == 1 ? 40 : 26;
        m.box({0, 0, k == 1 ? 30 : 0}, {half + 20, half, half / 2 + 6}, part);
        out.push_back(m.object());
    }
    return out;
}

// The hopping gun pod: a squat box with a gun pyramid on each side.
std::vector<ModelObjectDesc> sample_pod_model() {
    const u32 body = rgb(120, 150, 90), gun = rgb(240, 200, 120);
    MeshBuilder m;
    m.box({0, 0, 0}, {70, 70, 50}, body);
    m.pyramid({110, 0, 0}, 30, 30, 40, gun);
    m.pyramid({-110, 0, 0}, 30, 30, 40, gun);
    return {m.object()};
}

// The spinner drone: a pyramid body and a flat cross of blades.
std::vector<ModelObjectDesc> sample_spinner_model() {
    const u32 body = rgb(200, 200, 90), blade = rgb(120, 200, 200);
    MeshBuilder b;
    b.pyramid({0, 0, -20}, 50, 50, 60, body);
    MeshBuilder p;
    p.box({0, 0, 20}, {110, 10, 4}, blade);
    p.box({0, 0, 20}, {10, 110, 4}, blade);
    return {b.object(), p.object()};
}

// The path fighter: a slim body, a hull on it and two wing plates.
std::vector<ModelObjectDesc> sample_path_fighter_model() {
    const u32 body = rgb(90, 170, 100), hull = rgb(200, 220, 200), wing = rgb(60, 120, 70);
    MeshBuilder b;
    b.hull({{120, 0, 0}, {-80, 30, 0}, {-80, -30, 0}}, 16, -12, 10, body);
    MeshBuilder h;
    h.box({0, 0, 20}, {50, 20, 12}, hull);
    std::vector<ModelObjectDesc> parts = {b.object(), h.object()};
    for (const i32 side : {1, -1}) {
        MeshBuilder w;
        w.box({0, 0, side * 30}, {40, 6, 30}, wing);
        parts.push_back(w.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_twin_arm_gunship_model() {
    const u32 body = rgb(150, 110, 170), arm = rgb(220, 200, 90), rotor = rgb(70, 70, 80);
    MeshBuilder b;
    b.hull({{260, 0, 0}, {100, 110, 0}, {-220, 90, 0}, {-220, -90, 0}, {100, -110, 0}}, 50, -60, 10, body);
    MeshBuilder shoulder;
    shoulder.box({47, 0, 0}, {50, 16, 16}, arm);
    MeshBuilder forearm;
    forearm.box({78, 0, 0}, {78, 10, 10}, arm);
    MeshBuilder r;
    r.box({0, 0, 143}, {230, 14, 4}, rotor);
    r.box({0, 0, 143}, {14, 230, 4}, rotor);
    return {b.object(), shoulder.object(), forearm.object(), r.object()};
}

std::vector<ModelObjectDesc> sample_chain_carrier_model() {
    const u32 head = rgb(90, 170, 200), segment = rgb(60, 120, 160);
    MeshBuilder h;
    h.hull({{300, 0, 0}, {120, 160, 0}, {-260, 140, 0}, {-260, -140, 0}, {120, -160, 0}}, 60, -60, 10, head);
    std::vector<ModelObjectDesc> parts{h.object()};
    for (i32 k = 0; k < 2; ++k) {
        MeshBuilder s;
        s.box({0, 0, 0}, {220, 130, 50}, segment);
        s.box({0, 0, 60}, {60, 60, 20}, head);
        parts.push_back(s.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_volley_gunship_model() {
    const u32 body = rgb(200, 140, 70), gun = rgb(120, 120, 130);
    MeshBuilder b;
    b.hull({{240, 0, 0}, {60, 120, 0}, {-280, 100, 0}, {-280, -100, 0}, {60, -120, 0}}, 40, -40, 12, body);
    std::vector<ModelObjectDesc> parts{b.object()};
    for (i32 k = 0; k < 4; ++k) {
        MeshBuilder g;
        g.box({-118, k < 2 ? 133 : -133, 0}, {60, 12, 12}, gun);
        parts.push_back(g.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_armoured_gunship_model() {
    const u32 body = rgb(110, 120, 90), armour = rgb(200, 200, 210), rotor = rgb(60, 60, 60);
    MeshBuilder b;
    b.hull({{320, 0, 0}, {120, 150, 0}, {-300, 120, 0}, {-300, -120, 0}, {120, -150, 0}}, 70, -70, 10, body);
    MeshBuilder first;
    first.box({270, 300, 0}, {160, 140, 30}, armour);
    MeshBuilder r;
    r.box({-200, 0, 110}, {260, 16, 6}, rotor);
    MeshBuilder second;
    second.box({270, -300, 0}, {160, 140, 30}, armour);
    return {b.object(), first.object(), r.object(), second.object()};
}

std::vector<ModelObjectDesc> sample_folding_gunship_model() {
    const u32 body = rgb(90, 160, 120), pod = rgb(230, 150, 60);
    MeshBuilder b;
    b.hull({{240, 0, 0}, {80, 90, 0}, {-180, 80, 0}, {-180, -80, 0}, {80, -90, 0}}, 50, -50, 10, body);
    std::vector<ModelObjectDesc> parts{b.object()};
    const MeshBuilder::Vec at[6] = {{120, 90, -20}, {120, -90, -20}, {0, 150, -30},
                                    {0, -150, -30}, {-120, 150, -30}, {-120, -150, -30}};
    for (const MeshBuilder::Vec& c : at) {
        MeshBuilder p;
        p.box(c, {50, 24, 24}, pod);
        parts.push_back(p.object());
    }
    return parts;
}

std::vector<ModelObjectDesc> sample_twin_claw_model() {
    const u32 hull = rgb(150, 110, 170), metal = rgb(190, 190, 200), claw = rgb(230, 120, 40), tail = rgb(120, 90, 140);
    std::vector<ModelObjectDesc> parts(11);
    MeshBuilder turret;
    turret.box({0, 0, 40}, {50, 50, 40}, metal);
    turret.box({-110, 0, 80}, {70, 12, 12}, claw);
    parts[0] = turret.object();
    MeshBuilder body;
    body.hull({{140, 0, 0}, {60, 700, 0}, {-120, 640, 0}, {-120, -640, 0}, {60, -700, 0}}, 60, -50, 12, hull);
    parts[1] = body.object();
    for (i32 side = 0; side < 2; ++side) {
        const i32 y = side ? -1 : 1;
        MeshBuilder arm, jaw0, jaw1;
        arm.box({60, 250 * y, 20}, {50, 120, 30}, metal);
        jaw0.box({-130, 0, 0}, {130, 25, 20}, claw);
        jaw1.box({-110, 0, 0}, {110, 20, 16}, claw);
        parts[2 + side] = arm.object();
        parts[4 + side] = jaw0.object();
        parts[6 + side] = jaw1.object();
    }
    for (i32 k = 0; k < 3; ++k) {
        MeshBuilder segment;
        segment.box({60, 0, 0}, {60, 40 - 8 * k, 30 - 6 * k}, tail);
        parts[8 + k] = segment.object();
    }
    return parts;
}

// The serpent: head (jaw, crest, two eyes) and a segment (body, two wings).
std::vector<ModelObjectDesc> sample_serpent_model() {
    const u32 head = rgb(70, 160, 120), crest = rgb(230, 220, 90), eye = rgb(255, 60, 40), wing = rgb(40, 110, 90);
    MeshBuilder jaw, top, left, right, body, wing1, wing2;
    jaw.hull({{150, 0, 0}, {40, 60, 0}, {-90, 50, 0}, {-90, -50, 0}, {40, -60, 0}}, 30, -24, 11, head);
    top.box({-20, 0, 40}, {60, 12, 14}, crest);
    left.box({70, 34, 24}, {10, 10, 10}, eye);
    right.box({70, -34, 24}, {10, 10, 10}, eye);
    body.tapered_box({-90, 0, 0}, {90, 36, 30}, 10, head);
    wing1.face({{0, 0, 0}, {-60, 150, 0}, {-110, 130, 0}}, wing, true);
    wing2.face({{0, 0, 0}, {-110, -130, 0}, {-60, -150, 0}}, wing, true);
    return {jaw.object(), top.object(), left.object(), right.object(), body.object(), wing1.object(), wing2.object()};
}

// The launch carrier: a long hull in pieces, two wing pods, a core, four
// gun pods and the wreck's pieces.
std::vector<ModelObjectDesc> sample_launch_carrier_model() {
    const u32 hull = rgb(130, 140, 170), dark = rgb(70, 80, 100), pod = rgb(220, 160, 60), core = rgb(240, 80, 80);
    std::vector<ModelObjectDesc> parts(13);
    MeshBuilder keel;
    keel.hull({{3300, 0, 0}, {2200, 500, 0}, {-3600, 600, 0}, {-3600, -600, 0}, {2200, -500, 0}}, 260, -200, 12, hull);
    parts[0] = keel.object();
    MeshBuilder deck, bridge, mast;
    deck.box({-600, 0, 500}, {1400, 300, 80}, dark);
    bridge.box({-1400, 0, 700}, {300, 200, 140}, hull);
    mast.box({-1400, 0, 900}, {40, 40, 200}, dark);
    parts[1] = deck.object();
    parts[2] = bridge.object();
    parts[3] = mast.object();
    MeshBuilder wreck0, wreck1;
    wreck0.box({-600, 200, 400}, {900, 160, 60}, dark);
    wreck1.box({-300, -220, 380}, {700, 140, 50}, dark);
    parts[4] = wreck0.object();
    parts[5] = wreck1.object();
    for (i32 side = 0; side < 2; ++side) {
        const i32 y = side ? -1 : 1;
        MeshBuilder gun;
        gun.box({-1930, 770 * y, 100}, {300, 120, 100}, pod);
        parts[6 + side] = gun.object();
        MeshBuilder w;
        w.box({0, 0, 0}, {500, 90, 60}, pod);
        parts[8 + side] = w.object();
        MeshBuilder small;
        small.box({900, 270 * y, 210}, {150, 60, 60}, pod);
        parts[10 + side] = small.object();
    }
    MeshBuilder c;
    c.box({-607, 0, 620}, {220, 220, 120}, core);
    parts[12] = c.object();
    return parts;
}

// The carrier drone: a small dart that spins about its length.
std::vector<ModelObjectDesc> sample_carrier_drone_model() {
    MeshBuilder d;
    d.hull({{140, 0, 0}, {-50, 33, 0}, {-50, -33, 0}}, 33, -33, 11, rgb(200, 210, 230));
    d.box({-40, 0, 0}, {10, 20, 20}, rgb(255, 140, 40));
    return {d.object()};
}

std::vector<ModelObjectDesc> sample_wing_model() {
    MeshBuilder m;
    m.face({{40, 0, 0}, {-40, 120, 0}, {-60, 0, 0}}, rgb(240, 90, 90), true);
    m.face({{40, 0, 0}, {-60, 0, 0}, {-40, -120, 0}}, rgb(240, 90, 90), true);
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_item_model(u32 colour) {
    MeshBuilder m;
    m.pyramid({0, 0, 0}, 60, 60, 70, colour);
    m.pyramid({0, 0, 0}, 60, 60, -70, colour);
    return {m.object()};
}

// ---- Stage 2's hatch ship ------------------------------------------------------------------

// The ship: a long hull along +x (-x when mirrored) with a raised deck
// between the doors.
std::vector<ModelObjectDesc> sample_hatchship_model(bool mirrored) {
    const i32 s = mirrored ? -1 : 1;
    MeshBuilder m;
    m.box({s * 1009, 0, 0}, {1182, 560, 120}, rgb(120, 130, 150));
    m.box({s * 304, 0, 180}, {300, 300, 60}, rgb(90, 100, 120));
    return {m.object()};
}

// A door: one flat panel across the hatch, standing up (door A) or hanging
// down (door B) from the hinge line, at the side of the mirror.
std::vector<ModelObjectDesc> sample_hatchship_door_model(bool door_b, bool mirrored) {
    const i32 x = mirrored ? -88 : 88, z = door_b ? -552 : 552;
    MeshBuilder m;
    m.face({{x, -408, 0}, {x, 408, 0}, {x, 408, z}, {x, -408, z}}, rgb(200, 170, 60), true);
    return {m.object()};
}

// The core: a glowing red block.
std::vector<ModelObjectDesc> sample_hatchship_core_model() {
    MeshBuilder m;
    m.box({0, 0, 0}, {120, 120, 120}, rgb(240, 60, 50));
    return {m.object()};
}

// ---- Scenery props -------------------------------------------------------------------------

std::vector<ModelObjectDesc> sample_plate_model(i32 half, u32 colour) {
    MeshBuilder m;
    m.face({{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}, colour, true);
    m.box({0, 0, -60}, {half / 3, half / 3, 60}, rgb(90, 90, 100));
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_beacon_image(u32 colour) {
    MeshBuilder m;
    m.face({{0, 0, 4871}, {-600, 0, 4735}, {600, 0, 4735}}, colour);
    return {m.object()};
}

// ---- The stage-12 boss ------------------------------------------------------------------

namespace {

// One box per object, placed where the part it shows sits in the machine
// (the boss's parts hang on shared nodes, so each object carries its own
// place): {centre, half sizes, colour}.
struct BossPiece {
    Vec centre, half;
    u32 colour;
};
constexpr u32 kHull = rgb(110, 120, 140), kArmour = rgb(150, 150, 170), kCore = rgb(255, 80, 60),
              kCoreDim = rgb(150, 50, 40), kPod = rgb(220, 170, 60), kGun = rgb(90, 200, 120),
              kDark = rgb(70, 70, 85), kLauncher = rgb(200, 90, 200);
constexpr BossPiece kBossPieces[kBossModelObjects] = {
    /*  0 hull        */ {{0, 0, 0}, {700, 420, 120}, kHull},
    /*  1 core        */ {{480, 0, 440}, {150, 150, 110}, kCore},
    /*  2 core, hurt  */ {{480, 0, 440}, {140, 140, 100}, kCoreDim},
    /*  3 core ring   */ {{480, 0, 300}, {220, 220, 40}, kArmour},
    /*  4 core cover  */ {{0, 0, 140}, {160, 260, 60}, kArmour},
    /*  5 core, open  */ {{480, 0, 420}, {90, 90, 60}, kDark},
    /*  6 core frame  */ {{380, 0, 380}, {40, 200, 60}, kDark},
    /*  7 left pod    */ {{440, 0, 200}, {170, 130, 110}, kPod},
    /*  8 left pod, hurt */ {{440, 0, 180}, {150, 110, 90}, kDark},
    /*  9 left fin    */ {{300, 120, 200}, {120, 30, 60}, kArmour},
    /* 10 left fin    */ {{300, -120, 200}, {120, 30, 60}, kArmour},
    /* 11 right pod   */ {{440, 0, 200}, {170, 130, 110}, kPod},
    /* 12 right pod, hurt */ {{440, 0, 180}, {150, 110, 90}, kDark},
    /* 13 right fin   */ {{300, 120, 200}, {120, 30, 60}, kArmour},
    /* 14 right fin   */ {{300, -120, 200}, {120, 30, 60}, kArmour},
    /* 15 keel        */ {{-200, 0, -200}, {300, 180, 80}, kDark},
    /* 16 leg         */ {{-300, 300, -400}, {60, 60, 200}, kDark},
    /* 17 leg         */ {{-300, -300, -400}, {60, 60, 200}, kDark},
    /* 18 foot        */ {{-300, 300, -640}, {120, 90, 40}, kArmour},
    /* 19 foot        */ {{-300, -300, -640}, {120, 90, 40}, kArmour},
    /* 20 spine       */ {{-600, 0, 60}, {140, 120, 90}, kHull},
    /* 21 launcher    */ {{0, -120, -700}, {110, 110, 200}, kLauncher},
    /* 22 launcher, open */ {{0, -120, -760}, {120, 120, 180}, kLauncher},
    /* 23 door        */ {{80, -120, -900}, {40, 110, 80}, kArmour},
    /* 24 door        */ {{-80, -120, -900}, {40, 110, 80}, kArmour},
    /* 25 muzzle      */ {{0, 0, -60}, {60, 60, 60}, kDark},
    /* 26 left gun    */ {{-520, 260, -920}, {120, 120, 160}, kGun},
    /* 27 left gun, hurt */ {{-520, 260, -920}, {110, 110, 140}, kDark},
    /* 28 left gun, gone */ {{-520, 260, -880}, {70, 70, 60}, kDark},
    /* 29 barrel      */ {{0, 0, -40}, {26, 26, 120}, kArmour},
    /* 30 barrel      */ {{40, 0, -40}, {26, 26, 120}, kArmour},
    /* 31 barrel      */ {{-40, 0, -40}, {26, 26, 120}, kArmour},
    /* 32 arm         */ {{-200, 200, -400}, {70, 70, 260}, kHull},
    /* 33 arm         */ {{-360, 240, -700}, {60, 60, 120}, kHull},
    /* 34 shoulder    */ {{-100, 160, -120}, {110, 110, 90}, kArmour},
    /* 35 right gun   */ {{-520, -260, -920}, {120, 120, 160}, kGun},
    /* 36 right gun, hurt */ {{-520, -260, -920}, {110, 110, 140}, kDark},
    /* 37 right gun, gone */ {{-520, -260, -880}, {70, 70, 60}, kDark},
    /* 38 barrel      */ {{0, 0, -40}, {26, 26, 120}, kArmour},
    /* 39 barrel      */ {{40, 0, -40}, {26, 26, 120}, kArmour},
    /* 40 barrel      */ {{-40, 0, -40}, {26, 26, 120}, kArmour},
    /* 41 arm         */ {{-200, -200, -400}, {70, 70, 260}, kHull},
    /* 42 arm         */ {{-360, -240, -700}, {60, 60, 120}, kHull},
    /* 43 shoulder    */ {{-100, -160, -120}, {110, 110, 90}, kArmour},
    /* 44 spare       */ {{0, 0, 0}, {40, 40, 40}, kDark},
};

}  // namespace

std::vector<ModelObjectDesc> sample_boss_model() {
    std::vector<ModelObjectDesc> objects;
    for (const BossPiece& p : kBossPieces) objects.push_back(MeshBuilder().box(p.centre, p.half, p.colour).object());
    return objects;
}

namespace {

// The stage-14 boss by instance: a long hull with a neck and turret at the
// front, two side cannons with their glows, wing guns, two engine pods
// with hatches and lids, arms and their four tips.
constexpr u32 kB14Hull = rgb(90, 110, 150), kB14Plate = rgb(150, 160, 190), kB14Cannon = rgb(220, 150, 60),
              kB14Glow = rgb(255, 240, 160), kB14Gun = rgb(90, 200, 140), kB14Engine = rgb(120, 90, 140),
              kB14Lid = rgb(200, 200, 220), kB14Arm = rgb(170, 120, 90), kB14Dark = rgb(60, 60, 75);
constexpr BossPiece kBoss14Pieces[40] = {
    /*  0 hull          */ {{0, 0, 0}, {360, 140, 70}, kB14Hull},
    /*  1 neck          */ {{0, 120, 40}, {50, 60, 40}, kB14Plate},
    /*  2 turret        */ {{0, 190, 60}, {60, 50, 40}, kB14Gun},
    /*  3 shoulders     */ {{0, 40, 60}, {200, 50, 40}, kB14Plate},
    /*  4 left upper arm */ {{-200, 40, 60}, {60, 40, 40}, kB14Hull},
    /*  5 left forearm  */ {{-260, 60, 40}, {50, 60, 40}, kB14Hull},
    /*  6 left wing gun */ {{-320, -40, 20}, {30, 90, 30}, kB14Gun},
    /*  7 left pod      */ {{-280, 80, 30}, {50, 50, 50}, kB14Plate},
    /*  8 left mount    */ {{-280, 100, 0}, {40, 40, 30}, kB14Dark},
    /*  9 left shoulder gun */ {{-300, 110, -20}, {30, 30, 60}, kB14Gun},
    /* 10 left beam port */ {{-320, 130, -40}, {25, 25, 25}, kB14Glow},
    /* 11 left cannon   */ {{-250, 150, 0}, {40, 90, 40}, kB14Cannon},
    /* 12 right upper arm */ {{200, 40, 60}, {60, 40, 40}, kB14Hull},
    /* 13 right forearm */ {{260, 60, 40}, {50, 60, 40}, kB14Hull},
    /* 14 right wing gun */ {{320, -40, 20}, {30, 90, 30}, kB14Gun},
    /* 15 right pod     */ {{280, 80, 30}, {50, 50, 50}, kB14Plate},
    /* 16 right mount   */ {{280, 100, 0}, {40, 40, 30}, kB14Dark},
    /* 17 right shoulder gun */ {{300, 110, -20}, {30, 30, 60}, kB14Gun},
    /* 18 right beam port */ {{320, 130, -40}, {25, 25, 25}, kB14Glow},
    /* 19 right cannon  */ {{250, 150, 0}, {40, 90, 40}, kB14Cannon},
    /* 20 left engine   */ {{-140, -150, 0}, {70, 140, 60}, kB14Engine},
    /* 21 left arm      */ {{-140, -240, -60}, {30, 60, 30}, kB14Arm},
    /* 22 left lid      */ {{-140, -150, 64}, {60, 60, 8}, kB14Lid},
    /* 23 left nozzle   */ {{-140, -280, 0}, {50, 30, 50}, kB14Dark},
    /* 24 left flap     */ {{-190, -300, 0}, {20, 30, 40}, kB14Plate},
    /* 25 left flap     */ {{-90, -300, 0}, {20, 30, 40}, kB14Plate},
    /* 26 right engine  */ {{140, -150, 0}, {70, 140, 60}, kB14Engine},
    /* 27 right arm     */ {{140, -240, -60}, {30, 60, 30}, kB14Arm},
    /* 28 right lid     */ {{140, -150, 64}, {60, 60, 8}, kB14Lid},
    /* 29 right nozzle  */ {{140, -280, 0}, {50, 30, 50}, kB14Dark},
    /* 30 right flap    */ {{190, -300, 0}, {20, 30, 40}, kB14Plate},
    /* 31 right flap    */ {{90, -300, 0}, {20, 30, 40}, kB14Plate},
    /* 32 right glow    */ {{250, 230, 0}, {30, 20, 30}, kB14Glow},
    /* 33 left glow     */ {{-250, 230, 0}, {30, 20, 30}, kB14Glow},
    /* 34 right frame, broken */ {{140, -150, 50}, {60, 60, 12}, kB14Dark},
    /* 35 left frame, broken */ {{-140, -150, 50}, {60, 60, 12}, kB14Dark},
    /* 36 left tip      */ {{-170, -300, -80}, {20, 20, 20}, kB14Arm},
    /* 37 left tip      */ {{-110, -300, -80}, {20, 20, 20}, kB14Arm},
    /* 38 right tip     */ {{110, -300, -80}, {20, 20, 20}, kB14Arm},
    /* 39 right tip     */ {{170, -300, -80}, {20, 20, 20}, kB14Arm},
};

}  // namespace

std::vector<ModelObjectDesc> sample_boss14_model() {
    std::vector<ModelObjectDesc> objects;
    for (const BossPiece& p : kBoss14Pieces) objects.push_back(MeshBuilder().box(p.centre, p.half, p.colour).object());
    return objects;
}

std::vector<ModelObjectDesc> sample_bit_model() {
    // Two shells that part along z as the bit opens, and the eye between.
    MeshBuilder upper, lower, eye;
    upper.tapered_box({0, 0, 30}, {70, 150, 26}, 6, rgb(200, 200, 220));
    lower.tapered_box({0, 0, -30}, {70, 150, 26}, 0, rgb(120, 120, 150));
    eye.box({0, 0, 0}, {30, 30, 30}, rgb(255, 60, 160));
    return {upper.object(), lower.object(), eye.object()};
}

std::vector<ModelObjectDesc> sample_missile_model() {
    MeshBuilder m;
    m.hull({{90, 0, 0}, {20, 16, 0}, {-70, 14, 0}, {-70, -14, 0}, {20, -16, 0}}, 14, -14, 16, rgb(240, 240, 200));
    m.box({-70, 0, 0}, {10, 30, 20}, rgb(240, 90, 40));
    return {m.object()};
}

// ---- The stage-15 boss ---------------------------------------------------------------------

namespace {

// A 4-bit image of w x h texels at a page's corner (video memory units).
TimImage four_bit_image(u16 x, u16 y, int w, int h, int (*index)(int u, int v)) {
    TimImage im;
    im.mode = 0;
    im.pixels.x = x, im.pixels.y = y;
    im.pixels.w = u16(w / 4), im.pixels.h = u16(h);
    im.pixels.data.assign(std::size_t(w / 4) * std::size_t(h), 0);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            im.pixels.data[std::size_t(v) * std::size_t(w / 4) + std::size_t(u / 4)] |=
                u16((index(u, v) & 15) << (4 * (u % 4)));
    return im;
}

// Transparent 0, then a ramp from a hue toward white.
std::vector<u16> ramp(int r, int g, int b) {
    std::vector<u16> colours(16, 0);
    for (int i = 1; i < 16; ++i) {
        const int w = std::max(0, i - 10) * 5;
        const int c[3] = {std::min(31, r * i / 15 + w), std::min(31, g * i / 15 + w), std::min(31, b * i / 15 + w)};
        colours[std::size_t(i)] = u16(0x8000 | c[0] | c[1] << 5 | c[2] << 10);
    }
    return colours;
}

}  // namespace

namespace {

// The boss's colours by texture cell: shell, plate, eye, side unit, pod,
// arm. A cell is the colour with a darker rim one texel wide.
constexpr u32 kBoss15Colours[kBoss15Cells] = {rgb(90, 130, 150),  rgb(150, 170, 180), rgb(255, 90, 70),
                                               rgb(200, 160, 70),  rgb(120, 200, 200), rgb(70, 90, 110)};
enum Boss15Cell : u8 { kShellCell, kPlateCell, kEyeCell, kUnitCell, kPodCell, kArmCell };

// A 15-bit colour, semi-transparency bit set, from 8-bit channels mixed
// `white` sixteenths toward white.
u16 colour15(u32 colour, int white) {
    u16 out = 0x8000;
    for (int c = 0; c < 3; ++c) {
        const int v = int((colour >> (8 * c)) & 0xFF);
        out |= u16(std::min(31, (v + (255 - v) * white / 16) >> 3) << (5 * c));
    }
    return out;
}

// The regrown pods' colour set: every cell tinted toward orange.
u32 regrown(u32 colour) {
    const u32 r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return rgb(std::min(255u, r / 2 + 128), g / 2 + 40, b / 3);
}

}  // namespace

std::vector<ModelObjectDesc> sample_boss15_model() {
    // Each object sits around its own node (the pods and side units hang
    // apart from the hull), by object number.
    struct Piece {
        Vec centre, half;
        Boss15Cell cell;
    };
    const Piece pieces[kBoss15Objects] = {
        /* 0 hull      */ {{0, 0, 0}, {300, 440, 120}, kShellCell},
        /* 1 spine     */ {{0, 0, 0}, {110, 220, 90}, kPlateCell},
        /* 2 head      */ {{0, 60, 0}, {120, 120, 100}, kEyeCell},
        /* 3 crest     */ {{0, 0, 40}, {60, 90, 60}, kPlateCell},
        /* 4 unit, -x  */ {{-100, 0, 0}, {150, 220, 100}, kUnitCell},
        /* 5 unit, +x  */ {{100, 0, 0}, {150, 220, 100}, kUnitCell},
        /* 6 pod, -x   */ {{-60, 0, 0}, {110, 70, 50}, kPodCell},
        /* 7 pod, +x   */ {{60, 0, 0}, {110, 70, 50}, kPodCell},
        /* 8 arm, -x   */ {{0, 0, 0}, {60, 140, 60}, kArmCell},
        /* 9 arm, +x   */ {{0, 0, 0}, {60, 140, 60}, kArmCell},
    };
    constexpr u16 clut = u16(kBoss15ClutY * 64 + kBoss15ClutX / 16);
    constexpr u8 v = u8(kBoss15TextureY % 256);
    std::vector<ModelObjectDesc> objects;
    for (const Piece& p : pieces) {
        const MeshBuilder::TextureCell cell{kBoss15Page, clut, u8(p.cell * kBoss15CellSize), v, kBoss15CellSize};
        objects.push_back(MeshBuilder().textured(cell).box(p.centre, p.half, 0).object());
    }
    return objects;
}

std::vector<TimImage> sample_boss15_images() {
    // Cell k: texel k + 1 inside, k + 9 on its rim.
    std::vector<TimImage> out;
    out.push_back(four_bit_image(kBoss15TextureX, kBoss15TextureY, int(kBoss15Cells) * kBoss15CellSize,
                                 kBoss15CellSize, [](int u, int v) {
                                     const int k = u / kBoss15CellSize, x = u % kBoss15CellSize;
                                     const bool rim = x == 0 || v == 0 || x == kBoss15CellSize - 1 ||
                                                      v == kBoss15CellSize - 1;
                                     return k + (rim ? 9 : 1);
                                 }));
    for (int row = 0; row < 4; ++row) {
        const bool pods = row >= 2, flash = row % 2 == 1;
        std::vector<u16> colours(16, 0);
        for (u32 k = 0; k < kBoss15Cells; ++k) {
            const u32 c = pods ? regrown(kBoss15Colours[k]) : kBoss15Colours[k];
            colours[1 + k] = colour15(c, flash ? 10 : 0);
            const u32 dark = rgb((c & 0xFF) * 5 / 8, ((c >> 8) & 0xFF) * 5 / 8, ((c >> 16) & 0xFF) * 5 / 8);
            colours[9 + k] = colour15(dark, flash ? 10 : 0);
        }
        out.push_back(clut_row_image(u16((kBoss15ClutY + row) * 64 + kBoss15ClutX / 16), colours));
    }
    return out;
}

std::vector<ModelObjectDesc> sample_boss15_drone_model() {
    MeshBuilder m;
    m.pyramid({0, 0, 0}, 90, 90, 110, rgb(220, 60, 60));
    m.pyramid({0, 0, 0}, 90, 90, -110, rgb(120, 30, 30));
    return {m.object()};
}

// ---- The stage-13 boss ---------------------------------------------------------------------

std::vector<ModelObjectDesc> sample_boss13_body_model() {
    // Each object around its node; the front (the jaw) toward -x.
    constexpr u32 kHull = rgb(110, 90, 130), kCore = rgb(230, 80, 120), kGun = rgb(170, 170, 190),
                  kGunDark = rgb(120, 120, 140), kJaw = rgb(200, 190, 120), kFin = rgb(90, 80, 100);
    const BossPiece pieces[kBoss13BodyObjects] = {
        /* 0 hull       */ {{0, 0, 0}, {450, 250, 110}, kHull},
        /* 1 core       */ {{0, 0, 60}, {90, 120, 90}, kCore},
        /* 2 nose       */ {{-40, 0, -40}, {70, 90, 50}, kHull},
        /* 3 side gun   */ {{0, 0, 0}, {60, 40, 40}, kGun},
        /* 4 side gun   */ {{0, 0, 0}, {60, 40, 40}, kGunDark},
        /* 5 upper jaw  */ {{-50, 0, 0}, {70, 70, 20}, kJaw},
        /* 6 lower jaw  */ {{-50, 0, 0}, {70, 70, 20}, kJaw},
        /* 7 fin        */ {{0, 0, 60}, {40, 10, 60}, kFin},
    };
    std::vector<ModelObjectDesc> objects;
    for (const BossPiece& p : pieces) objects.push_back(MeshBuilder().box(p.centre, p.half, p.colour).object());
    return objects;
}

std::vector<ModelObjectDesc> sample_boss13_arm_model(u32 side) {
    constexpr u32 kArm = rgb(130, 120, 150), kPodColour = rgb(90, 200, 170), kTip = rgb(240, 230, 200);
    const BossPiece pieces[kBoss13ArmObjects] = {
        /* 0 root        */ {{0, 0, 0}, {80, 80, 60}, kArm},
        /* 1 pod 0 key   */ {{-75, 0, 0}, {110, 70, 60}, kPodColour},
        /* 2 pod 0 arm   */ {{-150, 0, 0}, {150, 40, 40}, kArm},
        /* 3 pod 0 tip   */ {{-150, 0, 0}, {160, 30, 30}, kTip},
        /* 4 (unused)    */ {{0, 0, 0}, {10, 10, 10}, kArm},
        /* 5 pod 1 key   */ {{-120, -50, 0}, {120, 70, 60}, kPodColour},
        /* 6 pod 1 tip   */ {{-150, -50, 0}, {150, 30, 30}, kTip},
        /* 7 (unused)    */ {{0, 0, 0}, {10, 10, 10}, kArm},
        /* 8 pod 2 key   */ {{0, -60, 0}, {90, 90, 60}, kPodColour},
        /* 9 pod 2 arm   */ {{-50, -100, 0}, {60, 100, 40}, kArm},
        /* 10 pod 2 tip  */ {{-150, -50, 0}, {150, 30, 30}, kTip},
    };
    std::vector<ModelObjectDesc> objects;
    for (BossPiece p : pieces) {
        if (side) p.centre.y = -p.centre.y;
        objects.push_back(MeshBuilder().box(p.centre, p.half, p.colour).object());
    }
    return objects;
}

std::vector<ModelObjectDesc> sample_boss13_beam_frame_model() {
    MeshBuilder m;
    m.box({0, 0, 0}, {10, 10, 10}, rgb(255, 255, 255));
    return {m.object()};
}


std::vector<TimImage> sample_boss13_images() {
    std::vector<TimImage> out;
    // The beam: a strip 32 texels across, brightest along its middle.
    out.push_back(four_bit_image(576, 256, 32, 128, [](int u, int v) {
        const int d = u < 16 ? 15 - u : u - 16;
        return std::max(0, 15 - d - ((v / 4) % 2)) * (d < 14 ? 1 : 0);
    }));
    out.push_back(clut_row_image(0x4038, ramp(31, 10, 26)));
    // The web: a mesh of threads 8 texels apart.
    out.push_back(four_bit_image(960, 0, 64, 64, [](int u, int v) {
        const int a = u % 8, b = v % 8, c = (u + v) % 11;
        return a == 0 || b == 0 ? 15 : c == 0 ? 9 : 2;
    }));
    for (int k = 0; k < 16; ++k)
        out.push_back(clut_row_image(u16(0x46FD + 64 * (k % 8) + k / 8), ramp(6 + k, 31 - k, 31)));
    out.push_back(clut_row_image(0x44F1, ramp(31, 31, 31)));
    return out;
}

std::vector<ModelObjectDesc> sample_beam_model() {
    MeshBuilder m;
    m.box({2470, 0, 0}, {2470, 90, 90}, rgb(255, 150, 230));
    return {m.object()};
}

// ---- The stage-19 boss ---------------------------------------------------------------------

std::vector<ModelObjectDesc> sample_boss19_model() {
    // Each half's node is turned a quarter about z: its -y is the root's +x.
    MeshBuilder a, b;
    for (const i32 side : {-1, 1}) {
        MeshBuilder& m = side < 0 ? a : b;
        m.box({0, side * 130, 0}, {80, 110, 46}, rgb(120, 110, 170));
        m.box({0, side * 250, 0}, {40, 20, 30}, rgb(250, 200, 90));
        m.box({90, side * 90, 0}, {20, 70, 20}, rgb(200, 200, 220));
        m.box({-90, side * 90, 0}, {20, 70, 20}, rgb(200, 200, 220));
    }
    return {a.object(), b.object()};
}

std::vector<ModelObjectDesc> sample_ring_turret_model() {
    MeshBuilder m;
    m.box({0, 0, 0}, {24, 24, 24}, rgb(230, 120, 60));
    return {m.object()};
}

namespace {
// A lit box of 8 corners and 6 outward normals.
constexpr i16 kSatelliteHalf[3][3] = {{24, 32, 70}, {24, 32, 110}, {44, 44, 56}};  // base, plus, minus
ModelObjectDesc lit_box(const i16 (&h)[3], u32 colour) {
    ModelObjectDesc o;
    for (int i = 0; i < 8; ++i)
        o.vertices.push_back({i16(i & 1 ? h[0] : -h[0]), i16(i & 2 ? h[1] : -h[1]), i16(i & 4 ? h[2] : -h[2]), 0});
    const i16 n = 4096;
    o.normals = {{0, 0, i16(-n), 0}, {0, 0, n, 0}, {n, 0, 0, 0}, {i16(-n), 0, 0, 0}, {0, n, 0, 0}, {0, i16(-n), 0, 0}};
    const u8 faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 3, 7}, {4, 0, 6, 2}, {2, 3, 6, 7}, {4, 5, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        ModelPrimitiveDesc p;
        p.kind = 6;  // lit flat quad
        for (int k = 0; k < 4; ++k) p.v[k] = faces[f][k];
        p.n[0] = u8(f);
        p.colour[0] = colour;
        o.primitives.push_back(p);
    }
    return o;
}
}  // namespace

std::vector<ModelObjectDesc> sample_satellite_form(i32 form) {
    const u32 colours[3] = {rgb(90, 200, 230), rgb(120, 240, 160), rgb(240, 140, 200)};
    const i32 row = form == 0 ? 0 : form > 0 ? 1 : 2;
    return {lit_box(kSatelliteHalf[row], colours[row])};
}

// Stage 13's drone: a flat folded box that unfolds in two stages, first
// spreading its wings (x), then, from a shape twice as deep, stretching its
// body (y).
constexpr i16 kDroneHalf[3][3] = {{40, 50, 12}, {110, 50, 12}, {110, 50, 24}};  // folded, unfolded, second start
constexpr i16 kDroneSecondStretch = 40;

std::vector<ModelObjectDesc> sample_drone_model() { return {lit_box(kDroneHalf[0], rgb(200, 90, 60))}; }

std::vector<u8> sample_drone_morph(i32 stage) {
    const ModelObjectDesc base = lit_box(kDroneHalf[0], 0), open = lit_box(kDroneHalf[1], 0);
    const ModelObjectDesc second = lit_box(kDroneHalf[2], 0);
    MorphPartDesc part;
    if (stage == 2) {  // the second stage's start shape: complete lists
        part.vertex_deltas = second.vertices;
        part.normal_deltas = second.normals;
    } else {
        for (size_t i = 0; i < base.vertices.size(); ++i) {
            const ModelVector& v = second.vertices[i];
            part.vertex_deltas.push_back(stage == 1 ? ModelVector{i16(open.vertices[i].x - base.vertices[i].x), 0, 0, 0}
                                                    : ModelVector{0, i16(v.y > 0 ? kDroneSecondStretch : -kDroneSecondStretch), 0, 0});
        }
        part.normal_deltas.assign(base.normals.size(), ModelVector{0, 0, 0, 0});
    }
    return write_morph_table({part}, MorphRowOrder::CountThenFirst);
}

std::vector<u8> sample_satellite_morph(bool plus) {
    const ModelObjectDesc base = lit_box(kSatelliteHalf[0], 0), to = lit_box(kSatelliteHalf[plus ? 1 : 2], 0);
    MorphPartDesc part;
    for (size_t i = 0; i < base.vertices.size(); ++i)
        part.vertex_deltas.push_back({i16(to.vertices[i].x - base.vertices[i].x),
                                      i16(to.vertices[i].y - base.vertices[i].y),
                                      i16(to.vertices[i].z - base.vertices[i].z), 0});
    part.normal_deltas.assign(base.normals.size(), ModelVector{0, 0, 0, 0});
    return write_morph_table({part}, MorphRowOrder::CountThenFirst);
}

std::vector<ModelObjectDesc> sample_morph_flyer_body_model() {
    MeshBuilder m;
    m.hull({{130, 0, 0}, {30, 40, 0}, {-90, 30, 0}, {-90, -30, 0}, {30, -40, 0}}, 24, -20, 10, rgb(90, 110, 200));
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_morph_flyer_wings_model() {
    MeshBuilder left, right;
    left.tapered_box({-10, 80, 0}, {40, 50, 6}, 4, rgb(230, 230, 250));
    right.tapered_box({-10, -80, 0}, {40, 50, 6}, 4, rgb(230, 230, 250));
    return {left.object(), right.object()};
}

std::vector<u8> sample_morph_flyer_table() {
    // Every vertex of a wing moves out by its distance from the body's
    // axis, the outer ones swept back.
    std::vector<MorphPartDesc> parts;
    for (const ModelObjectDesc& wing : sample_morph_flyer_wings_model()) {
        MorphPartDesc part;
        for (const ModelVector& v : wing.vertices) {
            const bool outer = std::abs(v.y) > 80;
            part.vertex_deltas.push_back({i16(outer ? -60 : 0), v.y, 0, 0});
        }
        parts.push_back(part);
    }
    return write_morph_table(parts, MorphRowOrder::CountThenFirst);
}

// ---- Files ---------------------------------------------------------------------------------

std::vector<u8> kept_words_file(const std::vector<std::pair<u32, std::vector<u8>>>& blocks) {
    std::vector<u8> kept(kKeptTagWords * 4, 0);
    for (const auto& [word, bytes] : blocks) {
        assert(word * 4 >= kept.size() && "sample file: blocks overlap or run out of order");
        kept.resize(word * 4, 0);
        kept.insert(kept.end(), bytes.begin(), bytes.end());
        while (kept.size() % 4) kept.push_back(0);
    }
    host::store_le32(kept, 0, kTagKept);
    host::store_le32(kept, 4, u32(kept.size() / 4 - kKeptTagWords));
    host::append_le32(kept, kTagEnd);
    return kept;
}

std::vector<u8> model_entries_file(const std::vector<std::pair<u32, std::vector<ModelObjectDesc>>>& models) {
    std::vector<std::pair<u32, std::vector<u8>>> blocks;
    for (const auto& [entry, objects] : models) blocks.emplace_back(entry + 1, write_model(objects));
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return kept_words_file(blocks);
}

std::vector<u8> sample_ship_file() {
    std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> models;
    for (u32 s = 0; s < kShipCount; ++s) models.emplace_back(kShipEntries[s], sample_ship_model(s));
    return model_entries_file(models);
}

std::vector<u8> sample_boss_file() {
    // The bit's morph table: both shells part without changing shape (no
    // deltas), so every row is empty.
    std::vector<u8> morph;
    const u32 rows = 3;
    host::append_le32(morph, 0);
    host::append_le32(morph, (8 + 16 * rows) / 4);
    host::append_le32(morph, (8 + 16 * rows) / 4);
    morph.resize(12 + 16 * rows, 0);
    return kept_words_file({{3, write_model(sample_boss_model())},
                            {kBitModelWord, write_model(sample_bit_model())},
                            {kBitMorphWord, morph},
                            {kBossMissileWord, write_model(sample_missile_model())}});
}

}  // namespace tools

namespace tools {

namespace {

// The final boss by part, each piece in its own node's frame (the boss
// places the nodes): core, shell, four flare mounts, four pods, two side
// turrets with three barrels each, four hatches with four studs each.
constexpr u32 kFbCore = rgb(200, 70, 70), kFbShell = rgb(120, 130, 150), kFbGlow = rgb(255, 230, 150),
              kFbPod = rgb(200, 160, 70), kFbTurret = rgb(90, 170, 120), kFbBarrel = rgb(60, 90, 70),
              kFbHatch = rgb(150, 110, 170), kFbStud = rgb(210, 200, 220);
struct FbPiece {
    MeshBuilder::Vec centre, half;
    u32 colour;
};
constexpr FbPiece kFbPieces[38] = {
    {{0, 0, 0}, {380, 280, 260}, kFbCore},      {{0, 0, 330}, {460, 420, 60}, kFbShell},
    {{0, 0, 0}, {70, 70, 70}, kFbGlow},         {{0, 0, 0}, {70, 70, 70}, kFbGlow},
    {{0, 0, 0}, {70, 70, 70}, kFbGlow},         {{0, 0, 0}, {70, 70, 70}, kFbGlow},
    {{-60, 0, 0}, {120, 90, 90}, kFbPod},       {{-60, 0, 0}, {120, 90, 90}, kFbPod},
    {{-60, 0, 0}, {120, 90, 90}, kFbPod},       {{-60, 0, 0}, {120, 90, 90}, kFbPod},
    {{0, 0, 0}, {120, 90, 90}, kFbTurret},      {{-220, -50, 0}, {100, 15, 15}, kFbBarrel},
    {{-220, 0, 0}, {100, 15, 15}, kFbBarrel},   {{-220, 50, 0}, {100, 15, 15}, kFbBarrel},
    {{0, 0, 0}, {120, 90, 90}, kFbTurret},      {{-220, -50, 0}, {100, 15, 15}, kFbBarrel},
    {{-220, 0, 0}, {100, 15, 15}, kFbBarrel},   {{-220, 50, 0}, {100, 15, 15}, kFbBarrel},
    {{0, 0, 0}, {110, 110, 20}, kFbHatch},      {{60, 60, 40}, {25, 25, 20}, kFbStud},
    {{60, -60, 40}, {25, 25, 20}, kFbStud},     {{-60, 60, 40}, {25, 25, 20}, kFbStud},
    {{-60, -60, 40}, {25, 25, 20}, kFbStud},    {{0, 0, 0}, {110, 110, 20}, kFbHatch},
    {{60, 60, 40}, {25, 25, 20}, kFbStud},      {{60, -60, 40}, {25, 25, 20}, kFbStud},
    {{-60, 60, 40}, {25, 25, 20}, kFbStud},     {{-60, -60, 40}, {25, 25, 20}, kFbStud},
    {{0, 0, 0}, {110, 110, 20}, kFbHatch},      {{60, 60, 40}, {25, 25, 20}, kFbStud},
    {{60, -60, 40}, {25, 25, 20}, kFbStud},     {{-60, 60, 40}, {25, 25, 20}, kFbStud},
    {{-60, -60, 40}, {25, 25, 20}, kFbStud},    {{0, 0, 0}, {110, 110, 20}, kFbHatch},
    {{60, 60, 40}, {25, 25, 20}, kFbStud},      {{60, -60, 40}, {25, 25, 20}, kFbStud},
    {{-60, 60, 40}, {25, 25, 20}, kFbStud},     {{-60, -60, 40}, {25, 25, 20}, kFbStud},
};

}  // namespace

std::vector<ModelObjectDesc> sample_final_boss_model() {
    std::vector<ModelObjectDesc> objects;
    for (const FbPiece& p : kFbPieces) objects.push_back(MeshBuilder().box(p.centre, p.half, p.colour).object());
    return objects;
}

std::vector<ModelObjectDesc> sample_ending_craft_model(int part) {
    MeshBuilder m;
    if (part == 0)
        m.hull({{0, 420, 0}, {240, -380, 0}, {-240, -380, 0}}, 70, -50, 10, rgb(220, 224, 236));
    else
        m.pyramid({0, -300, 40}, 20, 90, 180, rgb(200, 80, 60));
    return {m.object()};
}

std::vector<ModelObjectDesc> sample_ending_cradle_model(int part) {
    MeshBuilder m;
    if (part == 0)
        m.box({0, 0, -120}, {300, 300, 60}, rgb(90, 96, 110));
    else
        m.box({part % 2 ? 60 : -60, 0, 120}, {30, 30, 120}, rgb(150, 150, 160));
    return {m.object()};
}

}  // namespace tools
