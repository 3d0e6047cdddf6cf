// serwedge_reference_wedge: the least a serial keyboard wedge can do, as the
// yardstick of the typing benchmark. It opens a COM port, waits for received
// characters, cuts the stream at CR LF and types each code with keybd_event
// (the key that VkKeyScanA gives each character, Shift when it asks for
// it), followed by Enter. No window, no log, no settings.
//
//   serwedge_reference_wedge.exe [COMn]      (COM1 when none is given)
//
// It runs until it is ended (the benchmark ends the process).

#include <windows.h>

#include <string>

namespace {

void PressKey(BYTE vk, bool up)
{
    keybd_event(vk, static_cast<BYTE>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)), up ? KEYEVENTF_KEYUP : 0, 0);
}

void TypeCode(const std::string& code)
{
    for (char c : code) {
        const SHORT scan = VkKeyScanA(c);
        if (scan == -1) continue;
        const BYTE vk = LOBYTE(scan);
        const bool shift = HIBYTE(scan) & 1;
        if (shift) PressKey(VK_SHIFT, false);
        PressKey(vk, false);
        PressKey(vk, true);
        if (shift) PressKey(VK_SHIFT, true);
    }
    PressKey(VK_RETURN, false);
    PressKey(VK_RETURN, true);
}

// Types every complete line of the pending text, blanks and control
// characters at its ends removed, and keeps the incomplete rest.
void TypeCompleteLines(std::string& pending)
{
    size_t end;
    while ((end = pending.find("\r\n")) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
        TypeCode(line);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string port = argc > 1 ? argv[1] : "COM1";
    const std::string path = "\\\\.\\" + port;
    const HANDLE com = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
    if (com == INVALID_HANDLE_VALUE) return 2;
    SetupComm(com, 4096, 4096);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD; // a read returns what is queued
    SetCommTimeouts(com, &timeouts);
    SetCommMask(com, EV_RXCHAR);

    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::string pending;
    for (;;) {
        DWORD mask = 0;
        ResetEvent(ov.hEvent);
        if (!WaitCommEvent(com, &mask, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) return 3;
            DWORD ignored = 0;
            if (!GetOverlappedResult(com, &ov, &ignored, TRUE)) return 3;
        }
        for (;;) {
            DWORD errors = 0;
            COMSTAT stat{};
            ClearCommError(com, &errors, &stat);
            if (stat.cbInQue == 0) break;
            std::string block(stat.cbInQue, '\0');
            DWORD got = 0;
            ResetEvent(ov.hEvent);
            if (!ReadFile(com, block.data(), static_cast<DWORD>(block.size()), &got, &ov)) {
                if (GetLastError() != ERROR_IO_PENDING) return 4;
                if (!GetOverlappedResult(com, &ov, &got, TRUE)) return 4;
            }
            pending.append(block.data(), got);
            TypeCompleteLines(pending);
        }
    }
}
