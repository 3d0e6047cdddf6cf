#pragma once
// The lead bytes of Shift-JIS (code page 932), written out for the tests of
// double-byte text.

#include "packets/byte_set.h"

inline TByteSet ShiftJisLeadBytes()
{
    TByteSet lead;
    lead.AddRange(0x81, 0x9F);
    lead.AddRange(0xE0, 0xFC);
    return lead;
}
