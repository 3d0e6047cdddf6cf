#pragma once
// What the receiver program and its client agree on.

inline constexpr const wchar_t* kReceiverClassName = L"SerWedgeTestReceiver";
inline constexpr const wchar_t* kReceiverTitle = L"SerWedge Test Receiver";

// The key that the client types to learn that everything typed before it
// has been handled (VK_F24: nothing in the edit reacts to it).
inline constexpr unsigned kReceiverSyncKey = 0x87;
