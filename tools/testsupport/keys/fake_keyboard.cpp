// The fake keyboard's events, key state and layouts as the typing thread
// sees them, and its record of every call.

#include "tools/testsupport/keys/fake_keyboard.h"

#include <algorithm>

#include "tools/testsupport/keys/fake_keyboard_detail.h"

using namespace fake_keyboard_detail;

// Plays the system side of typing: injected keys change the key state at once and leave their
// messages in a queue for the receiving side. keybd_event and SendInput both end in InjectKey or
// InjectChar, which count the event, record it when recording is on and enqueue one message. Two
// views of the keyboard are kept, down_ with keyState_ for the typing side and messageDown_ with
// messageToggles_ for the receiver, and injection touches only the first. Layout questions go
// through LayoutKeyForChar and the shared layout tables, so a test's overrides show up in both
// VkKeyScanExW and ToUnicodeEx.
TFakeKeyboard::TFakeKeyboard() = default;

void TFakeKeyboard::Record(const std::string& line)
{
    if (recording_) trace_.push_back(line);
}

void TFakeKeyboard::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extraInfo)
{
    ++keybdEventCalls_;
    if (recording_)
        Record("key " + Hex(vk, 2) + " " + Hex(scan, 2) + " " + Hex(flags, 1) + (extraInfo ? " extra" : ""));
    InjectKey(vk, scan, flags);
}

uint32_t TFakeKeyboard::SendInput(const std::vector<TKeyInput>& inputs)
{
    const size_t inserted = std::min(inputs.size(), sendInputLimit_);
    // The limit holds for one call only. With a limit of 3 and 5 inputs, this call inserts and
    // returns 3, and the next one inserts all it is given.
    sendInputLimit_ = SIZE_MAX;
    if (recording_) sendInputCalls_.push_back(inserted);
    if (recording_) Record("sendinput " + std::to_string(inserted));
    for (size_t i = 0; i < inserted; ++i) {
        const TKeyInput& in = inputs[i];
        if (in.Flags & kKeyEventUnicode) {
            // The Unicode bit is taken off so that the record holds just 0 or kKeyEventKeyUp, the
            // form that CharEvent tables are compared in.
            const uint32_t flags = in.Flags & ~kKeyEventUnicode;
            if (recording_) Record("char " + Hex(in.Scan, 4) + " " + Hex(flags, 1));
            InjectChar(in.Scan, flags);
        } else {
            if (recording_)
                Record("key " + Hex(in.Vk, 2) + " " + Hex(in.Scan & 0xFF, 2) + " " + Hex(in.Flags, 1));
            InjectKey(in.Vk, static_cast<uint8_t>(in.Scan), in.Flags);
        }
    }
    return static_cast<uint32_t>(inserted);
}

void TFakeKeyboard::InjectKey(uint8_t vk, uint8_t scan, uint32_t flags)
{
    // Counted even with recording off, so long runs can still check how many events were made.
    ++eventCount_;
    if (recording_) events_.push_back(KeyEvent(vk, scan, flags));
    const bool up = flags & kKeyEventKeyUp;
    // Must come before SetDown: the old down_ value tells a first press from a repeat, and a
    // repeat must not flip a lock again.
    if (!up) FlipLocks(keyState_, vk, down_[vk]);
    SetDown(down_, vk, !up);
    // Bit 7 means down; the 0x7F mask clears it and keeps the toggle in bit 0. For a sided key
    // such as 0xA1 the generic 0x10 is refreshed too, from the down_ that SetDown has just worked
    // out.
    for (const uint8_t k : {vk, GenericOf(vk)}) {
        if (down_[k])
            keyState_[k] |= 0x80;
        else
            keyState_[k] &= 0x7F;
    }
    // Alt down (or released) without Ctrl makes system key messages.
    const bool sys = (down_[0x12] || vk == 0x12) && !down_[0x11];
    TKeyMessage msg;
    // On the release of 0x12 its down_ entry is already false, so only the test on vk still makes
    // that a system key-up. While Ctrl is held too, as with AltGr, the plain messages are used.
    msg.Message = up ? (sys ? kWmSysKeyUp : kWmKeyUp) : (sys ? kWmSysKeyDown : kWmKeyDown);
    msg.WParam = vk;
    // The scan code goes into bits 16 to 23 and the extended flag into bit 24: scan 0x1D with the
    // flag gives 0x011D0000. The repeat count and the other bits stay 0.
    msg.LParam =
        static_cast<intptr_t>((uint32_t(scan) << 16) | ((flags & kKeyEventExtendedKey) ? 1u << 24 : 0));
    EnqueueInput(msg);
}

// A character has no key of its own, so down_ and keyState_ stay untouched. The message carries
// kVkPacket, with the UTF-16 unit in the upper half of LParam; a character outside the BMP takes
// two such events.
void TFakeKeyboard::InjectChar(uint16_t ch, uint32_t flags)
{
    ++eventCount_;
    if (recording_) events_.push_back(CharEvent(ch, flags));
    TKeyMessage msg;
    msg.Message = (flags & kKeyEventKeyUp) ? kWmKeyUp : kWmKeyDown;
    msg.WParam = kVkPacket;
    msg.LParam = static_cast<intptr_t>(uint32_t(ch) << 16);
    EnqueueInput(msg);
}

uint32_t TFakeKeyboard::GetWindowThreadProcessId(void* window)
{
    const auto it = windowThreads_.find(window);
    return it != windowThreads_.end() ? it->second : 0;
}

TKeyboardLayout TFakeKeyboard::GetKeyboardLayout(uint32_t threadId)
{
    // Thread 0 means the calling thread, as in Windows.
    if (threadId == 0 || threadId == kFakeOwnThread) return ownLayout_;
    const auto it = threadLayouts_.find(threadId);
    return it != threadLayouts_.end() ? it->second : 0;
}

TKeyboardLayout TFakeKeyboard::TargetLayout()
{
    // The layout of the window in front's thread, else this thread's: read
    // from the fake's own state, not through the product's code that it
    // stands in for.
    const uint32_t thread = foreground_ ? GetWindowThreadProcessId(foreground_) : 0;
    const TKeyboardLayout layout = thread ? GetKeyboardLayout(thread) : 0;
    return layout ? layout : ownLayout_;
}

uint32_t TFakeKeyboard::MapVirtualKeyExA(uint32_t code, uint32_t mapType, TKeyboardLayout layout)
{
    const TFakeLayoutTable* table = FindLayoutTable(layout);
    if (!table || code > 0xFF) return 0;
    const uint8_t vk = static_cast<uint8_t>(code);
    if (mapType == 0) return table->ScanOfVk[vk];
    // A key made dead by SetDeadKey gets the bit on top of its table character, on every layout;
    // keys dead by layout carry it in the table already.
    if (mapType == 2) return deadKeys_.count(vk) ? (table->CharOfVk[vk] | kDeadKeyBit) : table->CharOfVk[vk];
    return 0;
}

uint16_t TFakeKeyboard::LayoutKeyForChar(unsigned char c, TKeyboardLayout layout) const
{
    const auto it = layoutOverride_.find(c);
    // An override wins before the layout is looked up, so it holds even for a layout that has no
    // table.
    if (it != layoutOverride_.end()) return it->second;
    const TFakeLayoutTable* table = FindLayoutTable(layout);
    return table ? table->KeyOfChar[c] : 0xFFFF;
}

int16_t TFakeKeyboard::VkKeyScanExW(char16_t ch, TKeyboardLayout layout)
{
    const int byte = Cp1252ByteOf(ch);
    if (byte < 0) return -1;
    // The table's 0xFFFF turns into -1 here, the system's answer for a character without a key;
    // 0x0141 for 'A' stays as it is.
    return static_cast<int16_t>(LayoutKeyForChar(static_cast<unsigned char>(byte), layout));
}

void TFakeKeyboard::SetDown(bool (&down)[256], uint8_t vk, bool on)
{
    // A generic modifier is its left key; the generic one is down while
    // either side is.
    const uint8_t key = (vk >= 0x10 && vk <= 0x12) ? static_cast<uint8_t>(0xA0 + (vk - 0x10) * 2) : vk;
    down[key] = on;
    if (key >= 0xA0 && key <= 0xA5) {
        // Clearing the low bit gives the left key of the pair, 0xA3 to 0xA2. If both Ctrl keys are
        // down and 0xA3 is released, 0xA2 keeps the generic 0x11 down.
        const uint8_t left = static_cast<uint8_t>(key & ~1u);
        down[GenericOf(key)] = down[left] || down[left + 1];
    }
}

void TFakeKeyboard::FlipLocks(uint8_t (&state)[256], uint8_t vk, bool wasDown)
{
    if (wasDown) return; // a repeat flips nothing
    if (capsOffByShift_ && GenericOf(vk) == 0x10) state[kVkCapital] &= static_cast<uint8_t>(~1u);
    if (!IsLockKey(vk)) return;
    // With this setting the Caps Lock key can only switch the lock on; pressing it while on
    // changes nothing.
    if (capsOffByShift_ && vk == kVkCapital && (state[vk] & 1)) return; // Shift turns it off
    state[vk] ^= 1;
}

void TFakeKeyboard::PressByUser(uint8_t vk, bool down)
{
    if (down) {
        FlipLocks(keyState_, vk, down_[vk]);
        // The receiver's locks are flipped against its own messageDown_, as it may not have taken
        // earlier key messages yet. No message is queued and no event counted.
        FlipLocks(messageToggles_, vk, messageDown_[vk]);
    }
    SetDown(down_, vk, down);
    SetDown(messageDown_, vk, down);
    for (const uint8_t k : {vk, GenericOf(vk)}) {
        if (down_[k])
            keyState_[k] |= 0x80;
        else
            keyState_[k] &= 0x7F;
    }
}

int16_t TFakeKeyboard::GetAsyncKeyState(int vk)
{
    return static_cast<int16_t>(down_[vk & 0xFF] ? 0x8000 : 0);
}

int TFakeKeyboard::ToUnicodeEx(uint32_t vk, uint32_t, const uint8_t (&state)[256], char16_t* buffer, int size,
                               uint32_t, TKeyboardLayout layout)
{
    const TFakeLayoutTable* table = FindLayoutTable(layout);
    if (!table || vk > 0xFF || size < 1) return 0;
    // Builds the same code that KeyOfChar holds: the virtual key below, Shift, Ctrl and Alt in
    // bits 8 to 10. Shift with 0x41 gives 0x0141. Caps Lock in the state is not looked at.
    const uint16_t wanted =
        static_cast<uint16_t>(((state[0x10] & 0x80) ? 0x100 : 0) | ((state[0x11] & 0x80) ? 0x200 : 0) |
                              ((state[0x12] & 0x80) ? 0x400 : 0) | vk);
    int found = -1;
    // Searches from the lowest byte up, so the lowest character wins if several share a key. Going
    // through LayoutKeyForChar makes overrides count.
    for (int c = 0; c < 0x100 && found < 0; ++c)
        if (LayoutKeyForChar(static_cast<unsigned char>(c), layout) == wanted) found = c;
    if (found < 0) {
        const uint32_t plain = MapVirtualKeyExA(vk, 2, layout);
        // Only an unshifted key may fall back to its table character; with a modifier down, a code
        // that no character has makes nothing.
        if ((wanted & 0xFF00) || !plain) return 0;
        if (plain & kDeadKeyBit) return -1;
        buffer[0] = static_cast<char16_t>(plain);
        return 1;
    }
    // Dead either by the layout, in this shift state, or by SetDeadKey, in every shift state. The
    // buffer is left unwritten.
    if (table->DeadChar[found] || deadKeys_.count(static_cast<uint8_t>(vk))) return -1;
    buffer[0] = static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(found)));
    return 1;
}

int16_t TFakeKeyboard::GetKeyState(int vk)
{
    const uint8_t s = keyState_[vk & 0xFF];
    return static_cast<int16_t>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

bool TFakeKeyboard::GetKeyboardState(uint8_t (&state)[256])
{
    Record("getkeyboardstate");
    for (int i = 0; i < 256; ++i) state[i] = keyState_[i];
    return true;
}

bool TFakeKeyboard::SetKeyboardState(const uint8_t (&state)[256])
{
    Record("setkeyboardstate");
    // Replaces only keyState_; down_ stays, so GetAsyncKeyState and KeysDown do not see this
    // change.
    for (int i = 0; i < 256; ++i) keyState_[i] = state[i];
    return true;
}

std::u16string TFakeKeyboard::TypedText() const
{
    std::u16string text;
    for (const TKeyMessage& m : dispatched_)
        if (m.Message == kWmChar) text += static_cast<char16_t>(m.WParam);
    return text;
}

std::vector<uint8_t> TFakeKeyboard::KeysDown() const
{
    std::vector<uint8_t> keys;
    // Sided modifiers are skipped because their generic key, kept by SetDown, already stands for
    // them.
    for (int vk = 0; vk < 256; ++vk)
        if (down_[vk] && !(vk >= 0xA0 && vk <= 0xA5)) keys.push_back(static_cast<uint8_t>(vk));
    return keys;
}

void TFakeKeyboard::SetToggled(uint8_t vk, bool on)
{
    keyState_[vk] = static_cast<uint8_t>(on ? (keyState_[vk] | 1) : (keyState_[vk] & ~1));
    messageToggles_[vk] = static_cast<uint8_t>(on ? (messageToggles_[vk] | 1) : (messageToggles_[vk] & ~1));
}

// Empties the records, counters, queues and waiting accent. Keys held down, locks, layouts and
// windows stay, so a key left down before the call is still down after it.
void TFakeKeyboard::Clear()
{
    events_.clear();
    sendInputCalls_.clear();
    keybdEventCalls_ = 0;
    boxes_.clear();
    trace_.clear();
    posted_.clear();
    input_.clear();
    sent_.clear();
    dispatched_.clear();
    eventCount_ = 0;
    deadPending_ = 0;
}
