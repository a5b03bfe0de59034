// The Device Options page against seven simulated devices (device_options.json):
//   opta  CHIP.INI with baud rate 4800 and no boot file, 1000/0/19 statistics,
//         command 5 refused (-1)
//   optb  no CHIP.INI, 1000/0/20 statistics, command 5 answered 0, DHCP on
//   optc  shell log-in refused, CHIP.INI names it "Workshop3", uploads break
//   optd  a healthy device with a boot file on its SD card; rebooted by the
//         Reboot button, and stays where it is
//   optf  saved with a new name and address: it moves to 198.18.0.20
//   optg  confirms new settings but comes back with its old ones
//   opth  an isolated network's device: no gateway (0.0.0.0); saved with a new name
//   opti  no gateway either, command 5 refused (-1): a name change stays
//   optj  command 5 refused (-1); its CHIP.INI is changed on the device
//         behind the page's back
//   opte  does not answer the search but holds 198.18.0.14 (an address in use)
// One main window per process; its tests share the first refresh and run in
// any order (gtest's shuffle too): each test sets up the device state it
// needs, a test that moves a device or leaves its CHIP.INI changed has a
// device of its own (optf, optg), and a test that changes optd puts it back.
//
// The waits the page does not let us shorten, each paid once: the 15 s
// reboot wait (four tests: the Reboot button, Save and reboot to a new
// address and with no gateway, a device that does not come back where it was
// sent) and the 10 s wait for command 5's
// answer. The 20 s session time-out is waited out by the protocol tests
// (SessionTimeout.SilentShellEndsWithinTheBoundedTimeout); here a shell that
// breaks the connection gives the page the same failed command at once.
// tests/CMakeLists.txt runs the long tests as ctest entries of their own.
//
// Every check of CHIP.INI reads the file from the simulator's disk.
#include "app/my_frame.h"
#include "config/chip_ini_backup.h"
#include "core/device_info.h"
#include "core/protocol.h"
#include "device/device_selector_ui.h"
#include "pages/page_device_options.h"
#include "pages/page_devices.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/device_chip_ini.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"
#include "ui/device_options_words.h"

#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/time.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vmlan::ChangeStoredChipIni;
using vmlan::CommandFiveDatagrams;
using vmlan::Replaced;
using vmlan::StoredChipIni;

constexpr int kDeviceOptionsPage = 2;

// A message box answered with OK that also notes when it came up.
// A message box answered as ExpectMessage does, after running `meanwhile`
// (what happens while the user reads it).
class MessageWhile : public ExpectMessage {
public:
    MessageWhile(const wxString& text, int answer, std::function<void()> meanwhile)
        : ExpectMessage(text, answer), meanwhile_(std::move(meanwhile)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        meanwhile_();
        return ExpectMessage::OnInvoked(dialog);
    }

private:
    std::function<void()> meanwhile_;
};

class TimedMessage : public ExpectMessage {
public:
    TimedMessage(const wxString& text, wxLongLong* shownAt)
        : ExpectMessage(text), shownAt_(shownAt) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *shownAt_ = wxGetUTCTimeMillis();
        return ExpectMessage::OnInvoked(dialog);
    }

private:
    wxLongLong* shownAt_;
};

double Seconds(const std::string& record) {
    return std::stod(vmlan::JsonLiteral(record, "t"));
}

std::vector<std::string> Searches(const std::string& device, std::size_t from) {
    std::vector<std::string> records;
    for (const std::string& record : vmlan::LogEvents(device, "udp_recv", from)) {
        if (vmlan::JsonString(record, "kind") == "search") records.push_back(record);
    }
    return records;
}

std::vector<std::string> Uploads(const std::string& device, std::size_t from) {
    std::vector<std::string> uploads;
    for (const std::string& record : vmlan::LogEvents(device, "ftp_cmd", from)) {
        if (vmlan::JsonString(record, "cmd") == "STOR") uploads.push_back(record);
    }
    return uploads;
}

// The file as the scenario gave it to the device.
std::string ScenarioChipIni(const std::string& device) {
    const std::string literal = vmlan::GetDeviceKey(device, "chip_ini");
    return vmlan::JsonString("{\"v\": " + literal + "}", "v");
}

// The copies of a device's CHIP.INI on this computer are removed, so that a
// test sees only the copies its own steps kept.
void RemoveBackups(std::int32_t serial) {
    for (const ChipIniBackup& backup : ListChipIniBackups(serial)) {
        ASSERT_TRUE(wxRemoveFile(backup.path)) << backup.path;
    }
    ASSERT_TRUE(ListChipIniBackups(serial).empty());
}

// The newest copy of a device's CHIP.INI kept on this computer.
std::string NewestBackup(std::int32_t serial, std::size_t* count = nullptr) {
    const std::vector<ChipIniBackup> backups = ListChipIniBackups(serial);
    if (count != nullptr) *count = backups.size();
    std::string bytes;
    if (!backups.empty()) {
        EXPECT_TRUE(ReadChipIniBackup(backups.front().path, &bytes));
    }
    return bytes;
}

wxString SaveQuestion(const wxString& name, const wxString& changes) {
    return "Save the settings and reboot " + name + "?\n\n" + changes;
}

wxString AddressQuestion(const wxString& first) {
    return first + "\nTwo devices with one address both drop off the network.\n\n"
                   "Use this address anyway?";
}

std::vector<std::string> RebootLines(const std::string& device, std::size_t from) {
    std::vector<std::string> records;
    for (const std::string& record : vmlan::LogEvents(device, "shell_line", from)) {
        if (vmlan::JsonString(record, "line") == "reboot") records.push_back(record);
    }
    return records;
}

// The devices that answer the search (opte does not).
const char* const kAnswering[] = {"opta", "optb", "optc", "optd", "optf",
                                  "optg", "opth", "opti", "optj"};

std::vector<std::size_t> LogMarks() {
    std::vector<std::size_t> marks;
    for (const char* name : kAnswering) marks.push_back(vmlan::LogSize(name));
    return marks;
}

// A connection of our own to each of the device's ports (FTP, shell) and a
// datagram to its service port; returns the peers they came from, as the
// simulator logs them ("" for one that could not be sent). The simulator
// takes each port's connections, and its datagrams, in the order they came:
// once it has logged ours, it has logged whatever reached that port before.
std::vector<std::string> SendMarkers(const std::string& device) {
    std::vector<std::string> peers;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, vmlan::DeviceIp(device).c_str(), &to.sin_addr);
    const struct {
        int type;
        std::uint16_t port;
    } ways[] = {{SOCK_STREAM, kFtpPort}, {SOCK_STREAM, kCommandShellPort},
                {SOCK_DGRAM, kDeviceServicePort}};
    for (const auto& way : ways) {
        std::string peer;
        const int s = socket(AF_INET, way.type, 0);
        const timeval limit{5, 0};  // a connect that does not get through
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        to.sin_port = htons(way.port);
        // Connected, a datagram socket too: then it knows its own address.
        const char text[] = "marker";
        const bool sent = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                          (way.type == SOCK_STREAM || send(s, text, sizeof text - 1, 0) > 0);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (sent && getsockname(s, reinterpret_cast<sockaddr*>(&from), &length) == 0) {
            char address[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
            peer = std::string(address) + ":" + std::to_string(ntohs(from.sin_port));
        }
        close(s);
        peers.push_back(peer);
    }
    return peers;
}

// Nothing reached any device since the marks: no connection and no command 5
// (with anyDatagram, no datagram at all). Markers behind whatever the page
// may have sent make sure the simulators have logged it all.
void ExpectNothingSent(const std::vector<std::size_t>& marks, bool anyDatagram = false) {
    std::vector<std::vector<std::string>> markers;
    for (const char* name : kAnswering) markers.push_back(SendMarkers(name));
    std::size_t i = 0;
    for (const char* name : kAnswering) {
        SCOPED_TRACE(name);
        const std::size_t mark = marks[i];
        const std::vector<std::string>& ours = markers[i++];
        const auto isMarker = [&ours](const std::string& record) {
            const std::string peer = vmlan::JsonString(record, "peer");
            return std::find(ours.begin(), ours.end(), peer) != ours.end();
        };
        EXPECT_TRUE(std::find(ours.begin(), ours.end(), "") == ours.end())
            << "a marker could not be sent";
        EXPECT_TRUE(WaitFor(
            [&] {
                std::size_t logged = 0;
                for (const std::string& record : vmlan::LogLines(name, mark)) {
                    const std::string event = vmlan::JsonString(record, "event");
                    if ((event == "tcp_accept" || event == "udp_recv") && isMarker(record)) ++logged;
                }
                return logged == ours.size();
            },
            10000))
            << "the simulator did not log the markers";
        for (const std::string& record : vmlan::LogEvents(name, "tcp_accept", mark)) {
            EXPECT_TRUE(isMarker(record)) << record;
        }
        for (const std::string& record : vmlan::LogEvents(name, "udp_recv", mark)) {
            if (isMarker(record)) continue;
            EXPECT_TRUE(!anyDatagram && vmlan::JsonString(record, "kind") != "cmd5") << record;
        }
    }
}

class DeviceOptionsTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        OpenAfterFirstRefresh(kDeviceOptionsPage);
    }

    static NBpageDeviceOptions* Page() { return frame_->GetDeviceOptionsPage(); }

    // Makes the device with this name current through the page's selector.
    static void Choose(const wxString& name) {
        wxComboBox* selector = Page()->GetDeviceSelector();
        for (unsigned i = 0; i < selector->GetCount(); ++i) {
            if (selector->GetString(i).StartsWith(name + " (")) {
                ASSERT_TRUE(SelectEntry(selector, selector->GetString(i)));
                Page()->Update();
                PumpEvents();
                return;
            }
        }
        FAIL() << "no selector entry for " << name;
    }

    static void Paint() {
        Page()->Refresh();
        Page()->Update();
        PumpEvents();
    }

};


}  // namespace

TEST_F(DeviceOptionsTest, ControlsSitAtTheirPlacesInTabOrder) {
    NBpageDeviceOptions* p = Page();
    // The selector keeps the drawn bottom line (31 + 21) and grows upwards
    // where the toolkit draws taller combo boxes, never above 18.
    const int selectorTop = std::max(18, 31 + 21 - p->GetDeviceSelector()->GetSize().y);
    // Each field comes right after its label (a screen reader names it so,
    // and the label's mnemonic moves the focus to it); a check box carries
    // its own text. The table's places are where the page was drawn at 96
    // DPI: the layout keeps a control there or moves it right or down, where
    // the texts before it need the room.
    const struct {
        const char* name;
        wxWindow* control;
        const char* label;  // the label before it, or null
        const char* text;   // its own text, or null
        wxPoint at;
        int width;  // -1: natural
        const char* toolTip;
    } controls[] = {
        {"selector", p->GetDeviceSelector(), "Active de&vice", nullptr, {166, selectorTop}, 319,
         "Available Varimesh-devices"},
        {"Refresh", p->GetRefreshButton(), nullptr, "Refresh", {166, 66}, 74,
         "Reload device-list and directory"},
        {"Save", p->GetSaveButton(), nullptr, "Save and reboot", {269, 66}, 113,
         "Change the device"},
        {"Reboot", p->GetRebootButton(), nullptr, "Reboot", {411, 66}, 74, "Reboot the device"},
        {"Restore", p->GetRestoreButton(), nullptr, "Restore CHIP.INI ...", {508, 66}, 124,
         "Write a copy of CHIP.INI kept on this computer back to the device"},
        {"version", p->GetVersionLabel(), "PC serv:", nullptr, {105, 136}, 55, ""},
        {"RTOS", p->GetRtosLabel(), "RT OS:", nullptr, {204, 136}, 200, ""},
        {"statistics", p->GetStatisticsText(), "&Status serial communication (Varimesh/CNC)",
         nullptr, {378, 190}, 158, ""},
        {"USB", p->GetUsbBox(), nullptr, "USB (&B:)", {59, 278}, -1,
         "Enable the USB-storage (drive B) for use by the controller."},
        {"SD", p->GetSdBox(), nullptr, "SD (&D:)", {150, 278}, -1,
         "Enable the SD-card (drive D) for use by the controller."},
        {"FTP", p->GetFtpBox(), nullptr, "FTP (&Z:)", {216, 278}, -1,
         "Enable the FTP-server (drive Z) for use by the controller."},
        {"baud rate", p->GetBaudRateChoice(), "Baud&rate:", nullptr, {421, 273}, 115,
         "Baudrate"},
        {"boot", p->GetBootBox(), nullptr, "&enable", {59, 327}, -1,
         "Boot using the given bootfile"},
        {"boot path", p->GetBootPathField(), "&Path:", nullptr, {151, 323}, 162,
         "The path to boot from.\nDrive B: is the USB-stick,\ndrive D: the SD-card"},
        {"boot file", p->GetBootFileField(), "Boot&file:", nullptr, {377, 323}, 159,
         "The file to boot from."},
        {"device name", p->GetDeviceNameField(), "Device &name:", nullptr, {151, 374}, 162, ""},
        // Hidden but for a device outside this computer's networks.
        {"move into my network", p->GetMoveIntoMyNetworkButton(), nullptr,
         "Give it an address in my network ...", {345, 372}, -1, ""},
        {"IP", p->GetIpField(), "&IP:", nullptr, {189, 430}, 123, ""},
        {"netmask", p->GetNetmaskField(), "Net&mask:", nullptr, {189, 465}, 123, ""},
        {"gateway", p->GetGatewayField(), "&Gateway:", nullptr, {189, 500}, 123, ""},
        {"DHCP", p->GetDhcpBox(), "D&HCP:", "enable", {189, 535}, -1, "DHCP"},
        {"local addresses", p->GetLocalAddressesLabel(), nullptr, nullptr, {135, 566}, 175, ""},
        {"FTP server", p->GetFtpServerField(), "&IP:", nullptr, {415, 430}, 123, ""},
        {"FTP user", p->GetFtpUserField(), "&User:", nullptr, {415, 465}, 123, ""},
        {"FTP password", p->GetFtpPasswordField(), "Pass&word:", nullptr, {415, 500}, 123, ""},
        {"FTP password shown", p->GetFtpPasswordShownField(), nullptr, nullptr, {415, 500}, 123,
         ""},
        {"show password", p->GetShowPasswordBox(), nullptr, "Sh&ow", {545, 503}, -1,
         "Show the password"},
    };
    const wxWindowList& children = p->GetChildren();
    auto child = children.begin();
    const auto next = [&]() -> wxWindow* {
        return child == children.end() ? nullptr : *child++;
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        if (c.label != nullptr) {
            auto* label = dynamic_cast<wxStaticText*>(next());
            ASSERT_NE(label, nullptr) << "a label before it";
            EXPECT_EQ(label->GetLabel(), c.label);
            EXPECT_LT(label->GetPosition().x, c.control->GetPosition().x) << "left of it";
        }
        EXPECT_EQ(next(), c.control) << "tab order follows creation order";
        if (c.text != nullptr) {
            EXPECT_EQ(c.control->GetLabel(), c.text);
        }
        const wxPoint at = p->CalcUnscrolledPosition(c.control->GetPosition());
        if (c.control == p->GetDeviceSelector()) {
            EXPECT_EQ(at, c.at);
        } else {
            EXPECT_GE(at.x, c.at.x);
            EXPECT_GE(at.y, c.at.y);
        }
        if (c.width > 0) {
            EXPECT_GE(c.control->GetSize().x, c.width);
        }
        EXPECT_EQ(c.control->GetToolTipText(), c.toolTip);
    }
    // Last, the words beside the FTP lamp.
    auto* lampLabel = dynamic_cast<wxStaticText*>(next());
    ASSERT_NE(lampLabel, nullptr);
    EXPECT_EQ(lampLabel->GetLabel(), "Status -\nFTP:");
    EXPECT_EQ(next(), nullptr);
    EXPECT_GE(p->GetSaveButton()->GetSize().x, 113);
    EXPECT_GE(p->GetSaveButton()->GetSize().y, 24);
    EXPECT_EQ(Entries(p->GetBaudRateChoice()),
              (std::vector<wxString>{"125000", "115200", "57600", "38400", "19200", "9600"}));
    for (unsigned i = 0; i < p->GetBaudRateChoice()->GetCount(); ++i) {
        unsigned long rate = 0;
        p->GetBaudRateChoice()->GetString(i).ToULong(&rate);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->GetBaudRateChoice()->GetClientData(i)),
                  rate);
    }
    EXPECT_TRUE(p->GetFtpPasswordField()->HasFlag(wxTE_PASSWORD))
        << "a password is not shown in the clear unless asked for";
    EXPECT_FALSE(p->GetFtpPasswordShownField()->IsShown());
}

TEST_F(DeviceOptionsTest, ShowRevealsTheFtpServerPasswordAndAnEditIsSaved) {
    Choose("optd");
    NBpageDeviceOptions* p = Page();
    wxCheckBox* show = p->GetShowPasswordBox();
    ASSERT_FALSE(show->GetValue());
    const auto toggle = [show](bool on) {
        show->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, show->GetId());
        event.SetEventObject(show);
        event.SetInt(on ? 1 : 0);
        show->ProcessWindowEvent(event);
        PumpEvents();
    };
    toggle(true);
    EXPECT_TRUE(p->GetFtpPasswordShownField()->IsShown());
    EXPECT_FALSE(p->GetFtpPasswordField()->IsShown());
    EXPECT_FALSE(p->GetFtpPasswordShownField()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(p->GetFtpPasswordShownField()->GetValue(), "s3cret");
    // Edited while shown, then masked again: the masked field has the edit.
    p->GetFtpPasswordShownField()->ChangeValue("other");
    toggle(false);
    EXPECT_TRUE(p->GetFtpPasswordField()->IsShown());
    EXPECT_FALSE(p->GetFtpPasswordShownField()->IsShown());
    EXPECT_EQ(p->GetFtpPasswordField()->GetValue(), "other");
    Choose("optd");
    EXPECT_EQ(p->GetFtpPasswordField()->GetValue(), "s3cret") << "a fill starts from the device";
}

TEST_F(DeviceOptionsTest, AHealthyDeviceIsShownWithGreenLamps) {
    Choose("optd");
    NBpageDeviceOptions* p = Page();
    EXPECT_EQ(p->GetIpField()->GetValue(), "198.18.0.13");
    EXPECT_EQ(p->GetNetmaskField()->GetValue(), "255.255.255.0");
    EXPECT_EQ(p->GetGatewayField()->GetValue(), "198.18.0.254");
    EXPECT_FALSE(p->GetDhcpBox()->GetValue());
    EXPECT_EQ(p->GetLocalAddressesLabel()->GetLabel(), "198.18.0.1");
    EXPECT_EQ(p->GetDeviceNameField()->GetValue(), "optd");
    EXPECT_EQ(p->GetFtpServerField()->GetValue(), "198.18.0.1");
    EXPECT_EQ(p->GetFtpUserField()->GetValue(), "cnc");
    EXPECT_EQ(p->GetFtpPasswordField()->GetValue(), "s3cret");
    EXPECT_EQ(p->GetVersionLabel()->GetLabel(), "2.41");
    EXPECT_FALSE(p->GetRtosLabel()->GetLabel().empty());
    EXPECT_EQ(p->GetStatisticsText()->GetValue(), "");
    EXPECT_EQ(p->GetBaudRateChoice()->GetValue(), "19200");
    EXPECT_TRUE(p->GetBootBox()->GetValue());
    EXPECT_EQ(p->GetBootPathField()->GetValue(), "D:\\PROGS\\MAIN.NC");
    EXPECT_TRUE(p->GetBootFileField()->GetValue().Contains("MAIN.NC"));
    EXPECT_EQ(p->GetBootFileField()->GetForegroundColour(), *wxBLACK);
    EXPECT_TRUE(p->GetUsbBox()->GetValue());
    EXPECT_TRUE(p->GetSdBox()->GetValue());
    EXPECT_FALSE(p->GetFtpBox()->GetValue());
    EXPECT_TRUE(p->GetRebootButton()->IsEnabled());
    EXPECT_EQ(p->GetRebootButton()->GetBackgroundColour(), *wxWHITE);
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             p->GetDeviceNameField(), p->GetFtpServerField(), p->GetBootPathField(),
             p->GetBaudRateChoice(), p->GetUsbBox()}) {
        EXPECT_TRUE(control->IsEnabled()) << control->GetName();
    }
    Paint();
    EXPECT_EQ(p->GetStatisticsLampShown(), &p->GetLampGood());
    EXPECT_EQ(p->GetFtpLampShown(), &p->GetLampGood());
    SaveScreenshotFor("device_options");
}

TEST_F(DeviceOptionsTest, UnofferedBaudRateShowsTheFastestAndFewErrorsLightTheLampGreen) {
    Choose("opta");
    NBpageDeviceOptions* p = Page();
    EXPECT_EQ(p->GetBaudRateChoice()->GetValue(), "125000") << "CHIP.INI holds 4800";
    // 19 errors of 1000 bytes: below 2 %.
    EXPECT_EQ(p->GetStatisticsText()->GetValue(), "");
    // Booting is on but no path is set.
    EXPECT_EQ(p->GetBootFileField()->GetValue(), "empty path!");
    EXPECT_EQ(p->GetBootFileField()->GetForegroundColour(), *wxRED);
    EXPECT_FALSE(p->GetUsbBox()->GetValue());
    EXPECT_TRUE(p->GetSdBox()->GetValue());
    Paint();
    EXPECT_EQ(p->GetStatisticsLampShown(), &p->GetLampGood());
}

TEST_F(DeviceOptionsTest, WithoutChipIniOnlyTheNetworkSettingsAreSent) {
    Choose("optb");
    NBpageDeviceOptions* p = Page();
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             p->GetUsbBox(), p->GetSdBox(), p->GetFtpBox(), p->GetBaudRateChoice(),
             p->GetBootBox(), p->GetBootPathField(), p->GetBootFileField(),
             p->GetDeviceNameField(), p->GetFtpServerField(), p->GetFtpUserField(),
             p->GetFtpPasswordField()}) {
        EXPECT_FALSE(control->IsEnabled()) << control->GetName();
    }
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             p->GetIpField(), p->GetNetmaskField(), p->GetGatewayField(), p->GetDhcpBox()}) {
        EXPECT_TRUE(control->IsEnabled()) << control->GetName();
    }
    EXPECT_TRUE(p->GetDhcpBox()->GetValue());
    // 20 errors of 1000 bytes: 2 %.
    EXPECT_EQ(p->GetStatisticsText()->GetValue(), "20 errors (~2%)");
    Paint();
    EXPECT_EQ(p->GetStatisticsLampShown(), &p->GetLampBad());

    // The device answers 0: the change failed, and the page searches again.
    const std::size_t mark = vmlan::LogSize("optb");
    ProgressLog progress;
    const wxString question =
        SaveQuestion("optb", "CHIP.INI was not read: only the network settings are sent.");
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(question, wxID_YES),
                  ExpectMessage("Configuration change failed!"));
    EXPECT_TRUE(Uploads("optb", mark).empty());
    EXPECT_EQ(CommandFiveDatagrams("optb", mark),
              (std::vector<std::string>{std::string(" 5 1 198.18.0.11 255.255.255.0 198.18.0.254") +
                                        '\0'}));
    EXPECT_TRUE(RebootLines("optb", mark).empty());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (std::pair<int, wxString>(40, "Changing configuration of\noptb")));
    EXPECT_TRUE(Done(progress)) << "a refresh follows the message";
}

// The one test that waits out the ten seconds for command 5's answer: only a
// device that stays silent brings up this message. The bound itself is the
// protocol test's (NetworkConfigInLan.RequestOnTheWireAndOutcomes); here the
// page waits once and then refreshes.
TEST_F(DeviceOptionsTest, WithoutAnAnswerToCommandFiveTheWaitEndsWithAMessage) {
    vmlan::ScopedDeviceConfig silent("optb", {{"cmd5_outcome", "null"}});
    ASSERT_TRUE(silent.ok());
    Choose("optb");
    NBpageDeviceOptions* p = Page();
    const std::size_t mark = vmlan::LogSize("optb");
    wxLongLong shownAt = 0;
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(SaveQuestion("optb", "CHIP.INI was not read: only the network "
                                                     "settings are sent."),
                                wxID_YES),
                  TimedMessage("Timout receiving answer!", &shownAt));
    const std::vector<std::string> sent = CommandFiveDatagrams("optb", mark);
    ASSERT_EQ(sent.size(), 1u) << "sent once, not again after the wait";
    const std::vector<std::string> received = vmlan::LogEvents("optb", "udp_recv", mark);
    ASSERT_FALSE(received.empty());
    const double waited = shownAt.ToDouble() / 1000.0 - Seconds(received.front());
    EXPECT_GT(waited, 9.0);
    EXPECT_LT(waited, 20.0);
    EXPECT_TRUE(Done(progress)) << "a refresh follows the message";
}

TEST_F(DeviceOptionsTest, AFailedChipIniUploadStopsBeforeTheNetworkCommand) {
    Choose("optc");
    NBpageDeviceOptions* p = Page();
    // The shell refused the log-in: no reboot possible.
    EXPECT_FALSE(p->GetRebootButton()->IsEnabled());
    // CHIP.INI names it "Workshop3" but the device still runs as "optc".
    EXPECT_EQ(p->GetDeviceNameField()->GetValue(), "Workshop3");
    EXPECT_EQ(p->GetRebootButton()->GetBackgroundColour(), *wxGREEN);
    Paint();
    EXPECT_EQ(p->GetStatisticsLampShown(), &p->GetLampUnknown()) << "no statistics read";

    // Both uploads of the new file break off; the original goes back whole.
    vmlan::ScopedDeviceConfig twice("optc", {{"ftp_break_times", "2"}});
    ASSERT_TRUE(twice.ok());
    const std::string original = ScenarioChipIni("optc");
    ASSERT_EQ(StoredChipIni("optc"), original);
    RemoveBackups(0x12);
    p->GetDeviceNameField()->ChangeValue("WORKSHOP4");
    const std::size_t mark = vmlan::LogSize("optc");
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(SaveQuestion("optc", "These lines of CHIP.INI change:\n"
                                                     "NAME=Workshop3  ->  NAME=WORKSHOP4"),
                                wxID_YES),
                  ExpectMessage("Error saving chip.ini!\n"
                                "The device keeps the CHIP.INI it had; nothing was changed."));
    // Sent once more on a fresh connection after the first broke off, then
    // the original.
    EXPECT_EQ(Uploads("optc", mark).size(), 3u);
    EXPECT_EQ(StoredChipIni("optc"), original);
    std::size_t backups = 0;
    EXPECT_EQ(NewestBackup(0x12, &backups), original) << "kept before the first byte was written";
    EXPECT_EQ(backups, 1u);
    EXPECT_TRUE(CommandFiveDatagrams("optc", mark).empty());
    EXPECT_TRUE(RebootLines("optc", mark).empty());
    EXPECT_FALSE(Done(progress)) << "no refresh after a failed save";
}

TEST_F(DeviceOptionsTest, NetworkValuesTheDeviceWouldMisreadStopBeforeAnythingIsSaved) {
    Choose("opta");
    NBpageDeviceOptions* p = Page();
    const struct {
        const char* name;
        wxTextCtrl* field;
        wxString value;
    } cases[] = {
        {"IP with a blank inside", p->GetIpField(), "198.18.0.10 5"},
        {"gateway with a tab inside", p->GetGatewayField(), "198.18.0.254\t1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose("opta");
        const std::vector<std::size_t> marks = LogMarks();
        c.field->ChangeValue(c.value);
        ProgressLog progress;
        wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                      ExpectMessage("Invalid IP, Netmask or Gateway!\n"
                                    "Blanks are not allowed inside a value.",
                                    wxID_OK, "Varimesh - error"));
        EXPECT_TRUE(progress.empty());
        // CHIP.INI must not get the value: not even a connection.
        ExpectNothingSent(marks);
    }
    Choose("opta");
    EXPECT_EQ(p->GetIpField()->GetValue(), "198.18.0.10");
}

TEST_F(DeviceOptionsTest, AddressesThatCannotWorkAreRefusedWithTheFieldNamedAndNothingSent) {
    NBpageDeviceOptions* p = Page();
    const wxString ipForm =
        "The IP address must be four numbers from 0 to 255, such as 192.168.0.10.";
    const wxString maskForm =
        "The netmask must be four numbers from 0 to 255, such as 255.255.255.0.";
    const wxString gatewayForm =
        "The gateway must be empty or four numbers from 0 to 255, such as 192.168.0.1.";
    const struct {
        const char* name;
        wxTextCtrl* field;
        wxString value;
        wxString message;
    } cases[] = {
        {"empty IP address", p->GetIpField(), "", ipForm},
        {"typo 300", p->GetIpField(), "198.18.0.300", ipForm},
        {"three numbers", p->GetIpField(), "198.18.0", ipForm},
        {"network address", p->GetIpField(), "198.18.0.0",
         "The IP address is the address of the network itself. "
         "Choose another IP address for the device."},
        {"broadcast address", p->GetIpField(), "198.18.0.255",
         "The IP address is the broadcast address of its network. "
         "Choose another IP address for the device."},
        {"empty netmask", p->GetNetmaskField(), "", maskForm},
        {"netmask with a gap", p->GetNetmaskField(), "255.0.255.0",
         "The netmask is not valid: its bits must be set from the left without a gap, "
         "such as 255.255.255.0."},
        {"gateway 256", p->GetGatewayField(), "198.18.0.256", gatewayForm},
        {"gateway in another network", p->GetGatewayField(), "198.18.1.254",
         "The gateway is not in the network of the IP address and netmask. "
         "Leave it empty or enter a gateway in that network."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose("opta");
        const std::vector<std::size_t> marks = LogMarks();
        c.field->ChangeValue(c.value);
        ProgressLog progress;
        wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                      ExpectMessage(c.message, wxID_OK, "Varimesh - error"));
        EXPECT_TRUE(progress.empty());
        EXPECT_TRUE(c.field->HasFocus()) << "the field to correct has the focus";
        ExpectNothingSent(marks);
    }
    Choose("opta");
}

TEST_F(DeviceOptionsTest, BootPathIsCheckedTrimmedAndSaved) {
    Choose("opta");
    NBpageDeviceOptions* p = Page();
    const wxString prefix = "D:\\PROGS\\";
    const wxString path31 = prefix + wxString('X', 31 - prefix.length() - 3) + ".NC";
    ASSERT_EQ(path31.length(), 31u);
    const wxString path32 = prefix + wxString('X', 32 - prefix.length() - 3) + ".NC";

    const struct {
        const char* name;
        wxString path;
        const char* message;
    } refused[] = {
        {"lower case", "d:\\progs\\main.nc",
         "Invalid characters in CNC boot option Path!\n"
         "Allowed characters are A-Z, 0-9 and _-~:*\\."},
        {"a blank inside", "D:\\MY PROG.NC",
         "Invalid characters in CNC boot option Path!\n"
         "Allowed characters are A-Z, 0-9 and _-~:*\\."},
        {"32 characters", path32,
         "CNC boot option Path is too long!\nMax. 31 characters are allowed."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::vector<std::size_t> marks = LogMarks();
        p->GetBootPathField()->ChangeValue(c.path);
        ProgressLog progress;
        wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                      ExpectMessage(c.message, wxID_OK, "Varimesh - error"));
        EXPECT_TRUE(progress.empty());
        ExpectNothingSent(marks);
    }

    // 31 characters with blanks around pass. The address is taken: nothing
    // goes out until the user says so.
    const std::string original = ScenarioChipIni("opta");
    ASSERT_EQ(StoredChipIni("opta"), original);
    const struct {
        const char* name;
        const char* address;
        wxString question;
    } taken[] = {
        {"another device of the search", "198.18.0.13",
         AddressQuestion("The address 198.18.0.13 is already used by the device optd.")},
        {"something that answers", "198.18.0.14",
         AddressQuestion("Something at the address 198.18.0.14 answers on the network "
                         "already.")},
    };
    for (const auto& t : taken) {
        SCOPED_TRACE(t.name);
        const std::vector<std::size_t> marks = LogMarks();
        p->GetBootPathField()->ChangeValue("  " + path31 + " ");
        p->GetIpField()->ChangeValue(t.address);
        ProgressLog progress;
        wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                      ExpectMessage(t.question, wxID_NO));
        EXPECT_TRUE(progress.empty());
        ExpectNothingSent(marks);
        EXPECT_EQ(StoredChipIni("opta"), original);
    }

    // Confirmed: CHIP.INI is written, then the device refuses command 5 and
    // the original goes back, so nothing stays half applied.
    p->GetIpField()->ChangeValue(taken[0].address);
    const std::size_t mark = vmlan::LogSize("opta");
    RemoveBackups(0x10);
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(taken[0].question, wxID_YES),
                  ExpectMessage(SaveQuestion("opta", "These lines of CHIP.INI change:\n"
                                                     "ADDRESS=198.18.0.10  ->  ADDRESS=198.18.0.13\n"
                                                     "BAUDRATE=4800  ->  BAUDRATE=125000\n"
                                                     "BOOTFILE=  ->  BOOTFILE=" + path31),
                                wxID_YES),
                  ExpectMessage("Password wrong or needed!\n\n"
                                "CHIP.INI was put back as it was. Nothing was changed on the "
                                "device and it was not rebooted."));
    const std::vector<std::string> uploads = Uploads("opta", mark);
    EXPECT_EQ(uploads.size(), 2u) << "the new file, then the original";
    EXPECT_EQ(StoredChipIni("opta"), original);
    std::size_t backups = 0;
    EXPECT_EQ(NewestBackup(0x10, &backups), original);
    EXPECT_EQ(backups, 1u) << "a copy on every save";
    EXPECT_EQ(CommandFiveDatagrams("opta", mark),
              (std::vector<std::string>{
                  std::string("keyA 5 0 198.18.0.13 255.255.255.0 198.18.0.254") + '\0'}));
    EXPECT_TRUE(RebootLines("opta", mark).empty());
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], (std::pair<int, wxString>(5, "Reading CHIP.INI\nopta")));
    EXPECT_EQ(progress[1], (std::pair<int, wxString>(10, "Saving CHIP.INI\nopta")));
    EXPECT_EQ(progress[2], (std::pair<int, wxString>(40, "Changing configuration of\nopta")));
    EXPECT_EQ(progress[3], (std::pair<int, wxString>(70, "Putting CHIP.INI back\nopta")));
    EXPECT_TRUE(Done(progress)) << "a refresh follows the message";
    // The refresh read the device's file: the one it had.
    EXPECT_EQ(p->GetBootPathField()->GetValue(), "");
    EXPECT_EQ(p->GetIpField()->GetValue(), "198.18.0.10");
}

// Command 5 names no serial: optb and optd given the same, empty, ninth word
// (no second text; the registry and the simulators alike) both take what is
// sent for optb. The page names optd and asks before anything goes out; with
// Yes both answer, and the page says that both took the settings and reboots
// neither. DHCP on and nothing kept by the simulators: no device is moved.
TEST_F(DeviceOptionsTest, ASecondDeviceWithTheSameWordIsNamedAskedAndToldOfAfterwards) {
    vmlan::ScopedDeviceConfig saved("optb", {{"cmd5_outcome", "1"}, {"cmd5_apply", "false"}});
    vmlan::ScopedDeviceConfig twin("optd", {{"second_text", "null"}, {"cmd5_apply", "false"}});
    ASSERT_TRUE(saved.ok() && twin.ok());
    DeviceInfo* optd = Site().devices.Find(0x13);
    ASSERT_NE(optd, nullptr);
    ASSERT_EQ(Site().devices.Find(0x11)->extendedField9, "");
    // What the next search would find: optd without its word, as optb.
    struct KeepWord {
        DeviceInfo* device;
        wxString word;
        ~KeepWord() { device->extendedField9 = word; }
    } keep{optd, optd->extendedField9};
    optd->extendedField9 = "";

    const wxString question =
        "The new network settings for optb would be taken by these devices too: they answer to "
        "the same request (the request names no serial number, only a word that these devices "
        "share).\n    optd (serial 13, 198.18.0.13)\n\nAll of them would switch to DHCP.\n\n"
        "Send the network settings anyway?";
    const wxString saveQuestion =
        SaveQuestion("optb", "CHIP.INI was not read: only the network settings are sent.");
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "sent anyway" : "not sent");
        Choose("optb");
        const std::size_t optbMark = vmlan::LogSize("optb");
        const std::size_t optdMark = vmlan::LogSize("optd");
        if (answer == wxID_NO) {
            wxTEST_DIALOG(ClickAndRecord(Page()->GetSaveButton()),
                          ExpectMessage(saveQuestion, wxID_YES), ExpectMessage(question, wxID_NO));
            EXPECT_TRUE(CommandFiveDatagrams("optb", optbMark).empty());
            EXPECT_TRUE(CommandFiveDatagrams("optd", optdMark).empty());
            continue;
        }
        wxTEST_DIALOG(
            ClickAndRecord(Page()->GetSaveButton()), ExpectMessage(saveQuestion, wxID_YES),
            ExpectMessage(question, wxID_YES),
            ExpectMessage("The network settings meant for optb were taken by these devices:\n"
                          "    optb (serial 11, 198.18.0.11)\n    optd (serial 13, 198.18.0.13)"
                          "\n\nThey now share the same network settings.\nNothing was "
                          "rebooted. Correct the network settings of each device named above "
                          "before it is rebooted."));
        const std::string sent = std::string(" 5 1 198.18.0.11 255.255.255.0 198.18.0.254") + '\0';
        EXPECT_EQ(CommandFiveDatagrams("optb", optbMark), std::vector<std::string>{sent});
        EXPECT_EQ(CommandFiveDatagrams("optd", optdMark), std::vector<std::string>{sent});
        EXPECT_EQ(vmlan::LogEvents("optb", "cmd5_not_kept", optbMark).size(), 1u);
        EXPECT_EQ(vmlan::LogEvents("optd", "cmd5_not_kept", optdMark).size(), 1u);
        EXPECT_TRUE(RebootLines("optb", optbMark).empty());
        EXPECT_TRUE(RebootLines("optd", optdMark).empty());
    }
}

// DHCP on with the IP field emptied: the device keeps answering at the
// address it has until its reboot, and that is where the reboot goes; the
// registry keeps it. (Nothing is kept by the simulator: optb comes back as
// it was.)
TEST_F(DeviceOptionsTest, DhcpWithTheAddressEmptiedRebootsTheDeviceWhereItIs) {
    vmlan::ScopedDeviceConfig taken("optb", {{"cmd5_outcome", "1"}, {"cmd5_apply", "false"}});
    ASSERT_TRUE(taken.ok());
    Choose("optb");
    ASSERT_TRUE(Page()->GetDhcpBox()->GetValue());
    Page()->GetIpField()->ChangeValue("");
    const std::size_t mark = vmlan::LogSize("optb");
    // An error box ("Error rebooting the device!") would fail the script.
    wxTEST_DIALOG(ClickAndRecord(Page()->GetSaveButton()),
                  ExpectMessage(SaveQuestion("optb", "CHIP.INI was not read: only the network "
                                                     "settings are sent."),
                                wxID_YES));
    EXPECT_EQ(CommandFiveDatagrams("optb", mark),
              (std::vector<std::string>{std::string(" 5 1 198.18.0.11 255.255.255.0 198.18.0.254") +
                                        '\0'}));
    EXPECT_EQ(RebootLines("optb", mark).size(), 1u);
    const DeviceInfo* optb = Site().devices.Find(0x11);
    ASSERT_NE(optb, nullptr) << "found again after the reboot";
    EXPECT_EQ(optb->ipAddress, "198.18.0.11");
    EXPECT_EQ(Page()->GetIpField()->GetValue(), "198.18.0.11");
}

TEST_F(DeviceOptionsTest, RebootButtonRebootsAtOnceAndRefreshesFifteenSecondsLater) {
    Choose("optd");
    const std::size_t mark = vmlan::LogSize("optd");
    const double clicked = wxGetUTCTimeMillis().ToDouble() / 1000.0;
    const ProgressLog progress = ClickAndRecord(Page()->GetRebootButton());

    const std::vector<std::string> reboots = RebootLines("optd", mark);
    ASSERT_EQ(reboots.size(), 1u);
    // Only the shell log-in (with its pause before connecting) comes first.
    EXPECT_LT(Seconds(reboots[0]) - clicked, 2.5);
    const std::vector<std::string> searches = Searches("optd", mark);
    ASSERT_FALSE(searches.empty());
    const double refreshAfter = Seconds(searches.front()) - Seconds(reboots[0]);
    EXPECT_GT(refreshAfter, 14.5);
    EXPECT_LT(refreshAfter, 20.0);

    ASSERT_GE(progress.size(), 13u);
    const wxString waiting = "Waiting for device to be rebooted ...";
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(progress[step].first, step == 0 ? 0 : (step - 1) * 10);
        EXPECT_EQ(progress[step].second, waiting);
    }
    EXPECT_EQ(progress[11], (std::pair<int, wxString>(10, "Searching devices ...")));
    EXPECT_TRUE(Done(progress));
    EXPECT_EQ(progress.back(), (std::pair<int, wxString>(150, "Done")));
    EXPECT_EQ(Site().selectedSerial, 0x13) << "the rebooted device stays current";
}

TEST_F(DeviceOptionsTest, NewNameAndAddressAreSavedSentAndTheDeviceIsFoundThere) {
    // optf is this test's alone: it leaves the device at its new address.
    ASSERT_EQ(vmlan::DeviceIp("optf"), "198.18.0.15") << "optf was moved before this test";
    Choose("optf");
    NBpageDeviceOptions* p = Page();
    const std::string original = ScenarioChipIni("optf");
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(StoredChipIni("optf"), original);
    RemoveBackups(0x15);

    p->GetDeviceNameField()->ChangeValue("NEWNAME");
    p->GetIpField()->ChangeValue(" 198.18.0.20 ");
    const std::size_t mark = vmlan::LogSize("optf");
    ProgressLog progress;
    // The new address is free: no question about it, and after the reboot
    // the device is where it was sent, so no message follows.
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(SaveQuestion("optf", "These lines of CHIP.INI change:\n"
                                                     "NAME=optf  ->  NAME=NEWNAME\n"
                                                     "ADDRESS=198.18.0.15  ->  ADDRESS=198.18.0.20"),
                                wxID_YES));

    // CHIP.INI: the two edited keys changed, every other line as it was.
    std::string expected = original;
    const auto replace = [&expected](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("NAME=optf\r\n", "NAME=NEWNAME\r\n");
    replace("ADDRESS=198.18.0.15\r\n", "ADDRESS=198.18.0.20\r\n");
    EXPECT_EQ(StoredChipIni("optf"), expected);
    EXPECT_EQ(Uploads("optf", mark).size(), 1u);
    std::size_t backups = 0;
    EXPECT_EQ(NewestBackup(0x15, &backups), original);
    EXPECT_EQ(backups, 1u);

    const std::vector<std::string> sent = vmlan::LogEvents("optf", "udp_recv", mark);
    std::string commandFive;
    for (const std::string& record : sent) {
        if (vmlan::JsonString(record, "kind") == "cmd5") commandFive = record;
    }
    ASSERT_FALSE(commandFive.empty());
    EXPECT_EQ(vmlan::JsonString(commandFive, "text"),
              std::string("keyF 5 0 198.18.0.20 255.255.255.0 198.18.0.254") + '\0');

    // "reboot" went to the new address, after the 3 s a device without DHCP gets.
    const std::vector<std::string> reboots = RebootLines("optf", mark);
    ASSERT_EQ(reboots.size(), 1u);
    const double pause = Seconds(reboots[0]) - Seconds(commandFive);
    EXPECT_GT(pause, 3.0);
    EXPECT_LT(pause, 5.5);
    std::string rebootConnection;
    for (const std::string& record : vmlan::LogEvents("optf", "tcp_accept", mark)) {
        if (Seconds(record) <= Seconds(reboots[0])) rebootConnection = record;
    }
    EXPECT_EQ(vmlan::JsonString(rebootConnection, "local"), "198.18.0.20:23");

    // Found again at the new address.
    EXPECT_TRUE(Done(progress));
    EXPECT_EQ(progress.back(), (std::pair<int, wxString>(150, "Done")));
    const DeviceInfo* device = Site().devices.Find(0x15);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ipAddress, "198.18.0.20");
    EXPECT_EQ(device->iniDeviceName, "NEWNAME");
    EXPECT_EQ(p->GetDeviceSelector()->GetValue(), "optf (198.18.0.20)");
    EXPECT_EQ(p->GetIpField()->GetValue(), "198.18.0.20");
}

// An isolated machine network has no gateway: the device reports 0.0.0.0.
// A name change saves, and command 5 gives the 0.0.0.0 back as it came.
TEST_F(DeviceOptionsTest, ADeviceWithoutGatewaySavesANameChange) {
    // opth is this test's alone: it keeps its new name.
    Choose("opth");
    NBpageDeviceOptions* p = Page();
    const std::string original = ScenarioChipIni("opth");
    ASSERT_EQ(StoredChipIni("opth"), original) << "opth was saved before this test";
    EXPECT_EQ(p->GetGatewayField()->GetValue(), "0.0.0.0");
    p->GetDeviceNameField()->ChangeValue("ISLAND");
    const std::size_t mark = vmlan::LogSize("opth");
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(SaveQuestion("opth", "These lines of CHIP.INI change:\n"
                                                     "NAME=opth  ->  NAME=ISLAND"),
                                wxID_YES));
    EXPECT_EQ(StoredChipIni("opth"), Replaced(original, "NAME=opth\r\n", "NAME=ISLAND\r\n"));
    EXPECT_EQ(CommandFiveDatagrams("opth", mark),
              (std::vector<std::string>{
                  std::string("keyH 5 0 198.18.0.17 255.255.255.0 0.0.0.0") + '\0'}));
    EXPECT_EQ(RebootLines("opth", mark).size(), 1u);
    EXPECT_TRUE(Done(progress));
    const DeviceInfo* device = Site().devices.Find(0x17);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->gateway, "0.0.0.0");
    EXPECT_EQ(device->iniDeviceName, "ISLAND");
}

// The device refuses command 5, but no network value changed: the new name
// stays in CHIP.INI for the next start, and the user is offered the reboot.
// An emptied gateway field is the device's 0.0.0.0, not an empty word.
TEST_F(DeviceOptionsTest, ARefusedCommandFiveKeepsANameChangeAndOffersTheReboot) {
    // opti is this test's alone: it keeps its new name.
    Choose("opti");
    NBpageDeviceOptions* p = Page();
    const std::string original = ScenarioChipIni("opti");
    ASSERT_EQ(StoredChipIni("opti"), original) << "opti was saved before this test";
    RemoveBackups(0x18);
    p->GetDeviceNameField()->ChangeValue("RENAMED");
    p->GetGatewayField()->ChangeValue("");
    const std::size_t mark = vmlan::LogSize("opti");
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(SaveQuestion("opti", "These lines of CHIP.INI change:\n"
                                                     "NAME=opti  ->  NAME=RENAMED"),
                                wxID_YES),
                  ExpectMessage("Password wrong or needed!\n\n"
                                "The network settings were not changed. The other settings "
                                "were saved in CHIP.INI and take effect at the next reboot of "
                                "the device.\n\nReboot the device now?",
                                wxID_NO));
    EXPECT_EQ(StoredChipIni("opti"), Replaced(original, "NAME=opti\r\n", "NAME=RENAMED\r\n"));
    EXPECT_EQ(Uploads("opti", mark).size(), 1u) << "not put back";
    EXPECT_EQ(NewestBackup(0x18), original);
    EXPECT_EQ(CommandFiveDatagrams("opti", mark),
              (std::vector<std::string>{
                  std::string("keyI 5 0 198.18.0.18 255.255.255.0 0.0.0.0") + '\0'}));
    EXPECT_TRUE(RebootLines("opti", mark).empty()) << "the user said No";
    EXPECT_TRUE(Done(progress)) << "a refresh follows";
    EXPECT_EQ(p->GetDeviceNameField()->GetValue(), "RENAMED");
    EXPECT_EQ(p->GetRebootButton()->GetBackgroundColour(), *wxGREEN)
        << "the stored name waits for a reboot";
}

// Someone changed CHIP.INI on the device after the page was filled. The save
// starts from the file as it is now: those changes stay (the password field,
// left alone, does not bring the old password back) and the question names
// them, the password masked. When the file changes again while the question
// is open, nothing is written.
TEST_F(DeviceOptionsTest, ChangesMadeOnTheDeviceSinceTheRefreshAreKeptAndNamed) {
    // optj is this test's alone: its CHIP.INI ends changed.
    Choose("optj");
    NBpageDeviceOptions* p = Page();
    const std::string original = ScenarioChipIni("optj");
    ASSERT_EQ(StoredChipIni("optj"), original) << "optj was saved before this test";
    EXPECT_EQ(p->GetFtpPasswordField()->GetValue(), "cnc");
    const std::string onDevice =
        Replaced(Replaced(original, "FTP_PASSWORD=cnc\r\n", "FTP_PASSWORD=n3w\r\n"),
                 "LAST_VISIT=2024-03-01\r\n", "LAST_VISIT=2025-06-30\r\n");
    ChangeStoredChipIni("optj", onDevice);
    p->GetUsbBox()->SetValue(true);
    const wxString question = SaveQuestion(
        "optj",
        "These lines of CHIP.INI change:\n"
        "DRIVES=d  ->  DRIVES=bd\n\n"
        "These lines were changed on the device since the page was filled; the save keeps "
        "them unless you changed the same value:\n"
        "FTP_PASSWORD=********  ->  FTP_PASSWORD=********\n"
        "LAST_VISIT=2024-03-01  ->  LAST_VISIT=2025-06-30");

    // Changed once more while the user reads the question.
    const std::string again = Replaced(onDevice, "FTP_NOOP_TIME=30\r\n", "FTP_NOOP_TIME=60\r\n");
    std::size_t mark = vmlan::LogSize("optj");
    wxTEST_DIALOG(ClickAndRecord(p->GetSaveButton()),
                  MessageWhile(question, wxID_YES, [&] { ChangeStoredChipIni("optj", again); }),
                  ExpectMessage("CHIP.INI was changed on the device after it was read for this "
                                "save, so nothing was written. Press \"Save and reboot\" again "
                                "to see the changes."));
    EXPECT_EQ(StoredChipIni("optj"), again);
    EXPECT_TRUE(Uploads("optj", mark).empty());
    EXPECT_TRUE(CommandFiveDatagrams("optj", mark).empty());

    ChangeStoredChipIni("optj", onDevice);
    mark = vmlan::LogSize("optj");
    wxTEST_DIALOG(ClickAndRecord(p->GetSaveButton()), ExpectMessage(question, wxID_YES),
                  ExpectMessage("Password wrong or needed!\n\n"
                                "The network settings were not changed. The other settings "
                                "were saved in CHIP.INI and take effect at the next reboot of "
                                "the device.\n\nReboot the device now?",
                                wxID_NO));
    EXPECT_EQ(StoredChipIni("optj"), Replaced(onDevice, "DRIVES=d\r\n", "DRIVES=bd\r\n"));
    EXPECT_EQ(Uploads("optj", mark).size(), 1u);
    EXPECT_TRUE(RebootLines("optj", mark).empty());
    EXPECT_EQ(p->GetFtpPasswordField()->GetValue(), "n3w") << "the refresh read the device's file";
}

TEST_F(DeviceOptionsTest, AKeptCopyIsWrittenBackVerifiedAndTheRebootOffered) {
    NBpageDeviceOptions* p = Page();
    // A device never saved has no copy.
    RemoveBackups(0x11);
    Choose("optb");
    std::size_t mark = vmlan::LogSize("optb");
    wxTEST_DIALOG(Click(p->GetRestoreButton()),
                  ExpectMessage("There is no copy of CHIP.INI of optb on this computer.\n"
                                "A copy is kept before every save."));
    EXPECT_TRUE(vmlan::WaitConnectionsClosed("optb", mark));
    EXPECT_TRUE(vmlan::LogEvents("optb", "tcp_accept", mark).empty());

    // optd holds its own file; a copy kept earlier names it KEPT.
    Choose("optd");
    const std::string original = ScenarioChipIni("optd");
    ASSERT_EQ(StoredChipIni("optd"), original);
    std::string kept = original;
    const std::size_t at = kept.find("NAME=optd\r\n");
    ASSERT_NE(at, std::string::npos);
    kept.replace(at, 9, "NAME=KEPT");
    RemoveBackups(0x13);
    ASSERT_FALSE(WriteChipIniBackup(0x13, kept).empty());
    mark = vmlan::LogSize("optd");
    wxTEST_DIALOG(Click(p->GetRestoreButton()), ExpectChoice(0),
                  ExpectMessage("CHIP.INI of optd was written back and read back unchanged.\n"
                                "Reboot the device now so that it takes these settings?",
                                wxID_NO));
    EXPECT_EQ(StoredChipIni("optd"), kept);
    // Read back after the upload, on the same connection.
    std::vector<std::string> transfers;
    for (const std::string& record : vmlan::LogEvents("optd", "ftp_cmd", mark)) {
        const std::string cmd = vmlan::JsonString(record, "cmd");
        if (cmd == "RETR" || cmd == "STOR") transfers.push_back(cmd);
    }
    EXPECT_EQ(transfers, (std::vector<std::string>{"RETR", "STOR", "RETR"}));
    std::size_t copies = 0;
    EXPECT_EQ(NewestBackup(0x13, &copies), original) << "the file it replaced is kept too";
    EXPECT_EQ(copies, 2u);
    EXPECT_TRUE(RebootLines("optd", mark).empty()) << "the user said No";
    EXPECT_EQ(p->GetDeviceNameField()->GetValue(), "KEPT") << "the page shows the restored file";

    // The copy the restore kept undoes it: optd holds its own file again, and
    // the page shows it.
    wxTEST_DIALOG(Click(p->GetRestoreButton()), ExpectChoice(0),
                  ExpectMessage("CHIP.INI of optd was written back and read back unchanged.\n"
                                "Reboot the device now so that it takes these settings?",
                                wxID_NO));
    EXPECT_EQ(StoredChipIni("optd"), original);
    EXPECT_EQ(p->GetDeviceNameField()->GetValue(), "optd");
}

TEST_F(DeviceOptionsTest, ADeviceThatDoesNotComeBackAtItsNewAddressIsReported) {
    // optg is this test's alone: its CHIP.INI keeps the address it was sent.
    // The device confirms the settings but comes back with the old ones.
    vmlan::ScopedDeviceConfig lost("optg", {{"cmd5_apply", "false"}});
    ASSERT_TRUE(lost.ok());
    Choose("optg");
    NBpageDeviceOptions* p = Page();
    ASSERT_EQ(StoredChipIni("optg"), ScenarioChipIni("optg")) << "optg was saved before this test";
    const wxString before = p->GetIpField()->GetValue();
    ASSERT_EQ(before, "198.18.0.16");
    p->GetIpField()->ChangeValue("198.18.0.22");
    const std::size_t mark = vmlan::LogSize("optg");
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(p->GetSaveButton()),
                  ExpectMessage(SaveQuestion("optg", "These lines of CHIP.INI change:\n"
                                                     "ADDRESS=198.18.0.16  ->  ADDRESS=198.18.0.22"),
                                wxID_YES),
                  ExpectMessage("optg came back at 198.18.0.16, not at its new address "
                                "198.18.0.22.\nThe new network settings did not take effect."));
    EXPECT_EQ(RebootLines("optg", mark).size(), 1u);
    EXPECT_FALSE(vmlan::LogEvents("optg", "cmd5_not_kept", mark).empty());
    EXPECT_TRUE(Done(progress));
    const DeviceInfo* device = Site().devices.Find(0x16);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ipAddress, "198.18.0.16");
}

// The shell breaks the connection when "reboot" arrives, so its echo never
// comes: the same failed command as a shell that swallows the line, without
// the 20 s the session waits for it (the protocol tests wait that out).
TEST_F(DeviceOptionsTest, ARebootWithoutEchoIsReportedAndNotFollowedByARefresh) {
    vmlan::ScopedDeviceConfig reset("optd", {{"shell_reset_at", "\"command\""}});
    ASSERT_TRUE(reset.ok());
    Choose("optd");
    const std::size_t mark = vmlan::LogSize("optd");
    ProgressLog progress;
    wxTEST_DIALOG(progress = ClickAndRecord(Page()->GetRebootButton()),
                  ExpectMessage("Error rebooting the device!"));
    EXPECT_FALSE(vmlan::WaitLog("optd", "shell_reset", "\"command\"", mark).empty());
    EXPECT_EQ(RebootLines("optd", mark).size(), 1u);
    EXPECT_TRUE(vmlan::LogEvents("optd", "reboot_start", mark).empty());
    EXPECT_TRUE(progress.empty()) << "neither waiting nor a refresh";
    EXPECT_TRUE(Searches("optd", mark).empty());
}

TEST_F(DeviceOptionsTest, WithoutACurrentDeviceNothingHappens) {
    const std::vector<std::size_t> marks = LogMarks();
    Site().selectedSerial = 0;
    progress_.clear();
    Page()->RebootAndWait(false);
    Page()->SaveAndReboot();
    PumpEvents();
    EXPECT_TRUE(progress_.empty());
    ExpectNothingSent(marks, true);
}

// The words the page makes of what its rules decide (device_options_rules.h).
TEST(DeviceOptionsTexts, EveryStateHasTheWordsThePageShows) {
    using S = StatisticsState;
    const struct {
        StatisticsState state;
        std::uint32_t errors, percent;
        const char* text;
    } statistics[] = {
        {S::Blank, 0, 0, ""},
        {S::NothingMoved, 0, 0, "no bytes transmitted"},
        {S::Errors, 20, 2, "20 errors (~2%)"},
        {S::Errors, 50, 5, "50 errors (~5%)"},
    };
    for (const auto& c : statistics) {
        SCOPED_TRACE(c.text);
        StatisticsView view;
        view.state = c.state;
        view.errors = c.errors;
        view.percent = c.percent;
        EXPECT_EQ(StatisticsText(view), c.text);
    }

    using B = BootFileState;
    const struct {
        BootFileState state;
        const char* entry;
        const char* text;
    } bootFiles[] = {
        {B::Blank, "", ""},
        {B::Found, "X.NC 120 01.02.2024", "X.NC 120 01.02.2024"},
        {B::NoneFound, "", "none found"},
        {B::MultipleFound, "", "multiple files found!"},
        {B::ConnectionFailed, "", "connection failed"},
        {B::EmptyPath, "", "empty path!"},
    };
    for (const auto& c : bootFiles) {
        SCOPED_TRACE(c.text);
        BootFileView view;
        view.state = c.state;
        view.entry = c.entry;
        EXPECT_EQ(BootFileText(view), c.text);
    }
}
