#pragma once
// The program's private window messages, all here so that no two share a
// value. Each goes to a window of its own component only.

#include <windows.h>

// To the serial port's message window, from its reader thread.
constexpr UINT kSerialEventMessage = WM_APP + 0x51; // WPARAM generation, LPARAM event mask
constexpr UINT kSerialFailMessage = WM_APP + 0x52;  // WPARAM generation, LPARAM Win32 error
// To the serial port's message window, from its opener thread.
constexpr UINT kSerialOpenedMessage = WM_APP + 0x55; // WPARAM the open's number
// To the main window, from itself: a removal notice of a serial port that
// came while a packet was typed, handled after it.
constexpr UINT kPortRemovedMessage = WM_APP + 0x54; // a removal notice put back (its name kept aside)
// To the tray icon's window, from the shell: mouse messages on the icon.
constexpr UINT kTrayIconMessage = WM_APP + 0x53;
// To a network link's message window, from its connection thread.
constexpr UINT kNetOpenedMessage = WM_APP + 0x61; // WPARAM generation
constexpr UINT kNetEventMessage = WM_APP + 0x62;  // WPARAM generation
constexpr UINT kNetFailMessage = WM_APP + 0x63;   // WPARAM generation, LPARAM Winsock error (0: closed)
constexpr UINT kNetWriteMessage = WM_APP + 0x64;  // WPARAM generation, LPARAM what a request met
