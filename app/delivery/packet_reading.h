#pragma once
// The shaped packet's parts as the keyboard takes them: UTF-16 text. The
// bytes that came from the device are read in the device's encoding (the
// "Encoding" setting); a byte sequence that is not valid there is left out
// and counted, never typed as something else. The user's own text around
// them (Prefix, translations, end key) is read in the ANSI code page, in
// which the window and the registry give it, whatever the device sends.

#include <cstddef>
#include <string>
#include <vector>

#include "app/delivery/packet_shaping.h"
#include "keys/code_pages.h"
#include "keys/text_encoding.h"

struct TReadPart {
    bool IsKeyString = false;
    std::u16string Text;

    bool operator==(const TReadPart&) const = default;
};

struct TReadPacket {
    std::vector<TReadPart> Parts; // one for each part of the shaped packet
    size_t DeviceBytes = 0;       // bytes of the device in the parts
    size_t InvalidBytes = 0;      // of those, not valid in its encoding
    size_t DeviceCharacters = 0;  // UTF-16 units that the valid ones gave
    // Characters of the device's key strings that are never typed (C1
    // controls, the byte-order mark), left out of Parts.
    size_t ControlsNotTyped = 0;

    // The device sent bytes, and none of them could be read: nothing of
    // the packet is typed, not even the end key.
    bool NothingValid() const { return DeviceBytes > 0 && DeviceCharacters == 0 && InvalidBytes > 0; }
};

TReadPacket ReadShapedPacket(const TShapedPacket& shaped, TCodePages& pages, const TCodePageEncoding& device);
