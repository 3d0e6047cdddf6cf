#pragma once
// A packet typed as one unit: its parts (key strings, and text typed as it
// stands) in one batch of keyboard events. Without a key delay the whole
// packet goes to the system in one SendInput call, so that neither the
// user's keys nor another program's fall between its data and its end
// key; with one, the strokes are spaced by it, the pause between two parts
// included. The user's held modifiers and the locks are out of the way
// meanwhile (key_injector.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "keys/alt_codes.h"
#include "keys/typing_platform.h"

struct TPacketPart {
    bool IsKeyString = false;
    std::u16string_view Text;
};

// Types the parts in order, with Wait on. A key string's character without
// a key on the layout is typed as a Unicode character. Returns how many
// characters of the text parts were left untyped (TypeLiteralText). Raises
// ETypingStopped when the system took only part of the events, and the
// conversion error of a key string's count before anything is typed.
// keysOnly: key presses only (TKeyInjector::UseKeysOnly), the characters
// that had neither a key nor an Alt code counted in *withoutKey; with those
// the keyboard itself could not type (TakeCharactersWithoutKey).
// goOn: asked after each pause of the key delay, before the next key
// (TKeyInjector::GoOnAfterPause); false stops the packet there.
size_t TypePacketParts(const TTypingPlatform& platform, const std::vector<TPacketPart>& parts,
                       uint32_t keyDelayMs, const TAltCodes* keysOnly = nullptr,
                       size_t* withoutKey = nullptr, std::function<bool()> goOn = {});
