#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/bytereader.h"
#include "core/system/kblockreader.h"
#include "temphome.h"

namespace kolvarin {
namespace {

// The reader over a file answers every call as ByteReader does over the same
// bytes: fields within a block, across a block's end, larger than a block,
// and beyond the end of the file.
TEST(BlockReader, ReadsAsByteReaderDoes)
{
    std::mt19937 random(11);
    std::string bytes(700 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    ktest::TempDir dir;
    const auto file = dir.write("data", bytes);

    for (int round = 0; round < 10; ++round) {
        TKBlockReader blocks;
        ASSERT_TRUE(blocks.Open(file.string()));
        ASSERT_EQ(blocks.Size(), bytes.size());
        ByteReader memory(bytes);
        while (memory.Remaining() > 0) {
            const unsigned kind = random() % 32;
            if (kind == 0) {
                uint32_t a = 0, b = 0;
                ASSERT_EQ(blocks.U32(a), memory.U32(b));
                EXPECT_EQ(a, b);
            } else {
                // Mostly small fields, some larger than a block, some past the end.
                const size_t count = kind == 1   ? random() % (400 * 1024)
                                     : kind == 2 ? memory.Remaining() + 1 + random() % 3
                                                 : random() % 300;
                std::string_view a, b;
                ASSERT_EQ(blocks.View(count, a), memory.View(count, b)) << count;
                ASSERT_TRUE(a == b) << memory.Position();
            }
            ASSERT_EQ(blocks.Position(), memory.Position());
            ASSERT_EQ(blocks.Remaining(), memory.Remaining());
        }
    }
}

TEST(BlockReader, RefusesWhatReadWholeFileRefuses)
{
    ktest::TempDir dir;
    const auto file = dir.write("data", std::string(100, 'x'));
    TKBlockReader missing, folder, large, empty;
    EXPECT_FALSE(missing.Open((dir.path() / "none").string()));
    EXPECT_FALSE(folder.Open(dir.path().string()));
    EXPECT_FALSE(large.Open(file.string(), 99));
    ASSERT_TRUE(empty.Open(dir.write("empty", "").string()));
    std::string_view view;
    EXPECT_TRUE(empty.View(0, view));
    EXPECT_FALSE(empty.View(1, view));
}

} // namespace
} // namespace kolvarin
