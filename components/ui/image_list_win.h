#pragma once
// A list of icons of one size, loaded from the program's icon resources. The
// list owns its icons. Handle() gives a system image list with the same
// pictures for controls that want one (a toolbar).

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "components/core/component.h"

class TImageList : public TComponent {
public:
    TImageList(TComponent* owner, int width, int height);
    ~TImageList() override;
    const char* ClassName() const override { return "TImageList"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(icons_.size()); }
    // The icon at index; nullptr when there is none.
    HICON Icons(int index) const;

    // Takes ownership of icon; returns its index.
    int AddIcon(HICON icon);
    // Loads the icon resource id of module at the list's size; raises
    // Exception when the resource cannot be loaded.
    int AddFromResource(HINSTANCE module, int resourceId);
    void Clear();

    // A system image list of the icons, made on first use and kept in step.
    HIMAGELIST Handle();

private:
    int width_, height_;
    std::vector<HICON> icons_;
    HIMAGELIST handle_ = nullptr;
};
