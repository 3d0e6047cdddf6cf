// Arbitrary texts for SendKeys and for literal typing, against the recording
// fake: nothing may crash, the only exception allowed is the conversion
// error of a repeat count, and after every call no key is left down.
//
// Input: the first byte chooses the call (bit 0: literal typing, bit 1:
// Wait); the rest is the text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "components/sysutils.h"
#include "keys/fake_keyboard.h"
#include "keys/sendkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool literal = data[0] & 1;
    const bool wait = data[0] & 2;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TFakeKeyboard kb;
    kb.SetRecording(false); // repeat counts up to 65535 per item: keep only the state
    try {
        if (literal)
            TypeLiteralText(kb, text, wait);
        else
            SendKeys(kb, text, wait);
    } catch (const EConvertError& e) {
        if (std::string_view(e.Message).find("is not a valid integer value") == std::string_view::npos) std::abort();
    }
    const std::vector<uint8_t> down = kb.KeysDown();
    if (!down.empty()) {
        std::fprintf(stderr, "key %02X left down\n", down.front());
        std::abort();
    }
    if (wait && !kb.Queue().empty()) {
        std::fprintf(stderr, "keyboard messages left in the queue with Wait on\n");
        std::abort();
    }
    return 0;
}
