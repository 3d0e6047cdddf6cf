/*
 * Turns each part of a shaped packet into UTF-16 by walking its DeviceBytes ranges in order,
 * decoding those in the device's encoding and the stretches between them as ANSI text, and counts
 * what was invalid or left out.
 */
#include "app/delivery/packet_reading.h"

#include "keys/sendkeys.h"
#include "keys/text_decoder.h"

TReadPacket ReadShapedPacket(const TShapedPacket& shaped, TCodePages& pages, const TCodePageEncoding& device)
{
    TReadPacket read;
    for (const TTypingPart& part : shaped.Parts) {
        TReadPart out{part.IsKeyString, {}};
        const std::string_view text = part.Text;
        size_t pos = 0;
        // Reads the user's own text from pos up to end, so the ranges must ascend without
        // overlapping.
        const auto readOwn = [&](size_t end) {
            if (end > pos) out.Text += AnsiText(pages, text.substr(pos, end - pos));
        };
        for (const auto& [first, last] : part.DeviceBytes) {
            readOwn(first);
            const TDecodedText decoded = DecodeText(pages, device, text.substr(first, last - first));
            if (part.IsKeyString) {
                // Typed as it stands, such a character is left out there.
                for (const char16_t c : decoded.Text) {
                    if (IsNeverTypedCharacter(c))
                        ++read.ControlsNotTyped;
                    else
                        out.Text += c;
                }
            } else {
                out.Text += decoded.Text;
            }
            read.DeviceBytes += last - first;
            read.InvalidBytes += decoded.InvalidBytes;
            // Left-out controls count here too, so a packet that decoded to nothing else is not
            // taken for NothingValid.
            read.DeviceCharacters += decoded.Text.size();
            pos = last;
        }
        readOwn(text.size());
        read.Parts.push_back(std::move(out));
    }
    return read;
}
