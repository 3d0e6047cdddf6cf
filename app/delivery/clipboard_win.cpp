// The system's clipboard: user32's calls, a hidden window of ours that
// owns what we put there and renders a packet's text when a program asks
// for it, and a thread timer for the restore.
//
// Threads: everything runs on the main thread but the copy of the user's
// content (CopyWithin). That copy opens the clipboard on a thread of its
// own, reads every format and closes it; an owner that renders its
// delayed formats slowly, or has hung, holds up that thread only. The main
// thread waits for it no longer than asked, handling sent messages; when
// it gives up, the thread finishes (or not) on its own, and the job it
// shares with the main thread (its result and event) is freed by whichever
// of the two lets go of it last.

#include <windows.h>

#include <atomic>
#include <cstring>

#include "app/delivery/clipboard.h"
#include "components/core/hidden_window_win.h"
#include "keys/message_pump.h"

namespace {

constexpr char kOwnerClass[] = "TevrinSerWedgeClipboard";
// On a packet of ours; its data is our process id.
constexpr char kPacketFormat[] = "TevrinSerWedge.Packet";
// Asks the instance whose packet is on the clipboard for the user's content.
constexpr char kGiveBackMessage[] = "TevrinSerWedge.GiveClipboardBack";
constexpr UINT kGiveBackAnswerMs = 1000;
constexpr DWORD kCopyOpenTries = 50;
constexpr DWORD kCopyOpenRetryMs = 20;
constexpr uint32_t kCopyLookMs = 10;

// A metafile picture as kept: its mapping mode and extents, then the
// metafile's bits.
struct TMetaFilePictHeader {
    int32_t Mode;
    int32_t Width;
    int32_t Height;
};

bool IsMetaFilePict(UINT format)
{
    return format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT;
}

bool IsEnhMetaFile(UINT format)
{
    return format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE;
}

// Formats whose data we cannot copy: GDI objects that the system makes
// again from the formats kept (a bitmap from its DIB, a palette), a window
// that draws itself, and the private and GDI ranges, whose handles mean
// something only in their owner's process.
bool IsCopyable(UINT format)
{
    switch (format) {
    case CF_BITMAP:
    case CF_PALETTE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP: return false;
    default:
        return !(format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) &&
               !(format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST);
    }
}

std::string MetaFilePictBytes(HANDLE h)
{
    const auto* pict = static_cast<const METAFILEPICT*>(::GlobalLock(h));
    if (!pict) return {};
    std::string data;
    const UINT size = ::GetMetaFileBitsEx(pict->hMF, 0, nullptr);
    if (size) {
        const TMetaFilePictHeader header{pict->mm, pict->xExt, pict->yExt};
        data.assign(reinterpret_cast<const char*>(&header), sizeof(header));
        data.resize(sizeof(header) + size);
        if (::GetMetaFileBitsEx(pict->hMF, size, data.data() + sizeof(header)) != size) data.clear();
    }
    ::GlobalUnlock(h);
    return data;
}

std::string EnhMetaFileBytes(HANDLE h)
{
    const auto emf = static_cast<HENHMETAFILE>(h);
    const UINT size = ::GetEnhMetaFileBits(emf, 0, nullptr);
    std::string data(size, '\0');
    if (!size || ::GetEnhMetaFileBits(emf, size, reinterpret_cast<BYTE*>(data.data())) != size) return {};
    return data;
}

std::string MemoryBytes(HANDLE h)
{
    const void* p = ::GlobalLock(h);
    if (!p) return {};
    std::string data(static_cast<const char*>(p), ::GlobalSize(h));
    ::GlobalUnlock(h);
    return data;
}

// What the clipboard, opened by the calling thread, holds.
std::vector<TClipboardFormat> CopyOpenClipboard(UINT packetFormat)
{
    std::vector<TClipboardFormat> formats;
    for (UINT f = ::EnumClipboardFormats(0); f; f = ::EnumClipboardFormats(f)) {
        if (!IsCopyable(f) || f == packetFormat) continue;
        HANDLE h = ::GetClipboardData(f);
        if (!h) continue;
        std::string data = IsMetaFilePict(f)  ? MetaFilePictBytes(h)
                           : IsEnhMetaFile(f) ? EnhMetaFileBytes(h)
                                              : MemoryBytes(h);
        if (!data.empty() || (!IsMetaFilePict(f) && !IsEnhMetaFile(f)))
            formats.push_back({f, std::move(data)});
    }
    return formats;
}

HGLOBAL BlockOf(const void* data, size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!block) return nullptr;
    void* p = ::GlobalLock(block);
    if (!p) {
        ::GlobalFree(block);
        return nullptr;
    }
    if (size) std::memcpy(p, data, size);
    ::GlobalUnlock(block);
    return block;
}

void PutBlock(UINT format, const void* data, size_t size)
{
    if (HGLOBAL block = BlockOf(data, size))
        if (!::SetClipboardData(format, block)) ::GlobalFree(block);
}

void PutMetaFilePict(UINT format, const std::string& data)
{
    TMetaFilePictHeader header{};
    if (data.size() <= sizeof(header)) return;
    std::memcpy(&header, data.data(), sizeof(header));
    HMETAFILE mf = ::SetMetaFileBitsEx(static_cast<UINT>(data.size() - sizeof(header)),
                                       reinterpret_cast<const BYTE*>(data.data() + sizeof(header)));
    if (!mf) return;
    const METAFILEPICT pict{header.Mode, header.Width, header.Height, mf};
    HGLOBAL block = BlockOf(&pict, sizeof(pict));
    if (block && ::SetClipboardData(format, block)) return;
    if (block) ::GlobalFree(block);
    ::DeleteMetaFile(mf);
}

void PutEnhMetaFile(UINT format, const std::string& data)
{
    HENHMETAFILE emf =
        ::SetEnhMetaFileBits(static_cast<UINT>(data.size()), reinterpret_cast<const BYTE*>(data.data()));
    if (emf && !::SetClipboardData(format, emf)) ::DeleteEnhMetaFile(emf);
}

// The copy of the user's content on its thread, shared with the main thread.
struct TCopyJob {
    UINT PacketFormat = 0;
    HANDLE Done = nullptr;
    bool Opened = false;
    std::vector<TClipboardFormat> Formats;
    std::atomic<int> Holders{2};

    void Release()
    {
        if (--Holders > 0) return;
        ::CloseHandle(Done);
        delete this;
    }
};

DWORD WINAPI CopyThread(void* parameter)
{
    auto* job = static_cast<TCopyJob*>(parameter);
    // Another program may hold it open for a moment.
    for (DWORD tries = 0; tries < kCopyOpenTries && !job->Opened; ++tries) {
        job->Opened = ::OpenClipboard(nullptr) != FALSE;
        if (!job->Opened) ::Sleep(kCopyOpenRetryMs);
    }
    if (job->Opened) {
        job->Formats = CopyOpenClipboard(job->PacketFormat);
        ::CloseClipboard();
    }
    ::SetEvent(job->Done);
    job->Release();
    return 0;
}

class TWin32Clipboard final : public TClipboard {
public:
    TWin32Clipboard()
        : packetFormat_(::RegisterClipboardFormatA(kPacketFormat)),
          giveBackMessage_(::RegisterWindowMessageA(kGiveBackMessage))
    {
    }

    ~TWin32Clipboard()
    {
        // A text that stays (no restore) is rendered before our window
        // goes, or the clipboard would keep a format nobody can render.
        HWND wnd = owner_.Handle();
        if (wnd && !taken_ && !offered_.empty() && ::OpenClipboard(wnd)) {
            if (::GetClipboardOwner() == wnd) RenderText();
            ::CloseClipboard();
        }
    }

    // Opened for a window of ours: with none, the system would give the
    // emptied clipboard no owner and refuse our data.
    bool Open() override { return ::OpenClipboard(Owner()) != FALSE; }
    void Close() override { ::CloseClipboard(); }

    std::optional<std::vector<TClipboardFormat>> CopyWithin(uint32_t waitMs, TMessagePump& pump,
                                                            bool& busy) override
    {
        busy = false;
        auto* job = new TCopyJob;
        job->PacketFormat = packetFormat_;
        job->Done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = job->Done ? ::CreateThread(nullptr, 0, &CopyThread, job, 0, nullptr) : nullptr;
        if (!thread) {
            job->Holders = 1;
            job->Release();
            return std::nullopt;
        }
        ::CloseHandle(thread);
        for (uint32_t waited = 0; ::WaitForSingleObject(job->Done, 0) != WAIT_OBJECT_0;
             waited += kCopyLookMs) {
            if (waited >= waitMs) {
                job->Release();
                return std::nullopt;
            }
            pump.Pause(kCopyLookMs);
        }
        std::optional<std::vector<TClipboardFormat>> formats;
        if (job->Opened)
            formats = std::move(job->Formats);
        else
            busy = true;
        job->Release();
        return formats;
    }

    void Put(const std::vector<TClipboardFormat>& formats) override
    {
        ::EmptyClipboard();
        offered_.clear();
        for (const TClipboardFormat& f : formats) {
            if (IsMetaFilePict(f.Format))
                PutMetaFilePict(f.Format, f.Data);
            else if (IsEnhMetaFile(f.Format))
                PutEnhMetaFile(f.Format, f.Data);
            else
                PutBlock(f.Format, f.Data.data(), f.Data.size());
        }
    }

    void OfferText(std::u16string_view text) override
    {
        ::EmptyClipboard();
        offered_.assign(text);
        offered_ += u'\0';
        taken_ = false;
        // Rendered when a program asks for it (WM_RENDERFORMAT); the
        // system makes the other text formats from it on request.
        ::SetClipboardData(CF_UNICODETEXT, nullptr);
        const DWORD process = ::GetCurrentProcessId();
        PutBlock(packetFormat_, &process, sizeof(process));
        const DWORD zero = 0;
        PutBlock(::RegisterClipboardFormatA("ExcludeClipboardContentFromMonitorProcessing"), &zero,
                 sizeof(zero));
        PutBlock(::RegisterClipboardFormatA("CanIncludeInClipboardHistory"), &zero, sizeof(zero));
        PutBlock(::RegisterClipboardFormatA("CanUploadToCloudClipboard"), &zero, sizeof(zero));
    }

    bool Taken() override { return taken_; }
    uint32_t SequenceNumber() override { return ::GetClipboardSequenceNumber(); }

    TOtherPacket AskOtherInstance() override
    {
        if (!::IsClipboardFormatAvailable(packetFormat_)) return TOtherPacket::None;
        HWND owner = ::GetClipboardOwner();
        if (!owner || owner == owner_.Handle()) return TOtherPacket::None;
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutA(owner, giveBackMessage_, 0, 0, SMTO_ABORTIFHUNG, kGiveBackAnswerMs,
                                   &answer) ||
            !answer)
            return TOtherPacket::NoAnswer;
        return ::IsClipboardFormatAvailable(packetFormat_) ? TOtherPacket::Stays : TOtherPacket::GivenBack;
    }

    void After(uint32_t ms, std::function<void()> run) override
    {
        if (timer_) ::KillTimer(nullptr, timer_);
        timer_ = 0;
        pending_ = std::move(run);
        if (pending_) timer_ = ::SetTimer(nullptr, 0, ms, &TWin32Clipboard::Fire);
    }

    static TWin32Clipboard& Instance()
    {
        static TWin32Clipboard clipboard;
        return clipboard;
    }

private:
    HWND Owner()
    {
        if (!owner_.Handle()) owner_ = THiddenWindow(kOwnerClass, &TWin32Clipboard::OwnerProc, this);
        return owner_.Handle();
    }

    void RenderText()
    {
        if (offered_.empty()) return;
        HGLOBAL block = BlockOf(offered_.data(), offered_.size() * sizeof(char16_t));
        if (block && !::SetClipboardData(CF_UNICODETEXT, block)) ::GlobalFree(block);
        taken_ = true;
    }

    static LRESULT CALLBACK OwnerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        TWin32Clipboard* self = WindowOwner<TWin32Clipboard>(wnd);
        if (!self) return ::DefWindowProcA(wnd, msg, wParam, lParam);
        switch (msg) {
        case WM_RENDERFORMAT:
            // The program that asks holds the clipboard open.
            if (wParam == CF_UNICODETEXT) self->RenderText();
            return 0;
        case WM_RENDERALLFORMATS:
            // Our window goes while our text is still offered.
            if (::OpenClipboard(wnd)) {
                if (::GetClipboardOwner() == wnd) self->RenderText();
                ::CloseClipboard();
            }
            return 0;
        case WM_DESTROYCLIPBOARD: self->offered_.clear(); return 0;
        default:
            if (msg == self->giveBackMessage_ && msg != 0)
                return self->GiveBackAsked && self->GiveBackAsked() ? 1 : 0;
            return ::DefWindowProcA(wnd, msg, wParam, lParam);
        }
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

    const UINT packetFormat_;
    const UINT giveBackMessage_;
    std::u16string offered_;
    bool taken_ = false;
    UINT_PTR timer_ = 0;
    std::function<void()> pending_;
    // Last: it goes first, while what its procedure uses is still there.
    THiddenWindow owner_;
};

} // namespace

TClipboard* DefaultClipboard()
{
    return &TWin32Clipboard::Instance();
}
