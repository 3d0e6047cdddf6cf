/*
 * Builds the whole window in its constructor: the settings panel, the actions, the toolbar whose
 * buttons are tied to those actions, and the hidden log panel. Order matters where one object is
 * handed to another, so a parent, an action or the picture list exists before the control that
 * takes it. The destructor undoes the handler registration made for the one plain window.
 */
#include "demo_form.h"

#include "app/res/resource_ids.h"

TDemoForm::TDemoForm()
{
    SetCaption("Rivodu do zidodare");
    SetClientWidth(263);
    SetClientHeight(343);
    SetLeft(656);
    SetTop(209);

    Panel1 = new TPanel(this, this);
    Panel1->SetHeight(83);
    Panel1->SetAlign(alTop);

    Label1 = new TLabel(this, Panel1);
    Label1->SetCaption("COM port");
    Label1->SetLeft(8);
    Label1->SetTop(8);
    // For a drop-down list the height of 200 covers the opened list as well; the closed box takes
    // its height from the font.
    pbIn = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                           186, 4, 69, 200, Panel1->Handle(), reinterpret_cast<HMENU>(500),
                           GetModuleHandleA(nullptr), nullptr);
    SendMessageA(pbIn, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
    for (const char* port : {"COM1", "COM3", "COM4"})
        SendMessageA(pbIn, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
    // The handler holds this, so it must not outlive the form; the destructor removes it.
    RegisterCommandHandler(pbIn, [this](WORD code) { portBoxNotifications.push_back(code); });

    Label2 = new TLabel(this, Panel1);
    Label2->SetCaption("End-of-packet from COM (hex)");
    Label2->SetLeft(8);
    Label2->SetTop(35);
    edEOP_in = new TEdit(this, Panel1);
    edEOP_in->SetBounds(186, 31, 69, 21);

    Label4 = new TLabel(this, Panel1);
    Label4->SetCaption("End-of-packet for keyboard");
    Label4->SetLeft(8);
    Label4->SetTop(62);
    cbxEOP_out = new TComboBox(this, Panel1);
    cbxEOP_out->SetBounds(186, 58, 69, 21);
    for (const char* item : {"", "{enter}", "{tab}", "{down}", "{end}", "{escape}"})
        cbxEOP_out->Items().Add(item);

    acConfig = new TAction(this);
    acConfig->SetCaption("COM parameters");
    acSaveConfig = new TAction(this);
    acSaveConfig->SetCaption("Save current settings");
    acLog = new TAction(this);
    acLog->SetCaption("View log");
    acLog->AutoCheck = true;

    illMain = new TImageList(this, 32, 32);
    // The order of the ids gives the picture indices 0, 1 and 2 that the buttons use below.
    for (int id : {IDI_TOOL_CONFIG, IDI_TOOL_SAVE, IDI_TOOL_LOG}) illMain->AddFromResource(GetModuleHandleA(nullptr), id);
    tbarMain = new TToolBar(this, this);
    tbarMain->SetAlign(alTop);
    tbarMain->SetImages(illMain);
    tbarMain->SetButtonSize(107, 52);
    ToolButton1 = new TToolButton(this, tbarMain);
    ToolButton1->SetImageIndex(0);
    ToolButton1->SetAction(acConfig);
    ToolButton2 = new TToolButton(this, tbarMain);
    ToolButton2->SetImageIndex(1);
    ToolButton2->SetAction(acSaveConfig);
    ToolButton3 = new TToolButton(this, tbarMain);
    ToolButton3->SetImageIndex(2);
    ToolButton3->SetStyle(tbsCheck);
    ToolButton3->SetAction(acLog);

    panLog = new TPanel(this, this);
    panLog->SetHeight(158);
    panLog->SetVisible(false);
    panLog->SetAlign(alTop);
    memLog = new TMemo(this, panLog);
    memLog->SetAlign(alClient);
}

TDemoForm::~TDemoForm()
{
    // pbIn is a bare window handle, with no object of its own to drop the handler.
    UnregisterChildHandlers(pbIn);
}
