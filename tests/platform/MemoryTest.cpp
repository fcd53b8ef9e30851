#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(MemoryTest, ImagesInTheirOwnMemoryStartCleared) {
    const struct {
        int width, height;
        QImage::Format format;
    } rows[] = {{1, 1, QImage::Format_ARGB32_Premultiplied},
                {1179, 2556, QImage::Format_RGB32},
                {3, 5, QImage::Format_RGB888}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        QImage image = imageInOwnMemory(row.width, row.height, row.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(row.width, row.height));
        EXPECT_EQ(image.format(), row.format);
        EXPECT_EQ(image.constScanLine(row.height - 1)[0], 0);
        image.scanLine(row.height - 1)[0] = 7;
        EXPECT_EQ(image.constScanLine(row.height - 1)[0], 7);
    }
    EXPECT_TRUE(imageInOwnMemory(0, 10, QImage::Format_RGB32).isNull());
}

TEST(MemoryTest, ResidentMemoryFallsWhenFreedMemoryIsReleased) {
    const ResidentMemory before = residentMemory();
    EXPECT_GT(before.current, 0);
    EXPECT_GE(before.peak, before.current);
    // Blocks below the allocator's mapping threshold, every other one freed: the freed
    // ones lie between live ones, so the heap keeps their pages until told otherwise.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.emplace_back(new char[64 * 1024]);
        std::fill_n(blocks.back().get(), 64 * 1024, char(i | 1));
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    const qint64 heldAfterFree = residentMemory().current;
    releaseFreedMemory();
    EXPECT_LT(residentMemory().current, heldAfterFree - 48 * 1024 * 1024);
}

// Last: the allocator's setting holds for the rest of the process.
TEST(MemoryTest, AnEndedThreadsHeapIsHandedBack) {
    returnFreedMemoryPromptly();
    releaseFreedMemory();
    const qint64 before = residentMemory().current;
    constexpr size_t BLOCK = 64 * 1024, BLOCKS = 400; // 25 MB
    std::thread worker([] {
        // A large image freed first, as a render does: left to itself the allocator would
        // now keep up to 32 MB at the top of this thread's heap.
        auto image = std::make_unique<char[]>(16 * 1024 * 1024);
        std::fill_n(image.get(), 16 * 1024 * 1024, char(1));
        image.reset();
        std::vector<std::unique_ptr<char[]>> blocks;
        for (size_t i = 0; i < BLOCKS; ++i) {
            blocks.emplace_back(new char[BLOCK]);
            std::fill_n(blocks.back().get(), BLOCK, char(i | 1));
        }
    });
    worker.join();
    releaseFreedMemory();
    EXPECT_LT(residentMemory().current, before + 8 * 1024 * 1024);
}

} // namespace
