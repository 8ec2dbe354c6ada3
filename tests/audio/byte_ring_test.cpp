// The recorder's ring: blocks go in whole or not at all, come out in order across the wrap, and a
// producer and a consumer on two threads see each other's bytes complete.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/byte_ring.h"

namespace {

std::vector<uint8_t> Take(ByteRing& ring) {
    std::vector<uint8_t> out;
    const uint8_t* run = nullptr;
    for (size_t n = ring.Peek(&run); n > 0; n = ring.Peek(&run)) {
        out.insert(out.end(), run, run + n);
        ring.Consume(n);
    }
    return out;
}

TEST(ByteRing, WholeBlocksInOrderAcrossTheWrapAndNothingWhenFull) {
    ByteRing ring(16);
    const uint8_t a[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(ring.Push(a, 10));
    EXPECT_FALSE(ring.Push(a, 7));  // 6 bytes of room: refused whole
    EXPECT_EQ(Take(ring), std::vector<uint8_t>(a, a + 10));
    ASSERT_TRUE(ring.Push(a, 10));  // 6 bytes before the wrap, 4 after
    const uint8_t* run = nullptr;
    EXPECT_EQ(ring.Peek(&run), 6u);
    EXPECT_EQ(Take(ring), std::vector<uint8_t>(a, a + 10));
    ASSERT_TRUE(ring.Push(a, 10));
    ASSERT_TRUE(ring.Push(a, 6));  // exactly full
    EXPECT_FALSE(ring.Push(a, 1));
    ring.Clear();
    EXPECT_EQ(ring.Peek(&run), 0u);
}

TEST(ByteRing, ProducerAndConsumerOnTwoThreads) {
    ByteRing ring(1024);
    constexpr int kBlocks = 20000;
    std::thread producer([&] {
        uint8_t block[37];
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < 37; ++i)
                block[i] = static_cast<uint8_t>(b * 37 + i);
            while (!ring.Push(block, sizeof block))
                std::this_thread::yield();
        }
    });
    size_t received = 0;
    bool inOrder = true;
    while (received < size_t{kBlocks} * 37) {
        const uint8_t* run = nullptr;
        const size_t n = ring.Peek(&run);
        for (size_t i = 0; i < n; ++i)
            inOrder = inOrder && run[i] == static_cast<uint8_t>(received + i);
        ring.Consume(n);
        received += n;
        if (n == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
}

}  // namespace
