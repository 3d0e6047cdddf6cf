#pragma once
// A receiver of a medium's data that records what reaches it: the blocks,
// the handled flag each came with, the medium's notices, how deep the calls
// nested and whether any came from another thread than the one that made
// the receiver. It can set handled, and run a test's code on each block.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "components/core/data_medium.h"
#include "tools/testsupport/journal.h"

class TRecordingReceiver : public TDataReceiver {
public:
    // Each notice of the medium goes to journal, when given, by its name
    // ("mekOpened", "mekClosed", "mekPortChanged").
    explicit TRecordingReceiver(TJournal* journal = nullptr, TComponent* owner = nullptr);
    ~TRecordingReceiver() override;
    const char* ClassName() const override { return "TRecordingReceiver"; }

    void ProcessData(const uint8_t* data, int count, bool& handled) override;
    void AttachMedium(TDataMedium* medium) override;
    TDataMedium* Medium() const override { return medium_; }
    void MediumEvent(TObject* sender, int kind) override;

    // Runs inside ProcessData, after the block was recorded.
    std::function<void(const uint8_t* data, int count)> OnBlock;
    bool SetHandled = false;

    std::vector<std::string> Blocks;
    std::vector<bool> HandledSeen; // the flag each block arrived with
    std::string Received;          // every block, one after the other
    int Calls = 0;
    int MaxDepth = 0;
    int EmptyBlocks = 0;
    int ForeignThreadCalls = 0;
    int Opened = 0;
    int Closed = 0;
    int PortChanged = 0;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TJournal* journal_;
    TDataMedium* medium_ = nullptr;
    int depth_ = 0;
    std::thread::id owningThread_ = std::this_thread::get_id();
};

// The name of a medium notice, as the journal shows it.
std::string MediumEventName(int kind);
