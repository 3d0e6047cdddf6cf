// The per-byte path of the detector allocates nothing: counted with a
// replacement of the global allocation functions of this test program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"
#include "tools/testsupport/packets/manual_clock.h"

namespace {
bool g_counting = false;
long g_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined: GCC would then see a pointer from operator new given to
// free and warn of a mismatch that the pair above makes right.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(DetectorAllocations, BytesThatCompleteNoPacketAllocateNothing)
{
    manual_clock::Reset();
    TDataProcessor dp;
    ConfigureMarkerAndTimeout(dp, "\r\n");
    int packets = 0;
    dp.OnDataPacket = [&](TObject*, TDataPacket*) { ++packets; };
    dp.ResetPackets();

    const std::string block(4096, '7');
    bool handled = false;
    g_counting = true;
    dp.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()), handled);
    dp.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()), handled);
    g_counting = false;
    EXPECT_EQ(g_allocations, 0);
    EXPECT_EQ(packets, 0);
    EXPECT_EQ(dp.DataPackets().Items(1)->DataCount(), 8192); // the timeout definition
}

} // namespace
