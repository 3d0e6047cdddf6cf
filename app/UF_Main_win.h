#pragma once
// The main window: owns every component of the program for the whole run,
// opens and closes the serial port, keeps the tray icon's picture and
// tooltip in step with the port, reconnects while hidden (when idle, on its
// reconnection timer, and when a device arrives), tells the user when the
// port is lost and when it is back, holds the settings fields and hands each
// detected packet to the keyboard; the tray menu opens the Options window.
//
// One packet at a time: a packet is typed as one unit, from its first key
// to the last key of its end key string with every pause of the key delay.
// Meanwhile the main thread handles only messages that other threads and
// processes send to its windows, and painting (keys/message_pump.h); what
// is posted to it (timers, tray mouse messages, menu and toolbar commands,
// device notices, the close request, the serial port's notifications)
// waits and is handled in order after the packet. Handlers reached by a sent
// message that would run a command put it back into the queue while a
// packet is typed: the tray icon's mouse messages, the close request,
// device notices. A close request waiting after a packet ends the typing:
// nothing more of the received data is typed, then the port closes. While
// the tray menu, the Options window or a box of the typing path is open,
// received data waits and the detector's timer stands still, so that
// nothing is typed into them. Received data waits in the serial port's own
// receive queue, which its reader keeps filling meanwhile, so a device that
// ignores flow control loses nothing; the silence rule counts from the
// bytes' arrival.
//
// Each packet is shaped before it is typed (packet_shaping.h): a packet
// that the shaping ignores is logged "Ignored: " with its text. A shaping
// setting that cannot be used is told once at start (balloon and log);
// while it stands, every packet is ignored. A packet that fills the
// detector's buffer without its end marker is dropped and logged
// "Dropped: " with the count; with a double-byte code page as the device's
// encoding, the detector and the shaping cut the bytes into characters.
//
// Windows only. Everything here runs on the main thread; the serial port
// opens on a thread of its own (Connect), and its reader thread reads
// into the port's receive queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/network_device_win.h"
#include "app/packet_reading.h"
#include "app/packet_shaping.h"
#include "app/port_loss_notice.h"
#include "app/profile.h"
#include "app/reconnect_rule.h"
#include "app/reconnect_timer_win.h"
#include "app/settings.h"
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

class TF_Options;
class TPendingBoxes;
class TTypingLock;
class TWindowIntegrity;
class TElevatedTargetCheck;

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
    // ANSI code page is used.
    void SetSettings(const TSettings& settings);
    // What shapes each packet (built from the settings in force).
    const TPacketShaping& Shaping() const { return shaping_; }
    // The encoding in which the device's bytes are read ("Encoding").
    const TCodePageEncoding& DeviceEncoding() const { return encoding_; }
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
    void CreateComponents();
    void WireEvents();
    size_t TypePacket(const TShapedPacket& shaped, const TReadPacket& read);
    // The device's encoding from the settings in force; one that cannot be
    // used is told, and the ANSI code page is used.
    void ApplyEncoding();
    // The encoding in which the device's bytes are read, and the lead
    // bytes (of a double-byte code page) by which the detector and the
    // shaping cut them into characters.
    void UseDeviceEncoding(const TCodePageEncoding& encoding);
    // Boxes of the typing path: shown once the keys before them have
    // reached the focused window (see pending_boxes.h).
    void CreatePendingBoxes();
    void CreateTypingLock();
    void PostBox(std::function<void()> show);
    std::string ConnectedHint() const;
    // The tray (and the notice) for the link opened / not open.
    void ShowConnecting();
    void ShowConnected();
    void ShowDisconnected();
    std::string DisconnectedHint() const;
    // The detector's timer stands still while one or more holds exist.
    void HoldDetectorTimer(bool hold);
    // A close request (of the hidden window, or of the application) waits
    // in the queue.
    bool CloseRequested() const;
    // Tells the user in a tray balloon and in the log; nothing for "".
    void Announce(const std::string& text, TDetailLevel level = dlSimple);

    TF_MainEnvironment env_;
    TDeviceLink* link_ = nullptr;
    // The link in use becomes link: the handlers, the detector and the
    // reconnection follow it.
    void UseLink(TDeviceLink* link);
    std::unique_ptr<TNetworkDevice> network_;
    TSettings settings_;
    TPacketShaping shaping_;
    TCodePageEncoding encoding_;
    TByteSet leadBytes_;
    // The Options window, while it is open.
    TF_Options* options_ = nullptr;
    TPortLossNotice portLoss_;
    std::unique_ptr<TElevatedTargetCheck> elevatedCheck_;
    std::unique_ptr<TPendingBoxes> pendingBoxes_;
    // Held while a packet is typed: no other instance types meanwhile.
    std::unique_ptr<TTypingLock> typingLock_;
    // Received data waits while boxes wait or are open, and while the tray
    // menu is open.
    std::optional<TSerialPort::ReceiveHold> boxHold_;
    std::optional<TSerialPort::ReceiveHold> menuHold_;
    // The detector's timer, stopped while boxes or the tray menu are open.
    int timerHolds_ = 0;
    bool timerStoppedByHold_ = false;
    // A packet is being typed.
    bool typing_ = false;
    // The start's open is still going on: the window shows if it fails.
    bool showIfOpenFails_ = false;
    // The open going on is of a port chosen in the port box: a failure is
    // shown in the error box.
    bool openOfChosenPort_ = false;
};

// The program's main window.
extern TF_Main* F_Main;
