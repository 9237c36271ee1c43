// The window program's heap: a large block freed must not move the threshold for mapping blocks on their
// own, or the next pictures land inside the heap, whose freed middle stays with the program.
#include "platform/sdl/heap_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace gr {
namespace {

#if defined(__GLIBC__)
// Bytes in blocks that have a mapping of their own.
std::size_t mappedBytes() {
    return mallinfo2().hblkhd;
}

void* touched(std::size_t bytes) {
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    if (block != nullptr) block[0] = 1;
    return const_cast<char*>(block);
}

TEST(HeapPolicy, LargeBlocksStayMappedAndGoBackWhenFreedAfterALargerOneWent) {
    keepHeapCompact();
    // Larger than any free part an earlier test may have left inside the heap, which would serve it first.
    constexpr std::size_t kBlock = std::size_t{20} << 20;
    std::free(touched(std::size_t{30} << 20));  // a larger block went (the threshold moves up to 32 MB)
    const std::size_t before = mappedBytes();
    void* picture = touched(kBlock);
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(mappedBytes(), before + kBlock) << "the block went into the heap";
    std::free(picture);
    EXPECT_EQ(mappedBytes(), before) << "a freed picture's pages stay with the program";
    returnFreeHeap();  // safe at any time
}
#else
TEST(HeapPolicy, LargeBlocksStayMappedAndGoBackWhenFreedAfterALargerOneWent) {
    GTEST_SKIP() << "the C library has no such settings";
}
#endif

}  // namespace
}  // namespace gr
