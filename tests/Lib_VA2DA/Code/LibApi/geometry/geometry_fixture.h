// Shared set-up of the geometry library tests: every test starts from the
// registers as they are at program start.
#pragma once
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/geometry.h"

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { geometry_reset(); }
    void TearDown() override { geometry_reset(); }

    static Matrix identity() {
        Matrix m{};
        matrix_identity3(&m);
        return m;
    }
    static Matrix make(std::initializer_list<i16> e, i32 tx = 0, i32 ty = 0, i32 tz = 0) {
        Matrix m{};
        auto it = e.begin();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m.m[i][j] = *it++;
        m.t[0] = tx;
        m.t[1] = ty;
        m.t[2] = tz;
        return m;
    }
    static GeometryRegisters& regs() { return g_geometry_registers; }
};

inline bool same_rotation(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.m[i][j] != b.m[i][j]) return false;
    return true;
}
