#pragma once
// The main window: owns every component of the program for the whole run,
// opens and closes the serial port, keeps the tray icon's picture and
// tooltip in step with the port, reconnects while hidden (when idle, on its
// reconnection timer, and when a device arrives), tells the user when the
// port is lost and when it is back, holds the settings fields and hands each
// detected packet to the delivery (packet_delivery.h), which types it and
// keeps the one-packet-at-a-time rules; the tray menu opens the Options
// window. While the tray menu or the Options window is open, received data
// waits and the detector's timer stands still (the delivery's hold), so
// that nothing is typed into them.
// Requests to the device go out on their schedule, the hotkey and the
// tray menu (device_requests_win.h).
//
// Windows only. Everything here runs on the main thread; the serial port
// opens on a thread of its own (Connect), and its reader thread reads
// into the port's receive queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/delivery/packet_delivery.h"
#include "app/link/port_loss_notice.h"
#include "app/instance/profile.h"
#include "app/link/reconnect_rule.h"
#include "app/link/reconnect_timer_win.h"
#include "app/settings/settings.h"
#include "app/windows/network_device_win.h"
#include "components/ui/action.h"
#include "components/ui/application_win.h"
#include "components/forms/combo_box_win.h"
#include "components/forms/edit_win.h"
#include "components/forms/form_win.h"
#include "components/ui/image_list_win.h"
#include "components/forms/label_win.h"
#include "components/log/log_file.h"
#include "components/forms/memo_win.h"
#include "components/forms/panel_win.h"
#include "components/ui/popup_menu_win.h"
#include "components/serial/port_box_win.h"
#include "components/serial/serial_port_win.h"
#include "components/forms/tool_bar_win.h"
#include "components/ui/tray_icon_win.h"
#include "keys/code_pages.h"
#include "keys/text_encoding.h"
#include "packets/data_processor.h"
#include "packets/marker_and_timeout.h"

inline constexpr char kEndForInstallationLine[] =
    "Ending for an installation: Windows starts SerWedge again after it";
inline constexpr char kEndForSessionLine[] = "Ending: Windows ends the session";

class TF_Options;
class TWindowDeliverySeat;
class TDeviceRequests;

// What tests may replace; the program uses the defaults.
struct TF_MainEnvironment {
    std::function<uint32_t()> TickCount; // GetTickCount
    TPortNameSource PortNames;           // the system's serial ports
    TShellNotifyFunction ShellNotify;    // Shell_NotifyIconA
    std::string ProgramFile;             // the program's own file
    // The box for an exception that left the handling of received data;
    // the serial component's own (a task-modal "Application Error" box)
    // when empty.
    TSerialErrorBox SerialErrorBox;
    std::string AutoStartKey;                    // the per-user Run key (HKCU)
    std::string MachineAutoStartKey;             // the Run key for every user (HKLM)
    TProfile Profile;                            // the default instance when not set
    std::shared_ptr<TWindowIntegrity> Integrity; // the system's integrity levels
    TCodePages* CodePages = nullptr;             // the system's code pages when null
    TCommDriver* CommDriver = nullptr;           // the system's serial driver when null
    // The silence after which a packet without its end marker ends.
    int32_t PacketTimeoutMs = kMarkerAndTimeoutTimeout;
    // How long after a reconnection check the next one may pass.
    uint32_t ReconnectIntervalMs = kReconnectIntervalMs;
};

class TF_Main : public TForm {
public:
    explicit TF_Main(TComponent* owner = nullptr, TF_MainEnvironment environment = {});
    ~TF_Main() override;
    const char* ClassName() const override { return "TF_Main"; }

    // --- components, as the window's design names them ---------------------
    TPanel* Panel1 = nullptr;
    TLabel* lblPort = nullptr;
    TPortBox* pbIn = nullptr;
    TLabel* lblEOP_in = nullptr;
    TEdit* edEOP_in = nullptr;
    TLabel* lblEOP_out = nullptr;
    TComboBox* cbxEOP_out = nullptr;
    // Beside the end key field: why its key string cannot be typed.
    TLabel* lblEOP_outError = nullptr;
    TToolBar* tbarMain = nullptr;
    TToolButton* tbtnConfig = nullptr;
    TToolButton* tbtnSaveConfig = nullptr;
    TToolButton* tbtnLog = nullptr;
    TPanel* panLog = nullptr;
    TMemo* memLog = nullptr;
    TSerialPort* comIn = nullptr;
    // A network device in place of the COM port (network_device_win.h).
    TNetworkPort* netIn = nullptr;
    TDataProcessor* dpPacket = nullptr;
    TTrayIcon* trayComm = nullptr;
    TImageList* ilTrayIcon = nullptr;
    TPopupMenu* popTray = nullptr;
    TMenuItem* miClose = nullptr;
    TMenuItem* miConnect = nullptr;
    TMenuItem* miDisconnect = nullptr;
    TMenuItem* miSeparator = nullptr;
    TMenuItem* miAutoStart = nullptr;
    TMenuItem* miOptions = nullptr;
    TLogFile* logMain = nullptr;
    TActionList* alMain = nullptr;
    TAction* acConfig = nullptr;
    TAction* acSaveConfig = nullptr;
    TAction* acLog = nullptr;
    TAction* acClose = nullptr;
    TAction* acConnect = nullptr;
    TAction* acDisconnect = nullptr;
    TAction* acAutoStart = nullptr;
    TAction* acOptions = nullptr;
    TImageList* illMain = nullptr;
    TApplicationEvents* appD2E = nullptr;
    // Reconnection chances while hidden with the port closed.
    TReconnectTimer* tmReconnect = nullptr;

    // Tick of the last passed reconnection check (GetTickCount).
    uint32_t LastTryTick = 0;

    // --- operations ---------------------------------------------------------
    // The device link that Connect opens and the reconnection watches:
    // comIn.
    TDeviceLink& Link() const { return *link_; }
    bool Connect();
    // The settings in force. The marker and end key texts are those that
    // edEOP_in and cbxEOP_out show at the moment of the call: the user may
    // have edited them.
    TSettings CurrentSettings() const;
    // Puts settings in force: the fields show its texts, the marker
    // follows, and the next packet is shaped and typed by them. A marker
    // text that does not convert is shown all the same; its conversion
    // error is raised at the end, and the marker keeps its previous bytes.
    // An encoding that cannot be used is told (balloon and log), and the
    // ANSI code page is used. unreadable: shaping values that could not be
    // read, each a problem of the shaping.
    void SetSettings(const TSettings& settings, const std::vector<std::string>& unreadable = {});
    // What shapes each packet (built from the settings in force).
    const TPacketShaping& Shaping() const { return delivery_->Shaping(); }
    // The encoding in which the device's bytes are read ("Encoding").
    const TCodePageEncoding& DeviceEncoding() const { return delivery_->DeviceEncoding(); }
    // What takes each packet to the focused window.
    TPacketDelivery& Delivery() const { return *delivery_; }
    // The Options window while it is open (acOptions), else nullptr.
    TF_Options* OptionsWindow() const { return options_; }
    // Stores the values that the Options window edits and puts them in
    // force for the next packet. Raises the store's error, and then
    // changes nothing.
    void ApplyOptions(const TSettings& options);
    void LoadConfig();
    void SaveConfig();
    void ApplyEndMarker();

    // --- handlers -------------------------------------------------------------
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void trayCommClick(TObject* Sender);
    void comInClose(TObject* Sender);
    void comInOpenDone(TObject* Sender);
    void appD2EIdle(TObject* Sender, bool& Done);
    void tmReconnectTimer(TObject* Sender);
    void tmReconnectDeviceArrival(TObject* Sender);
    void pbInChange(TObject* Sender);
    void acConfigExecute(TObject* Sender);
    void acConfigUpdate(TObject* Sender);
    void acSaveConfigExecute(TObject* Sender);
    void acSaveConfigUpdate(TObject* Sender);
    void acLogExecute(TObject* Sender);
    void acCloseExecute(TObject* Sender);
    void acCloseUpdate(TObject* Sender);
    void acConnectExecute(TObject* Sender);
    void acConnectUpdate(TObject* Sender);
    void acDisconnectExecute(TObject* Sender);
    void acDisconnectUpdate(TObject* Sender);
    void acAutoStartExecute(TObject* Sender);
    void acAutoStartUpdate(TObject* Sender);
    void acOptionsExecute(TObject* Sender);
    void acOptionsUpdate(TObject* Sender);
    void edEOP_inKeyPress(TObject* Sender, char& Key);
    void edEOP_inChange(TObject* Sender);
    void cbxEOP_outChange(TObject* Sender);
    void dpPacketDataPacket(TObject* Sender, TDataPacket* Packet);
    void dpPacketTimeout(TObject* Sender);
    void dpPacketFatalError(TObject* Sender, uint32_t ErrorCode, uint32_t Detail, const std::string& ErrorMsg,
                            bool& RaiseException);
    void logMainWriteError(TObject* Sender, const std::string& Message);

private:
    // Windows ends the session, or Windows Installer's Restart Manager
    // closes the program for an installation (ENDSESSION_CLOSEAPP): it
    // agrees, and ends as "Close SerWedge" ends it, the user's clipboard
    // given back first.
    LRESULT SessionEnd(UINT msg, WPARAM wParam, LPARAM lParam);
    void CreateComponents();
    void WireEvents();
    void CreateDelivery();
    std::string ConnectedHint() const;
    // The tray (and the notice) for the link opened / not open.
    void ShowConnecting();
    void ShowConnected();
    void ShowDisconnected();
    std::string DisconnectedHint() const;
    // Tells the user in a tray balloon and in the log; nothing for "".
    void Announce(const std::string& text, TDetailLevel level = dlSimple);

    TF_MainEnvironment env_;
    TDeviceLink* link_ = nullptr;
    // Requests to the device (device_requests_win.h).
    std::unique_ptr<TDeviceRequests> requests_;
    // The names of the values the administrator's policy sets.
    std::vector<std::string> enforced_;
    // The settings as loaded or last saved: "Save current settings" writes
    // only what differs from them (settings_changes.h).
    TSettings saved_;
    // The link in use becomes link: the handlers, the detector and the
    // reconnection follow it.
    void UseLink(TDeviceLink* link);
    std::unique_ptr<TNetworkDevice> network_;
    // The Options window, while it is open.
    TF_Options* options_ = nullptr;
    TPortLossNotice portLoss_;
    std::unique_ptr<TWindowDeliverySeat> deliverySeat_;
    std::unique_ptr<TPacketDelivery> delivery_;
    // While the tray menu is open.
    TDeliveryHoldPtr menuHold_;
    // The start's open is still going on: the window shows if it fails.
    bool showIfOpenFails_ = false;
    // The open going on is of a port chosen in the port box: a failure is
    // shown in the error box.
    bool openOfChosenPort_ = false;
};

// The program's main window.
extern TF_Main* F_Main;
