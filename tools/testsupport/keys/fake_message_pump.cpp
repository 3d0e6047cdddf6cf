// The fake keyboard's thread queue and message pump: the key messages of
// injected events, the characters TranslateMessage makes of them on the
// receiving window's layout, sent messages, pauses and message boxes.

#include "tools/testsupport/keys/fake_keyboard.h"

#include <utility>

#include "tools/testsupport/keys/fake_keyboard_detail.h"

using namespace fake_keyboard_detail;

void TFakeKeyboard::EnqueueInput(const TKeyMessage& msg)
{
    // While recording, every message is kept. Otherwise a message that finds 64 already waiting is
    // dropped, so a run that never drains the queue stays bounded.
    if (recording_ || input_.size() < 64) input_.push_back(msg);
}

void TFakeKeyboard::EnqueuePosted(const TKeyMessage& msg)
{
    if (recording_ || posted_.size() < 64) posted_.push_back(msg);
}

std::deque<TKeyMessage> TFakeKeyboard::Queue() const
{
    // Posted messages come ahead of input, the order in which PeekMessageA searches the two
    // queues.
    std::deque<TKeyMessage> all = posted_;
    all.insert(all.end(), input_.begin(), input_.end());
    return all;
}

void TFakeKeyboard::HandleSentMessages()
{
    // Each message leaves the queue before it is recorded, and it goes straight to dispatched_
    // without ever being returned by a peek.
    while (!sent_.empty()) {
        const TKeyMessage msg = sent_.front();
        sent_.pop_front();
        Record("sent " + Hex(msg.Message, 4));
        if (recording_) dispatched_.push_back(msg);
    }
}

bool TFakeKeyboard::PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove)
{
    // Sent messages are handled on every peek, before the filter is looked at, so they go through
    // even when the call then finds nothing.
    HandleSentMessages();
    const bool all = first == 0 && last == 0;
    for (std::deque<TKeyMessage>* queue : {&posted_, &input_}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (!all && (it->Message < first || it->Message > last)) continue;
            msg = *it;
            if (remove) {
                queue->erase(it);
                // Only a removed message changes the key state. A peek that leaves the message
                // queued must not, or the same press would count twice.
                const uint8_t vk = static_cast<uint8_t>(msg.WParam);
                if (msg.Message == kWmKeyDown || msg.Message == kWmSysKeyDown) {
                    // FlipLocks is given the key's state from before this press, so it has to run
                    // ahead of SetDown, which overwrites that state.
                    FlipLocks(messageToggles_, vk, messageDown_[vk]);
                    SetDown(messageDown_, vk, true);
                }
                if (msg.Message == kWmKeyUp || msg.Message == kWmSysKeyUp) SetDown(messageDown_, vk, false);
            }
            if (recording_) Record("peek " + Hex(msg.Message, 4));
            return true;
        }
    }
    Record("peek none");
    return false;
}

bool TFakeKeyboard::TranslateMessage(const TKeyMessage& msg)
{
    if (recording_) Record("translate " + Hex(msg.Message, 4));
    if (msg.Message != kWmKeyDown && msg.Message != kWmSysKeyDown) return false;
    const uint8_t vk = static_cast<uint8_t>(msg.WParam);
    uint32_t ch = 0;
    if (vk == kVkPacket) {
        // A packet key carries its character in the upper half of LParam: 0x00E90000 gives 0xE9.
        // No layout is consulted.
        ch = static_cast<uint32_t>(msg.LParam) >> 16;
    } else {
        // The character that this key makes on the receiving window's
        // layout with the shift state of the messages taken so far. A dead
        // key makes none by itself.
        const TKeyboardLayout layout = TargetLayout();
        // The shift state goes in the high byte (1 Shift, 2 Ctrl, 4 Alt) and the key in the low
        // one: Shift+A is 0x0141, Ctrl+Alt+Q is 0x0651.
        uint16_t wanted = static_cast<uint16_t>(
            ((messageDown_[0x10] ? 1 : 0) | (messageDown_[0x11] ? 2 : 0) | (messageDown_[0x12] ? 4 : 0))
                << 8 |
            vk);
        const TFakeLayoutTable* table = FindLayoutTable(layout);
        // Caps Lock gives its keys the other shift state (not with AltGr).
        if ((messageToggles_[kVkCapital] & 1) && table && table->CapsKey[vk] && !(wanted & 0x0600))
            wanted ^= 0x0100;
        int found = -1;
        if (layoutOverride_.empty()) {
            if (table) found = table->CharOfKey[wanted];
        } else {
            // An overridden layout is searched backwards, from character to key. The lowest
            // character code that needs this key and shift state wins.
            for (int c = 0; c < 0x100 && found < 0; ++c)
                if (LayoutKeyForChar(static_cast<unsigned char>(c), layout) == wanted) found = c;
        }
        if (found >= 0) {
            ch = Cp1252ToUnicode(static_cast<unsigned char>(found));
            // A dead key posts nothing. Its accent waits in deadPending_ for the next call that
            // does produce a character.
            if ((table && table->DeadChar[found]) || deadKeys_.count(vk)) {
                deadPending_ = static_cast<uint16_t>(ch);
                return false;
            }
        }
        if (found < 0) {
            // Fallback for keys without a character in the tables. The mapping knows only the
            // unshifted character, so with Shift, Ctrl or Alt down the key makes none.
            const uint32_t plain = MapVirtualKeyExA(vk, 2, layout);
            if ((wanted & 0xFF00) || !plain) return false;
            if (plain & kDeadKeyBit) {
                deadPending_ = static_cast<uint16_t>(plain);
                return false;
            }
            ch = plain;
        }
    }
    std::u16string chars(1, static_cast<char16_t>(ch));
    // The waiting accent is used up by this character, a packet one included. Compose returns a
    // string, so one key press can post several characters.
    if (deadPending_) {
        chars = Compose(deadPending_, static_cast<uint16_t>(ch));
        deadPending_ = 0;
    }
    // With Ctrl or Alt down, keys bypass the composition and post their characters as usual.
    if (imeComposes_ && vk != kVkPacket && !messageDown_[0x11] && !messageDown_[0x12]) {
        // Enter posts the whole composition in place of a carriage return and empties it. With
        // nothing composed it stays an ordinary Enter.
        if (ch == u'\r' && !composition_.empty()) {
            chars = std::exchange(composition_, u"");
        } else if (ch >= 0x20 && ch < 0x7F) {
            // Adding 0xFEE0 gives the full-width form: 'A' 0x41 becomes 0xFF21. The space needs
            // its own case, because its full-width form is U+3000 and not 0xFF00. Nothing is
            // posted until Enter.
            composition_ += ch == u' ' ? u'\u3000' : static_cast<char16_t>(ch + 0xFEE0);
            return true;
        }
    }
    for (const char16_t c : chars) {
        // The copy keeps the key message's other fields. Since posted_ is searched before input_,
        // these characters are taken ahead of the next injected key.
        TKeyMessage charMsg = msg;
        charMsg.Message = msg.Message == kWmSysKeyDown ? kWmSysChar : kWmChar;
        charMsg.WParam = c;
        EnqueuePosted(charMsg);
    }
    return true;
}

intptr_t TFakeKeyboard::DispatchMessageA(const TKeyMessage& msg)
{
    if (recording_) Record("dispatch " + Hex(msg.Message, 4));
    if (recording_) dispatched_.push_back(msg);
    return 0;
}

void TFakeKeyboard::Pause(uint32_t milliseconds)
{
    if (recording_) events_.push_back(PauseEvent(milliseconds));
    if (recording_) Record("wait " + std::to_string(milliseconds));
    // The callback runs before the sent messages are handled, so whatever it sends with
    // SendFromElsewhere is still dealt with in this pause.
    if (DuringWait) DuringWait(milliseconds);
    HandleSentMessages();
}

int TFakeKeyboard::MessageBoxA(const std::string& text, const std::string& caption)
{
    if (recording_) boxes_.push_back({text, caption});
    if (recording_) Record("msgbox " + text);
    return 1; // IDOK
}

void TFakeKeyboard::QueueMessage(uint32_t message, uintptr_t wParam)
{
    TKeyMessage msg;
    msg.Message = message;
    msg.WParam = wParam;
    // Goes into the queue directly, so the limit of EnqueuePosted does not apply.
    posted_.push_back(msg);
}

void TFakeKeyboard::SendFromElsewhere(uint32_t message, uintptr_t wParam)
{
    TKeyMessage msg;
    msg.Message = message;
    msg.WParam = wParam;
    // Waits here until the next PeekMessageA or Pause, which both empty sent_ first or last.
    sent_.push_back(msg);
}
