// Arbitrary texts for SendKeys and for literal typing, against the recording
// fake: nothing may crash, the only exception allowed is the conversion
// error of a repeat count, and after every call no key is left down and no
// dead key waits in the receiving window.
// Literal typing also never types a control character other than tab, CR
// and LF, counts those it leaves out, and never pauses with a key held.
//
// Input: the first byte chooses the call (bit 0: literal typing, bit 1:
// Wait, bit 2: the receiving window on the German layout, bit 3: a key
// delay); the rest is the text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "components/core/sysutils.h"
#include "keys/fake_keyboard.h"
#include "keys/sendkeys.h"

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool IsUntypedControl(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

void CheckLiteralEvents(const TFakeKeyboard& kb, std::string_view text, size_t skipped)
{
    size_t controls = 0;
    for (char c : text) controls += IsUntypedControl(static_cast<unsigned char>(c));
    if (skipped != controls) Fail("wrong count of control characters not typed");
    bool down[256] = {};
    for (const TKeyRecord& e : kb.Events()) {
        if (e.Kind == TKeyRecord::Unicode && e.Char < 0x80 &&
            IsUntypedControl(static_cast<unsigned char>(e.Char)))
            Fail("a control character was typed");
        if (e.Kind == TKeyRecord::Key) down[e.Vk] = !(e.Flags & kKeyEventKeyUp);
        if (e.Kind == TKeyRecord::Pause && (down[0x10] || down[0x11] || down[0x12]))
            Fail("a pause with a modifier held");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool literal = data[0] & 1;
    const bool wait = data[0] & 2;
    const bool german = data[0] & 4;
    const uint32_t delayMs = (data[0] & 8) ? 1 : 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TFakeKeyboard kb;
    void* const editor = reinterpret_cast<void*>(0x100);
    kb.SetThreadLayout(2, german ? kFakeGermanLayout : kFakeUsLayout);
    kb.SetWindowThread(editor, 2);
    kb.SetForeground(editor);
    // Repeat counts up to 65535 per item: keep only the state. Literal
    // typing makes a few events per byte and is recorded.
    kb.SetRecording(literal);
    try {
        if (literal)
            CheckLiteralEvents(kb, text, TypeLiteralText(kb, text, wait, delayMs));
        else
            SendKeys(kb, text, wait, delayMs);
    } catch (const EConvertError& e) {
        if (std::string_view(e.Message).find("is not a valid integer value") == std::string_view::npos)
            std::abort();
    }
    const std::vector<uint8_t> down = kb.KeysDown();
    if (!down.empty()) {
        std::fprintf(stderr, "key %02X left down\n", down.front());
        std::abort();
    }
    if (wait && !kb.Queue().empty()) Fail("keyboard messages left in the queue with Wait on");
    // The receiving window has seen every key (Wait): none left an accent
    // waiting for the next character.
    if (wait && kb.DeadKeyPending()) Fail("a dead key's accent left waiting");
    return 0;
}
