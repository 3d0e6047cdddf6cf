// The system's clipboard: user32's calls, and a thread timer for the
// restore.

#include <windows.h>

#include <cstring>

#include "app/delivery/clipboard.h"

namespace {

// Formats whose data is a GDI object or a pointer, not a block of memory
// that can be copied.
bool IsCopyable(UINT format)
{
    switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE: return false;
    default:
        return !(format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) &&
               !(format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST);
    }
}

void PutBlock(UINT format, const void* data, size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!block) return;
    if (void* p = ::GlobalLock(block)) {
        if (size) std::memcpy(p, data, size);
        ::GlobalUnlock(block);
        if (::SetClipboardData(format, block)) return;
    }
    ::GlobalFree(block);
}

class TWin32Clipboard final : public TClipboard {
public:
    // Opened for a window of ours: with none, the system would give the
    // emptied clipboard no owner and refuse our data.
    bool Open() override { return ::OpenClipboard(Owner()) != FALSE; }
    void Close() override { ::CloseClipboard(); }
    std::vector<TClipboardFormat> Copy() override
    {
        std::vector<TClipboardFormat> formats;
        for (UINT f = ::EnumClipboardFormats(0); f; f = ::EnumClipboardFormats(f)) {
            if (!IsCopyable(f)) continue;
            HANDLE h = ::GetClipboardData(f);
            if (!h) continue;
            const void* p = ::GlobalLock(h);
            if (!p) continue;
            formats.push_back({f, std::string(static_cast<const char*>(p), ::GlobalSize(h))});
            ::GlobalUnlock(h);
        }
        return formats;
    }
    void Put(const std::vector<TClipboardFormat>& formats) override
    {
        ::EmptyClipboard();
        for (const TClipboardFormat& f : formats) PutBlock(f.Format, f.Data.data(), f.Data.size());
    }
    void PutText(std::u16string_view text) override
    {
        ::EmptyClipboard();
        std::u16string z(text);
        PutBlock(CF_UNICODETEXT, z.c_str(), (z.size() + 1) * sizeof(char16_t));
        const DWORD zero = 0;
        PutBlock(::RegisterClipboardFormatA("ExcludeClipboardContentFromMonitorProcessing"), &zero,
                 sizeof(zero));
        PutBlock(::RegisterClipboardFormatA("CanIncludeInClipboardHistory"), &zero, sizeof(zero));
        PutBlock(::RegisterClipboardFormatA("CanUploadToCloudClipboard"), &zero, sizeof(zero));
    }
    uint32_t SequenceNumber() override { return ::GetClipboardSequenceNumber(); }
    void After(uint32_t ms, std::function<void()> run) override
    {
        if (timer_) ::KillTimer(nullptr, timer_);
        pending_ = std::move(run);
        timer_ = ::SetTimer(nullptr, 0, ms, &TWin32Clipboard::Fire);
    }

private:
    HWND Owner()
    {
        if (!owner_)
            owner_ =
                ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        return owner_;
    }

    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD)
    {
        TWin32Clipboard& self = Instance();
        ::KillTimer(nullptr, id);
        if (id != self.timer_) return;
        self.timer_ = 0;
        std::function<void()> run = std::move(self.pending_);
        if (run) run();
    }

public:
    static TWin32Clipboard& Instance()
    {
        static TWin32Clipboard clipboard;
        return clipboard;
    }

private:
    HWND owner_ = nullptr;
    UINT_PTR timer_ = 0;
    std::function<void()> pending_;
};

} // namespace

TClipboard* DefaultClipboard()
{
    return &TWin32Clipboard::Instance();
}
