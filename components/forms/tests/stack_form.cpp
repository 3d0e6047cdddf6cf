/*
 * Builds a fixed form whose constructor creates each child window, fills it and wires it up, so
 * tests can use the public pointers at once. The components get the form as owner, and a panel,
 * the toolbar or the form itself as parent. The plain combo box is a bare window instead: its
 * notification codes collect in foreignNotifications through a handler that the destructor has to
 * take back.
 */
#include "stack_form.h"

TStackForm::TStackForm()
{
    SetCaption("Stack");
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);
    SetLeft(kLeft);
    SetTop(kTop);

    top = new TPanel(this, this);
    top->SetHeight(kTopHeight);
    top->SetAlign(alTop);

    label = new TLabel(this, top);
    label->SetCaption(kLabelCaption);
    label->SetLeft(kLabelLeft);
    label->SetTop(kEditTop + 4);
    // For a drop-down list the height of 200 includes the opened list, not just the closed field.
    // With WS_CHILD the menu argument is the control's id, here 500.
    foreignBox =
        CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                        kFieldLeft, kForeignBoxTop, kFieldWidth, 200, top->Handle(),
                        reinterpret_cast<HMENU>(500), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(foreignBox, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
    for (const char* item : {"red", "green", "blue"})
        SendMessageA(foreignBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The handler captures this, so it must not outlive the form.
    RegisterCommandHandler(foreignBox, [this](WORD code) { foreignNotifications.push_back(code); });

    edit = new TEdit(this, top);
    edit->SetBounds(kFieldLeft, kEditTop, kFieldWidth, 21);
    combo = new TComboBox(this, top);
    combo->SetBounds(kFieldLeft, kComboTop, kFieldWidth, 21);
    for (const char* item : {"", "one", "two", "three"}) combo->Items().Add(item);

    acFirst = new TAction(this);
    acFirst->SetCaption("First");
    acSecond = new TAction(this);
    acSecond->SetCaption("Second action");
    acToggle = new TAction(this);
    acToggle->SetCaption("Toggle");
    acToggle->AutoCheck = true;

    // Copies of pictures of the system (the list destroys what it holds), so
    // that the test needs no pictures of its own.
    images = new TImageList(this, 32, 32);
    for (LPCSTR icon : {IDI_APPLICATION, IDI_INFORMATION, IDI_WARNING})
        images->AddIcon(CopyIcon(LoadIconA(nullptr, icon)));
    bar = new TToolBar(this, this);
    bar->SetAlign(alTop);
    bar->SetImages(images);
    // Three buttons of 60 take 180 of the 200 client width, so the row fits.
    bar->SetButtonSize(kButtonWidth, kButtonHeight);
    btnFirst = new TToolButton(this, bar);
    btnFirst->SetImageIndex(0);
    btnFirst->SetAction(acFirst);
    btnSecond = new TToolButton(this, bar);
    btnSecond->SetImageIndex(1);
    btnSecond->SetAction(acSecond);
    btnToggle = new TToolButton(this, bar);
    btnToggle->SetImageIndex(2);
    btnToggle->SetStyle(tbsCheck);
    btnToggle->SetAction(acToggle);

    bottom = new TPanel(this, this);
    bottom->SetHeight(kBottomHeight);
    bottom->SetVisible(false);
    bottom->SetAlign(alTop);
    memo = new TMemo(this, bottom);
    memo->SetAlign(alClient);
}

TStackForm::~TStackForm()
{
    // foreignNotifications is destroyed before the base class destructor runs, so a notification
    // arriving after that must find no handler.
    UnregisterChildHandlers(foreignBox);
}
