// Port names and the stored settings record: the portable parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <string>
#include <vector>

#include "components/serial/tests/com_config_sizes.h"
#include "components/serial/receive_queue.h"
#include "components/serial/serial_config_record.h"
#include "components/serial/serial_line_errors.h"
#include "components/serial/serial_port_names.h"

namespace {

// The whole name must match: "COM" in either case, then digits that don't start with zero, with no
// sign or blank around them. Everything else gives -1. The last two cases pin the upper edge:
// 2147483647 is still a number, and one more gives -1 instead of wrapping.
TEST(ComPortNumber, ReadsOnlyComFollowedByANumber)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"COM1", 1},
        {"COM10", 10},
        {"com3", 3},
        {"Com255", 255},
        {"COM256", 256},
        {"COM0", -1},
        {"COM", -1},
        {"COM01", -1},
        {"COM1 ", -1},
        {" COM1", -1},
        {"COM-1", -1},
        {"COM+1", -1},
        {"LPT1", -1},
        {"CNCA0", -1},
        {"", -1},
        {"COM99999999999", -1},
        {"COM2147483647", 2147483647},
        {"COM2147483648", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ComPortNumber(c.name), c.number) << c.name;
}

TEST(SortComPortNames, AscendingByNumberNotByText)
{
    // Compared as text, COM10 would come before COM3, because '1' sorts before '3'.
    EXPECT_EQ(SortComPortNames({"COM10", "COM3", "COM1"}),
              (std::vector<std::string>{"COM1", "COM3", "COM10"}));
    EXPECT_EQ(SortComPortNames({"COM2", "COM12", "COM100", "COM21", "COM1"}),
              (std::vector<std::string>{"COM1", "COM2", "COM12", "COM21", "COM100"}));
}

TEST(SortComPortNames, DropsOtherNamesAndDuplicates)
{
    // COM0 goes the same way as CNCA0 and the empty name, as it has no valid port number. "com4"
    // and "COM4" count as one port, and the result is in capitals although the small spelling came
    // first.
    EXPECT_EQ(SortComPortNames({"CNCA0", "com4", "COM4", "", "COM0", "COM2"}),
              (std::vector<std::string>{"COM2", "COM4"}));
    EXPECT_TRUE(SortComPortNames({}).empty());
}

TEST(ComConfigRecord, LaysOutPortDcbAndTimeoutsIn49Bytes)
{
    TComConfigRecord record;
    record.PortNumber = 7;
    // The two fields get ranges that don't overlap, 100 to 127 and 200 to 219, so a swapped or
    // shifted field shows up as a wrong value.
    std::iota(record.Dcb.begin(), record.Dcb.end(), uint8_t{100});
    std::iota(record.Timeouts.begin(), record.Timeouts.end(), uint8_t{200});
    const auto bytes = EncodeComConfig(record);
    ASSERT_EQ(bytes.size(), 49u);
    EXPECT_EQ(bytes[0], 7);
    // Byte 0 is the port number, 1 to 28 the Dcb and 29 to 48 the Timeouts: 1 + 28 + 20 = 49.
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(bytes[1 + i], 100 + i);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(bytes[29 + i], 200 + i);

    const auto decoded = DecodeComConfig(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->PortNumber, 7);
    EXPECT_EQ(decoded->Dcb, record.Dcb);
    EXPECT_EQ(decoded->Timeouts, record.Timeouts);
}

TEST(ComConfigRecord, OtherSizesAreNotARecord)
{
    // The buffer must be at least as long as the largest size tried, so that a decoder that did
    // read would stay inside it.
    std::vector<uint8_t> bytes(60, 1);
    for (size_t size : kComConfigOtherSizes) EXPECT_FALSE(DecodeComConfig(bytes.data(), size)) << size;
    // Here the size is right, so the null pointer alone has to cause the refusal.
    EXPECT_FALSE(DecodeComConfig(nullptr, 49));
}

// Known bits are named in a fixed order, and the bits left over follow as one hex number of at
// least four digits. For 0x000F002C, 0x4 gives parity and 0x8 framing, which leaves 0xF0020.
TEST(LineErrorLine, NamesEachErrorOfTheDriver)
{
    const struct {
        uint32_t errors;
        const char* text;
    } cases[] = {
        {0x0004, "Line error on COM3: parity"},
        {0x0008, "Line error on COM3: framing"},
        {0x0010, "Line error on COM3: break"},
        {0x0002, "Line error on COM3: overrun"},
        {0x0001, "Line error on COM3: input queue overflow"},
        {0x000C, "Line error on COM3: parity, framing"},
        {0x0104, "Line error on COM3: parity, 0x0100"},
        {0x8000, "Line error on COM3: 0x8000"},
        {0x0020, "Line error on COM3: 0x0020"},
        {0x0AC0, "Line error on COM3: 0x0AC0"},
        {0xFFFF0000, "Line error on COM3: 0xFFFF0000"},
        {0x000F002C, "Line error on COM3: parity, framing, 0xF0020"},
    };
    for (const auto& c : cases) EXPECT_EQ(LineErrorLine("COM3", c.errors), c.text) << c.errors;
    EXPECT_EQ(LineErrorText(0), "");
}

std::vector<uint8_t> Seq(size_t n, uint8_t start)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

TEST(ReceiveQueue, BlocksComeOutWholeInOrderWithTheirArrivalTicks)
{
    // The capacity is exactly 4 + 6, so the second block fills the queue to the last byte.
    TReceiveQueue queue(10);
    const auto a = Seq(4, 1), b = Seq(6, 50);
    EXPECT_TRUE(queue.Push(a.data(), a.size(), 111));
    EXPECT_TRUE(queue.Push(b.data(), 0, 112)); // nothing: no block
    EXPECT_TRUE(queue.Push(b.data(), b.size(), 113));
    EXPECT_EQ(queue.Size(), 10u);
    EXPECT_EQ(queue.Room(), 0u);
    // Full: a further block is refused whole, nothing of it is kept.
    EXPECT_FALSE(queue.Push(a.data(), 1, 114));
    EXPECT_EQ(queue.Size(), 10u);

    auto first = queue.Pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Bytes, a);
    EXPECT_EQ(first->ArrivalTick, 111u);
    // Popping the 4-byte block frees just its own room; the 6 bytes of the second still count.
    EXPECT_EQ(queue.Room(), 4u);
    auto second = queue.Pop();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Bytes, b);
    // 113 and not 112: the empty push succeeded but left no entry behind.
    EXPECT_EQ(second->ArrivalTick, 113u);
    EXPECT_FALSE(queue.Pop());
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(ReceiveQueue, NoticesAreTakenOnce)
{
    TReceiveQueue queue(4);
    // Error bits add up until they are taken, 0x4 | 0x8 = 0xC, and taking them resets them to 0.
    queue.NoteLineErrors(0x4);
    queue.NoteLineErrors(0x8);
    EXPECT_EQ(queue.TakeLineErrors(), 0xCu);
    EXPECT_EQ(queue.TakeLineErrors(), 0u);

    EXPECT_FALSE(queue.TakeFullNotice());
    EXPECT_TRUE(queue.NoteFull());
    EXPECT_FALSE(queue.NoteFull()); // told once
    EXPECT_TRUE(queue.TakeFullNotice());
    EXPECT_FALSE(queue.TakeFullNotice());

    const auto bytes = Seq(3, 0);
    queue.Push(bytes.data(), bytes.size(), 1);
    // Clear returns the number of bytes it dropped, not the number of blocks.
    EXPECT_EQ(queue.Clear(), 3u);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_FALSE(queue.Pop());
}

TEST(ReceiveQueue, AReaderAndATakerOnTwoThreadsLoseAndReorderNothing)
{
    TReceiveQueue queue(1000);
    constexpr size_t kTotal = 200000;
    std::thread reader([&] {
        size_t sent = 0;
        uint32_t tick = 0;
        while (sent < kTotal) {
            // Block sizes vary from 1 to 97, cut to what is left to send and to the free room.
            // Only this thread pushes, so the room can only grow between this check and the push,
            // which therefore has to succeed.
            const size_t n = std::min<size_t>({1 + sent % 97, kTotal - sent, queue.Room()});
            if (n == 0) {
                std::this_thread::yield();
                continue;
            }
            std::vector<uint8_t> block(n);
            // Each byte follows from its position in the stream. The pattern repeats after 251
            // bytes, more than the largest block, so a single lost or doubled block shifts it
            // visibly.
            for (size_t i = 0; i < n; ++i) block[i] = static_cast<uint8_t>((sent + i) % 251);
            ASSERT_TRUE(queue.Push(block.data(), n, ++tick));
            sent += n;
        }
    });
    size_t got = 0;
    uint32_t lastTick = 0;
    bool inOrder = true;
    while (got < kTotal) {
        auto block = queue.Pop();
        if (!block) {
            std::this_thread::yield();
            continue;
        }
        // Ticks number the blocks from 1, so a gap or a swap of whole blocks shows here even
        // before the bytes are compared.
        inOrder = inOrder && block->ArrivalTick == lastTick + 1;
        lastTick = block->ArrivalTick;
        for (uint8_t byte : block->Bytes) inOrder = inOrder && byte == (got++ % 251);
        EXPECT_LE(queue.Size(), queue.Capacity());
    }
    reader.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(got, kTotal);
}

// A port closes while its reader, on another thread, still pushes: what was
// queued before the close is dropped with it (counted), everything pushed
// after it is kept aside for the next open, and after the seal nothing more
// gets in. Taken together, nothing is lost, doubled or put out of order.
TEST(ReceiveQueue, ACloseWhileTheReaderPushesSplitsTheBytesAtOneBoundary)
{
    // The close comes before anything was taken, right after the first bytes, and well into the
    // stream.
    for (const size_t takenBeforeClose : {size_t{0}, size_t{1}, size_t{5000}}) {
        SCOPED_TRACE(takenBeforeClose);
        // There has to be ample room, since a full queue also refuses a push and would end the
        // reader before the close is tested.
        TReceiveQueue queue(1 << 20);
        std::atomic<bool> stop{false};
        std::atomic<size_t> pushed{0};
        std::thread reader([&] {
            size_t sent = 0;
            while (!stop) {
                const size_t n = 1 + sent % 13;
                std::vector<uint8_t> block(n);
                for (size_t i = 0; i < n; ++i) block[i] = static_cast<uint8_t>((sent + i) % 251);
                if (!queue.Push(block.data(), n, 1)) break; // sealed (or full)
                sent += n;
                // Set only after the push was accepted, so it can briefly lag behind the queue; it
                // is exact once the reader is joined.
                pushed = sent;
            }
        });
        size_t popped = 0;
        bool inOrder = true;
        // Pop hands over whole blocks, so popped may pass the target. The boundary is therefore
        // worked out from popped itself.
        while (popped < takenBeforeClose) {
            auto block = queue.Pop();
            if (!block) {
                std::this_thread::yield();
                continue;
            }
            for (uint8_t byte : block->Bytes) inOrder = inOrder && byte == (popped++ % 251);
        }
        // Popped plus dropped is the stream position of the first late byte. With 5003 popped and
        // 40 dropped, the late bytes must start at position 5043, with the value 5043 % 251 = 23.
        const size_t dropped = queue.CloseForProgram();
        EXPECT_FALSE(queue.Pop()) << "a closed queue hands nothing over";
        // The reader goes on a while after the close, as a stopping one does.
        const size_t atClose = popped + dropped;
        while (pushed < atClose + 2000) std::this_thread::yield();
        // Sealing comes before the stop flag, so it meets a reader that is still pushing.
        // Whichever of the two ends the reader, a refused block is not counted in pushed.
        queue.Seal();
        stop = true;
        reader.join();
        const uint8_t one = 1;
        EXPECT_FALSE(queue.Push(&one, 1, 2)) << "a sealed queue takes nothing";

        // Counting on from the boundary proves that the late blocks join the dropped ones without
        // a gap or an overlap.
        size_t next = atClose;
        for (const TReceivedBlock& block : queue.TakeLate())
            for (uint8_t byte : block.Bytes) inOrder = inOrder && byte == (next++ % 251);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(next, pushed.load()) << "late bytes lost";
        // Late blocks are handed over once; a second take finds none.
        EXPECT_TRUE(queue.TakeLate().empty());
    }
}

} // namespace
