/*
 * Keeps a set of icon handles and, on demand, a system image list with the same pictures. Icons
 * enter through AddIcon, directly or by way of AddFromResource. Handle builds the image list from
 * what is stored so far; after that AddIcon appends to both, so an index means the same picture in
 * each.
 */
#include "image_list_win.h"

#include "components/core/sysutils.h"
#include "components/core/syserror_win.h"

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(width), height_(height)
{
}

TImageList::~TImageList()
{
    SendFreeNotifications();
    Clear();
}

HICON TImageList::Icons(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return icons_[static_cast<size_t>(index)];
}

int TImageList::AddIcon(HICON icon)
{
    icons_.push_back(icon);
    if (handle_) ImageList_AddIcon(handle_, icon);
    return Count() - 1;
}

int TImageList::AddFromResource(HINSTANCE module, int resourceId)
{
    auto icon = static_cast<HICON>(
        LoadImageA(module, MAKEINTRESOURCEA(resourceId), IMAGE_ICON, width_, height_, LR_DEFAULTCOLOR));
    if (!icon)
        throw Exception("Cannot load icon " + std::to_string(resourceId) + ": " +
                        SysErrorMessage(GetLastError()));
    return AddIcon(icon);
}

void TImageList::Clear()
{
    // The image list holds copies of the pictures, so these handles are destroyed separately from
    // it.
    for (HICON icon : icons_) DestroyIcon(icon);
    icons_.clear();
    if (handle_) {
        ImageList_Destroy(handle_);
        handle_ = nullptr;
    }
}

HIMAGELIST TImageList::Handle()
{
    if (!handle_) {
        handle_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, Count(), 4);
        if (handle_)
            for (HICON icon : icons_) ImageList_AddIcon(handle_, icon);
    }
    return handle_;
}
