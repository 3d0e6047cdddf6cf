#pragma once
// The windows of every running SerWedge, whatever its profile or build
// (32 or 64 bit), are our own: keys never go into them. Each instance marks
// its process for as long as it runs with the named mutex
// "TevrinSerWedge.Process.<process id>", which instances of the user open
// whether elevated or not (shared_mutex_win.h); a window is ours when its
// process carries the mark. A message box or a system dialog that an
// instance shows is its process's window too.
//
// A packet that stands still in the middle lets the typing lock go
// (packet_delivery.h); its window is kept from the other instances'
// packets meanwhile by the named mutex "TevrinSerWedge.Window.<handle in
// hex>", which exists while an instance keeps the window. Windows only;
// main thread.

#include <windows.h>

class TInstanceMark {
public:
    TInstanceMark();
    ~TInstanceMark();
    TInstanceMark(const TInstanceMark&) = delete;
    TInstanceMark& operator=(const TInstanceMark&) = delete;

private:
    HANDLE mark_;
};

// Whether the window belongs to this process or to another that carries
// the mark.
bool IsSerWedgeWindow(HWND window);

class TWindowKeep {
public:
    explicit TWindowKeep(HWND window);
    ~TWindowKeep();
    TWindowKeep(const TWindowKeep&) = delete;
    TWindowKeep& operator=(const TWindowKeep&) = delete;

private:
    HANDLE keep_;
};

// Whether some instance keeps the window now.
bool WindowKept(HWND window);
