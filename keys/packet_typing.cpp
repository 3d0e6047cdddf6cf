/*
 * Runs a packet's key strings and plain texts through one shared injector, inside a single batch,
 * and counts what stayed untyped.
 */
#include "keys/packet_typing.h"

#include "keys/key_injector.h"
#include "keys/sendkeys.h"

#include <utility>

size_t TypePacketParts(const TTypingPlatform& platform, const std::vector<TPacketPart>& parts,
                       uint32_t keyDelayMs, const TAltCodes* keysOnly, size_t* withoutKey,
                       std::function<bool()> goOn)
{
    TKeyInjector keys(platform, true, keyDelayMs);
    if (keysOnly) keys.UseKeysOnly(*keysOnly);
    keys.GoOnAfterPause = std::move(goOn);
    keys.BeginBatch();
    size_t notTyped = 0;
    for (const TPacketPart& part : parts) {
        if (part.Text.empty()) continue;
        // The result is dropped: a missing '}' ends only its own part, and later parts are still
        // typed.
        if (part.IsKeyString)
            SendKeysWith(keys, part.Text, true);
        else
            notTyped += TypeLiteralWith(keys, part.Text);
    }
    keys.EndBatch();
    // Read after EndBatch, since without a key delay the events reach the keyboard only there.
    const size_t keyboardWithoutKey = platform.Keyboard.TakeCharactersWithoutKey();
    if (withoutKey) *withoutKey = keys.WithoutKey() + keyboardWithoutKey;
    return notTyped;
}
