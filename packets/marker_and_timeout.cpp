/*
 * Appends two definitions to the detector and sets its silence limit; nothing is cleared first, so
 * a second call on the same detector would leave the earlier pair in front of the new one.
 */
#include "marker_and_timeout.h"

void ConfigureMarkerAndTimeout(TDataProtocol& detector, const std::string& endMarker, int32_t timeout)
{
    TDataPacket* withEnd = detector.DataPackets().Add();
    withEnd->Caption = "Packet with END";
    withEnd->Active = true;
    withEnd->ResetOthers = true;
    withEnd->PacketEnd = endMarker;
    withEnd->PacketLength = 0;
    withEnd->PacketEndByTimeout = false;

    TDataPacket* byTimeout = detector.DataPackets().Add();
    byTimeout->Caption = "Packet END by Timout";
    byTimeout->Active = true;
    byTimeout->ResetOthers = true;
    byTimeout->PacketLength = 0;
    byTimeout->PacketEndByTimeout = true;

    detector.Timeout = timeout;
}
