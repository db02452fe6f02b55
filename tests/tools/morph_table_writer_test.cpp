// The morph tables the model writer lays out, read back by the documented
// addressing: a part's deltas start at table + 4 + 4 x base + 8 x index.
#include <gtest/gtest.h>

#include "host/le_bytes.h"
#include "tools/model_writer.h"

namespace {

// The expected values come straight from the two part descriptions, so the test holds no second
// copy of the table's contents. The table is written once in each row order and decoded by hand,
// because the order changes which field is 32 bits wide.
TEST(MorphTableWriter, RowsAndDeltasByTheDocumentedAddressing) {
    std::vector<tools::MorphPartDesc> parts(2);
    parts[0].first_vertex = 3;
    parts[0].vertex_deltas = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    parts[0].first_normal = 1;
    parts[0].normal_deltas = {{-7, 0, 7, 0}};
    parts[1].first_vertex = 9;
    parts[1].vertex_deltas = {{10, 11, 12, 0}};
    parts[1].normal_deltas = {{20, 21, 22, 0}, {23, 24, 25, 0}};
    for (auto order : {tools::MorphRowOrder::FirstThenCount, tools::MorphRowOrder::CountThenFirst}) {
        const bool first_then_count = order == tools::MorphRowOrder::FirstThenCount;
        const std::vector<u8> t = tools::write_morph_table(parts, order);
        const u8* p = t.data();
        // Both bases count 32-bit words from table + 4, not from the table's start. With two
        // 16-byte rows after the 12-byte head, a base of 10 gives 4 + 4 x 10 = 44, the first byte
        // past the rows.
        const u32 vertex_base = host::load_le32(p + 4), normal_base = host::load_le32(p + 8);
        for (u32 part = 0; part < 2; ++part) {
            SCOPED_TRACE(part);
            const u8* row = p + 12 + 16 * part;
            const tools::MorphPartDesc& s = parts[part];
            // Whichever value comes first in the row order is the 32-bit one, and the other is the
            // 16-bit one at + 6 or + 14. The start index stays at + 4 and + 12 in both orders.
            const u32 vertex_count = first_then_count ? host::load_le16(row + 6) : host::load_le32(row);
            const u32 first_vertex = first_then_count ? host::load_le32(row) : host::load_le16(row + 6);
            const u32 normal_count = first_then_count ? host::load_le16(row + 14) : host::load_le32(row + 8);
            const u32 first_normal = first_then_count ? host::load_le32(row + 8) : host::load_le16(row + 14);
            EXPECT_EQ(vertex_count, s.vertex_deltas.size());
            EXPECT_EQ(first_vertex, s.first_vertex);
            EXPECT_EQ(normal_count, s.normal_deltas.size());
            EXPECT_EQ(first_normal, s.first_normal);
            const u8* vertices = p + 4 + 4 * vertex_base + 8 * host::load_le16(row + 4);
            const u8* normals = p + 4 + 4 * normal_base + 8 * host::load_le16(row + 12);
            for (u32 i = 0; i < vertex_count; ++i)
                EXPECT_EQ(i16(host::load_le16(vertices + 8 * i + 4)), s.vertex_deltas[i].z);
            // Vertices are checked by z and normals by x, so the two loops cover both ends of a
            // delta. The cast to i16 restores the sign: -7 is stored as 0xFFF9 and would otherwise
            // read as 65529.
            for (u32 i = 0; i < normal_count; ++i)
                EXPECT_EQ(i16(host::load_le16(normals + 8 * i)), s.normal_deltas[i].x);
        }
        // Head of 12 bytes, two rows of 16, then six deltas of 8 (two and one for vertices, one
        // and two for normals): 92 bytes with no padding.
        EXPECT_EQ(t.size(), 12u + 32 + 8 * 6);
    }
}

}  // namespace
