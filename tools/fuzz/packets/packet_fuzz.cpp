// Fuzz target of the packet detector. The input chooses either the main
// window's set-up (end marker plus timeout definition, with an arbitrary
// marker that may change on the way) or up to four arbitrary definitions,
// then a sequence of operations: received blocks of random sizes, long runs
// that can fill a definition's buffer, timer expiries on the manual clock,
// medium open/close/port-change notices and failing packet handlers.
//
// What must always hold:
// - nothing crashes, and the sanitizers see no fault;
// - a packet ended by its end marker ends with that marker (or, when its
//   buffer started over or it was cut to PacketLength inside the marker, is
//   an end piece of the marker);
// - a packet started by a begin marker starts with it, unless its buffer may
//   have started over;
// - a failing handler leaves ProcessData with the documented message;
// - with the main window's set-up: the packets reported, the bytes dropped
//   by medium notices and the bytes still pending, in order, are the input
//   exactly (as long as no packet outgrew the buffer), and OnTimeout comes
//   only when nothing is pending.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/core/sysutils.h"
#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"
#include "tools/testsupport/packets/manual_clock.h"
#include "packets/tests/fixtures.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class Harness {
public:
    explicit Harness(FuzzedDataProvider& in) : in_(in)
    {
        mainWindow_ = in_.ConsumeBool();
        if (mainWindow_)
            SetUpLikeMainWindow();
        else
            SetUpArbitrary();
        sinceReset_.assign(static_cast<size_t>(dp_.DataPackets().Count()), 0);

        dp_.OnDataPacket = [this](TObject*, TDataPacket* packet) { OnPacket(packet); };
        dp_.OnTimeout = [this](TObject*) {
            ++timeouts_;
            if (mainWindow_)
                Check(dp_.DataPackets().Items(1)->DataCount() == 0, "OnTimeout with bytes pending");
        };
        dp_.OnFatalError = [this](TObject*, uint32_t code, uint32_t detail, const std::string& msg, bool&) {
            Check(code == 15 && detail == 1, "fatal error code");
            Check(msg.rfind("EXCEPTION in DataPacket handler [", 0) == 0, "fatal error text");
            ++fatalReports_;
        };
        dp_.AttachMedium(&medium_);
        medium_.Open();
        ResetBounds();
    }

    void Run()
    {
        while (in_.remaining_bytes() > 0) {
            switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
            case 1: Feed(in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<size_t>(1, 300))); break;
            case 2: { // a long run of a short pattern, in blocks
                std::string pattern = in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<size_t>(1, 4));
                if (pattern.empty()) break;
                const size_t total = in_.ConsumeIntegralInRange<size_t>(1, 20000);
                std::string run;
                while (run.size() < total) run += pattern;
                run.resize(total);
                for (size_t at = 0; at < run.size(); at += 4096) Feed(run.substr(at, 4096));
                break;
            }
            case 3: Advance(in_.ConsumeIntegralInRange<uint32_t>(0, 12000)); break;
            case 4: MediumNotice(in_.ConsumeIntegralInRange<int>(1, 3)); break;
            case 5: failNext_ = in_.ConsumeIntegralInRange<int>(0, 2); break;
            case 6: // a new end marker, as the main window's entry writes it
                dp_.DataPackets().Items(0)->PacketEnd =
                    in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<size_t>(0, 4));
                break;
            case 7:
                if (!mainWindow_) {
                    const int i = in_.ConsumeIntegralInRange<int>(0, dp_.DataPackets().Count());
                    if (i == dp_.DataPackets().Count())
                        dp_.SetActive(!dp_.Active());
                    else
                        dp_.DataPackets().Items(i)->Active = !dp_.DataPackets().Items(i)->Active;
                }
                break;
            }
        }
        Advance(20000); // the last timeout
        Finish();
    }

private:
    void SetUpLikeMainWindow()
    {
        ConfigureMarkerAndTimeout(dp_, in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<size_t>(0, 4)));
    }

    void SetUpArbitrary()
    {
        const int count = in_.ConsumeIntegralInRange<int>(1, 4);
        for (int i = 0; i < count; ++i) {
            TDataPacket* p = dp_.DataPackets().Add();
            p->Caption = "def" + std::to_string(i);
            p->PacketBegin = in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<size_t>(0, 3));
            p->PacketEnd = in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<size_t>(0, 3));
            p->PacketLength = in_.ConsumeIntegralInRange<int32_t>(-2, 40);
            p->PacketEndByTimeout = in_.ConsumeBool();
            p->ResetOthers = in_.ConsumeBool();
            p->Active = in_.ConsumeBool() || in_.ConsumeBool();
            if (in_.ConsumeBool()) {
                // Decides the length at a byte that is a multiple of the divisor.
                const uint8_t divisor = in_.ConsumeIntegralInRange<uint8_t>(1, 16);
                p->OnPacketLength = [divisor](TDataPacket* packet, uint8_t ch, bool& handled) {
                    if (ch % divisor == 0) {
                        packet->PacketLength = ch % 32;
                        handled = true;
                    }
                };
            }
        }
        dp_.Timeout = in_.ConsumeIntegralInRange<int32_t>(-1, 10000);
    }

    void ResetBounds()
    {
        for (auto& n : sinceReset_) n = 0;
    }

    void Feed(const std::string& block)
    {
        if (block.empty()) return;
        input_ += block;
        currentBlock_ = block.size();
        for (auto& n : sinceReset_) {
            n += block.size();
            if (n > maxSinceReset_) maxSinceReset_ = n;
        }
        onDataPath_ = true;
        bool handled = false;
        try {
            dp_.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()),
                            handled);
            Check(failuresInBlock_ == 0, "a failing handler did not leave ProcessData");
        } catch (const Exception& e) {
            Check(failuresInBlock_ > 0, "ProcessData failed without a failing handler");
            Check(e.Message.rfind("EXCEPTION in DataPacket handler [", 0) == 0 &&
                      EndsWith(e.Message, "]fuzz failure"),
                  "message of the raised exception");
        }
        onDataPath_ = false;
        failuresInBlock_ = 0;
        currentBlock_ = 0;
        Check(!handled, "the detector set Handled");
    }

    void Advance(uint32_t ms) { manual_clock::Advance(ms); }

    void MediumNotice(int kind)
    {
        // A notice drops what is pending, by design: it counts as delivered.
        if (mainWindow_ && kind != mekPortChanged) delivered_ += dp_.DataPackets().Items(1)->PacketData();
        if (kind == mekOpened) medium_.Open();
        if (kind == mekClosed) medium_.Close();
        if (kind == mekPortChanged) medium_.ChangePort();
        if (kind != mekPortChanged) ResetBounds();
    }

    void OnPacket(TDataPacket* packet)
    {
        const std::string data = packet->PacketData();
        const int index = packet->Index();
        Check(index >= 0, "reported definition is in the list");
        delivered_ += data;

        if (onDataPath_ && packet->Mode() == pmWaitEnd) {
            const std::string& marker = packet->Matcher().Marker();
            Check(!marker.empty(), "completed on an empty end marker");
            if (data.size() >= marker.size())
                Check(EndsWith(data, marker), "packet ended by a marker ends with it");
            else
                Check(EndsWith(marker, data), "short packet ended by a marker is an end piece of it");
        }
        if (!packet->PacketBegin.empty() && packet->Mode() != pmWaitBegin &&
            sinceReset_[static_cast<size_t>(index)] <= static_cast<size_t>(packet->BufferSize())) {
            Check(data.rfind(packet->PacketBegin, 0) == 0, "packet started by a marker starts with it");
        }

        // Who starts over now: the others already have, this one will.
        for (size_t i = 0; i < sinceReset_.size(); ++i)
            if (static_cast<int>(i) == index || packet->ResetOthers) sinceReset_[i] = currentBlock_;

        if (failNext_ > 0) {
            --failNext_;
            if (onDataPath_) ++failuresInBlock_;
            throw Exception("fuzz failure");
        }
    }

    void Finish()
    {
        if (!mainWindow_) return;
        if (maxSinceReset_ > static_cast<size_t>(TDataPacket::kDefaultBufferSize)) return;
        const std::string pending = dp_.DataPackets().Items(1)->PacketData();
        Check(delivered_ + pending == input_, "no byte lost or repeated");
    }

    FuzzedDataProvider& in_;
    FakeMedium medium_;
    TDataProcessor dp_;
    bool mainWindow_ = false;
    bool onDataPath_ = false;
    int failNext_ = 0;
    int failuresInBlock_ = 0;
    int timeouts_ = 0;
    int fatalReports_ = 0;
    size_t currentBlock_ = 0;
    std::vector<size_t> sinceReset_;
    size_t maxSinceReset_ = 0;
    std::string input_, delivered_; // delivered: packets and dropped bytes, in order
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    manual_clock::Reset();
    FuzzedDataProvider in(data, size);
    Harness harness(in);
    harness.Run();
    return 0;
}
