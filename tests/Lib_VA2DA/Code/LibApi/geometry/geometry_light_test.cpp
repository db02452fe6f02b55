/*
 * Checks the lighting operations of the geometry library by their output colour and by the
 * registers, flags and colour queue they leave behind. A normal passes through the light matrix
 * and the light-colour matrix, the back colour is added, and the result scales the input colour;
 * the depth-cue forms then blend towards the far colour. Intensities are fixed point with 4096 as
 * 1.0. FLAG gathers bits over several calls, so tests clear it wherever a check must speak for one
 * call alone.
 */
#include "geometry_fixture.h"

namespace {

// Unit light and light-colour matrices, back colour 0.
class Lighting : public GeometryTest {
protected:
    // The base reset has to run first, since it would undo the two matrices. With both of them
    // unit, the intensity equals the normal: 4096 on x lights red alone.
    void SetUp() override {
        GeometryTest::SetUp();
        const Matrix unit = identity();
        set_light_matrix(&unit);
        set_light_color_matrix(&unit);
    }
    // Zeroes the fourth byte so that colours compare by r, g and b only.
    static ColorVector rgb(const ColorVector& c) { return ColorVector{c.r, c.g, c.b, 0}; }
};

TEST_F(Lighting, NormalColorProductAndClamps) {
    struct Case {
        ShortVector normal;
        ColorVector color;
        i32 back_r;
        ColorVector out;
        i16 ir1, ir2, ir3;
        u32 flag;
    };
    // The IR values are the products before the last shift by 4. In the first case 255 x 16 x 4096
    // >> 12 = 4080, and 4080 >> 4 = 255. In the second 200 x 16 x 8176 >> 12 = 6387, and 6387 >> 4
    // = 399, which is past 255.
    const Case cases[] = {
        {{0, 0, 4096, 0}, {128, 64, 255, 0x30}, 0, {0, 0, 255, 0}, 0, 0, 4080, 0},
        // u1 = 4096 + 4080 = 8176: red clamps to 255 with bit 21.
        {{4096, 0, 0, 0}, {200, 200, 200, 0x30}, 255, {255, 0, 0, 0}, 6387, 0, 0, 0x200000},
        // A light from behind: t1 clamps to 0 with bit 24.
        {{-4096, 0, 0, 0}, {200, 200, 200, 0x30}, 0, {0, 0, 0, 0}, 0, 0, 0, 0x1000000},
    };
    for (const auto& c : cases) {
        regs().FLAG = 0;
        set_back_color(c.back_r, 0, 0);
        ColorVector out{1, 2, 3, 0x77};
        light_normal_color(&c.normal, &c.color, &out);
        EXPECT_EQ(rgb(out), c.out);
        EXPECT_EQ(out.cd, 0x77);  // only r, g, b are written
        EXPECT_EQ(regs().IR1, c.ir1);
        EXPECT_EQ(regs().IR2, c.ir2);
        EXPECT_EQ(regs().IR3, c.ir3);
        EXPECT_EQ(regs().FLAG, c.flag);
        // The queue entry takes its fourth byte from the input colour, while the output keeps the
        // one it had.
        EXPECT_EQ(g_color_queue.RGB2, (ColorVector{c.out.r, c.out.g, c.out.b, 0x30}));
        EXPECT_EQ(regs().RGBC, c.color);
    }
}

TEST_F(Lighting, LargeIntensityClampsOrWrapsByOperation) {
    Matrix l = identity();
    l.m[0][0] = 20000;  // t1 = 20000 x 8192 >> 12 = 40000
    set_light_matrix(&l);
    const ShortVector n{8192, 0, 0, 0};
    const ColorVector color{16, 16, 16, 0};
    ColorVector out{};
    // The single-normal form clamps 40000 to 32767 and sets bit 24.
    light_normal_color(&n, &color, &out);
    EXPECT_EQ(out.r, 127);  // 256 x 32767 >> 16
    EXPECT_EQ(regs().IR1, 2047);
    EXPECT_EQ(regs().FLAG, 0x1000000u);

    // Cleared so that bit 24 below can only come from the three-normal form, which sets the same
    // bit although it ends at 0 instead of 127.
    regs().FLAG = 0;
    ColorVector o1{}, o2{};
    light_normals_color3(&n, &n, &n, &color, &out, &o1, &o2);
    EXPECT_EQ(out.r, 0);  // 40000 taken as 16 bits is negative: 0
    EXPECT_EQ(o2.r, 0);
    EXPECT_EQ(regs().IR1, 0);
    EXPECT_EQ(regs().FLAG, 0x1000000u);
}

TEST_F(Lighting, QueueShiftsForOneNormalAndIsRewrittenForThree) {
    const ShortVector n0{4096, 0, 0, 0}, n1{0, 4096, 0, 0}, n2{0, 0, 4096, 0};
    const ColorVector color{64, 64, 64, 0x34};
    ColorVector o[3]{};
    light_normal_color(&n0, &color, &o[0]);
    light_normal_color(&n1, &color, &o[0]);
    EXPECT_EQ(g_color_queue.RGB1, (ColorVector{64, 0, 0, 0x34}));
    EXPECT_EQ(g_color_queue.RGB2, (ColorVector{0, 64, 0, 0x34}));

    // The normals go in reverse order, so the queue shows that entries 0 to 2 follow the arguments
    // and that nothing of the two earlier calls is left.
    light_normals_color3(&n2, &n1, &n0, &color, &o[0], &o[1], &o[2]);
    EXPECT_EQ(g_color_queue.RGB0, (ColorVector{0, 0, 64, 0x34}));
    EXPECT_EQ(g_color_queue.RGB1, (ColorVector{0, 64, 0, 0x34}));
    EXPECT_EQ(g_color_queue.RGB2, (ColorVector{64, 0, 0, 0x34}));
    EXPECT_EQ(rgb(o[0]), (ColorVector{0, 0, 64, 0}));
    EXPECT_EQ(rgb(o[2]), (ColorVector{64, 0, 0, 0}));
    // Registers end with normal 2's values.
    EXPECT_EQ(regs().IR1, 1024);
    EXPECT_EQ(regs().MAC1, 1024);
    EXPECT_EQ(regs().IR3, 0);
    EXPECT_EQ(regs().V0.z, 4096);
    EXPECT_EQ(regs().V2.x, 4096);
}

TEST_F(Lighting, DepthCueBlendsTowardsFarColour) {
    set_back_color(256, 256, 256);  // u = 4096 in every channel with a zero normal
    set_far_color(16, 32, 48);
    const ShortVector zero{0, 0, 0, 0};
    const ColorVector grey{128, 128, 128, 0x3C};
    ColorVector out{};
    // Weight 0 keeps the lit colour and weight 4096 gives the far colour.
    light_normal_color_depth_cue(&zero, &grey, 0, &out);
    EXPECT_EQ(rgb(out), (ColorVector{128, 128, 128, 0}));
    light_normal_color_depth_cue(&zero, &grey, 4096, &out);
    EXPECT_EQ(rgb(out), (ColorVector{16, 32, 48, 0}));
    EXPECT_EQ(regs().IR0, 4096);
    EXPECT_EQ(regs().FLAG, 0u);

    // QUIRK: with colour x u not a multiple of 256 the full blend ends one
    // below the far colour.
    set_back_color(257, 257, 257);
    // 129 x (257 x 16) = 530448 leaves a remainder of 16 when divided by 256, and the rounding
    // turns the far red of 16 into 15.
    const ColorVector odd{129, 129, 129, 0};
    light_normal_color_depth_cue(&zero, &odd, 4096, &out);
    EXPECT_EQ(out.r, 15);

    ColorVector o1{}, o2{};
    light_normals_color3_depth_cue(&zero, &zero, &zero, &odd, 4096, &out, &o1, &o2);
    EXPECT_EQ(o2.r, 15);
    EXPECT_EQ(g_color_queue.RGB0.r, 15);
}

TEST_F(Lighting, DepthCueFormsWrapLargeValuesToZero) {
    // u = 32768 wraps to a negative 16-bit value and ends as 0 (bit 24),
    // where light_normal_color would clamp it to 32767.
    set_back_color(2048, 0, 0);
    const ShortVector zero{0, 0, 0, 0};
    const ColorVector color{1, 1, 1, 0};
    ColorVector out{};
    light_normal_color_depth_cue(&zero, &color, 0, &out);
    EXPECT_EQ(regs().IR1, 0);
    EXPECT_EQ(regs().FLAG, 0x1000000u);

    regs().FLAG = 0;
    light_normal_color(&zero, &color, &out);
    EXPECT_EQ(regs().IR1, 127);  // 16 x 32767 >> 12
    EXPECT_EQ(regs().FLAG, 0x1000000u);

    // The fog difference is clamped too: far colour 4095 x 16 x 256 - 0.
    regs().FLAG = 0;
    set_back_color(0, 0, 0);
    set_far_color(4095, 0, 0);
    light_normal_color_depth_cue(&zero, &color, 4096, &out);
    // Only bit 24 is tested, so other bits raised by the same call, for instance by red reaching
    // its limit, do not matter.
    EXPECT_EQ(regs().FLAG & 0x1000000u, 0x1000000u);
    EXPECT_EQ(out.r, 255);
}

TEST_F(Lighting, IntensityForms) {
    const LongVector intensity{4096, 65536 + 2048, 40000};
    const ColorVector color{128, 128, 128, 0x2C};
    ColorVector out{};
    light_intensity_color(&intensity, &color, &out);
    // IR2 takes the low 16 bits (2048); 40000 wraps negative and ends as 0.
    EXPECT_EQ(rgb(out), (ColorVector{128, 64, 0, 0}));
    // The third channel reports its clamp in bit 22, where the first channel uses bit 24.
    EXPECT_EQ(regs().FLAG, 0x400000u);
    EXPECT_EQ(g_color_queue.RGB2.cd, 0x2C);

    set_far_color(0, 0, 0);
    // Weight 2048 is one half, and with a black far colour it halves the result above: 128 to 64
    // and 64 to 32.
    light_intensity_color_depth_cue(&intensity, &color, 2048, &out);
    EXPECT_EQ(rgb(out), (ColorVector{64, 32, 0, 0}));

    LongVector li{};
    const ShortVector down{0, -4096, 0, 0};
    light_intensity_vector(&down, &li);
    EXPECT_EQ(li.x, 0);
    EXPECT_EQ(li.y, 0);
    EXPECT_EQ(li.z, 0);
    const ShortVector up{100, 4096, 0, 0};
    // Clears what the earlier calls gathered, so that the check for 0 below concerns this vector
    // alone.
    regs().FLAG = 0;
    light_intensity_vector(&up, &li);
    EXPECT_EQ(li.x, 100);
    EXPECT_EQ(li.y, 4096);
    EXPECT_EQ(regs().FLAG, 0u);
}

TEST_F(Lighting, KeepsProjectionFlags) {
    const Matrix m = identity();
    set_rotation(&m);
    set_translation(&m);
    set_projection_distance(176);
    const ShortVector v{10, 10, 87, 0};
    ScreenXY s{};
    i32 dq = 0;
    u32 flag = 0;
    project_vertex(&v, &s, &dq, &flag);
    // The last check means something only if the projection left flags behind, so the test stops
    // here when it did not.
    ASSERT_EQ(flag, 0x80027000u);

    set_back_color(255, 0, 0);
    const ShortVector n{4096, 0, 0, 0};
    const ColorVector color{200, 200, 200, 0};
    ColorVector out{};
    // The same sum as the 8176 case above: red passes 255, and bit 21 joins the projection's bits
    // instead of replacing them.
    light_normal_color(&n, &color, &out);
    EXPECT_EQ(regs().FLAG, 0x80027000u | 0x200000u);
}

TEST_F(Lighting, DepthCueDistance) {
    set_depth_cue_distance(1000, 176);
    EXPECT_EQ(g_depth_cue.DQA, -256);
    EXPECT_EQ(g_depth_cue.DQB, 5120 << 12);
    // A 0 in either argument gives a DQA of 0.
    set_depth_cue_distance(0, 176);  // no fog range
    EXPECT_EQ(g_depth_cue.DQA, 0);
    EXPECT_EQ(g_depth_cue.DQB, 0);
    set_depth_cue_distance(1000, 0);
    EXPECT_EQ(g_depth_cue.DQA, 0);
}

}  // namespace
