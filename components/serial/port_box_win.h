#pragma once
// TPortBox: a drop-down list (Win32 COMBOBOX, CBS_DROPDOWNLIST) of the serial
// ports the system has registered, "COM1", "COM3", ... in ascending port
// number, bound to a TSerialPort.
//
// - The ports are enumerated when the box is bound to a port (SetSerialPort),
//   again while that enumeration found none, when the bound port opens (its
//   device is there now), when the user drops the list down (CBN_DROPDOWN),
//   and when the owner calls Refresh (the system said that a device came or
//   went): ports added and removed since show at once, and the bound port,
//   missing until now, is selected when it appears.
// - The box selects the bound port's current port (ItemIndex -1 when that
//   port is not in the list). Whenever the port number changes (medium
//   event mekPortChanged) it refills itself from the enumerated list and
//   selects the current port again.
// - Choosing an entry (the user's CBN_SELCHANGE, or Choose) sets the port
//   number; the serial port closes an open port and opens the new one at
//   once. An exception from that (the new port does not open) goes to
//   HandleException, the application's error box.
//
// - Entries that are not ports may follow them (SetExtras: a network
//   device's address, "Network device..."): choosing one raises
//   OnChooseExtra and changes nothing else; one of them may be shown as the
//   choice instead of the bound port.
//
// Window: the combo box is a child of the window given to SetParentWindow,
// which may be called before or after binding. To see CBN_SELCHANGE the box
// subclasses the parent (SetWindowSubclass): the parent's own window
// procedure needs to forward nothing and still receives every WM_COMMAND.
// The subclass is removed when the box is destroyed or the parent is.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "components/core/component.h"
#include "components/core/data_medium.h"

class TSerialPort;

// Where the port names come from; names not of the form COMn are ignored.
using TPortNameSource = std::function<std::vector<std::string>()>;

// The names registered under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
std::vector<std::string> SystemSerialPortNames();

class TPortBox : public TComponent, public IMediumEventSink {
public:
    explicit TPortBox(TComponent* owner = nullptr, TPortNameSource source = SystemSerialPortNames);
    ~TPortBox() override;
    const char* ClassName() const override { return "TPortBox"; }

    // Creates the combo box as a child of parent (or moves it to parent);
    // height is that of the box with its list dropped down.
    void SetParentWindow(HWND parent, int x, int y, int width, int height, int controlId = 0);
    HWND Handle() const { return combo_; }

    TSerialPort* SerialPort() const { return serialPort_; }
    void SetSerialPort(TSerialPort* value);
    // Kept for the designer's setting; it has no effect.
    bool ResetOnChanged = false;

    const std::vector<std::string>& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }

    // What choosing entry index does (index outside the list: nothing).
    // Exceptions of the serial port pass to the caller.
    void Choose(int index);
    // Raised after a choice has been handled.
    TNotifyEvent OnChange;

    // The entries after the ports, and which of them is shown as chosen
    // (-1: the bound port is).
    void SetExtras(std::vector<std::string> items, int selected);
    // An entry of the extras was chosen (its index among them).
    std::function<void(int index)> OnChooseExtra;

    // Enumerates the ports again; the list and the selection follow when
    // they changed (the control is left alone otherwise).
    void Refresh();

    // mekPortChanged of the bound port: refill and select; mekOpened: Refresh.
    void MediumEvent(TObject* sender, int kind) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    static LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
    void Enumerate();
    void Refill();
    void ShowPorts();
    void SelectCurrent();
    void FillControl();
    std::vector<std::string> AllItems() const;
    void Unsubclass();

    TPortNameSource source_;
    std::vector<std::string> ports_; // as enumerated
    std::vector<std::string> items_; // as shown: the ports, then the extras
    std::vector<std::string> extras_;
    int extraSelected_ = -1;
    int itemIndex_ = -1;
    TSerialPort* serialPort_ = nullptr;
    HWND parent_ = nullptr;
    HWND combo_ = nullptr;
};
