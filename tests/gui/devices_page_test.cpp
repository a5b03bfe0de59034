// The Devices page and the shared device selector against four simulated
// devices: the first search runs by itself, the list shows every device in
// serial order with the symbols of its tests, a click makes a device current
// for the other pages, and the selector lists devices by name.
//
// One main window and one LAN for all tests; they share the first refresh,
// which is what takes the time. A test that finds the list changed by an
// earlier one (a search without some devices) searches again first, so they
// run in any order.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "device/device_list_ctrl.h"
#include "device/device_selector_ui.h"
#include "device/search_addresses_dialog.h"
#include "images/status_images.h"
#include "pages/page_device_options.h"
#include "pages/page_devices.h"
#include "platform/net.h"
#include "search/device_search.h"
#include "settings/settings.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/ffile.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Devices named B, A, C, D with serials 1 to 4 (see devices_page.json).
const char* const kDeviceNames[] = {"B", "A", "C", "D"};

enum PageIndex { kDevicesPage = 0, kDragAndDropPage = 1, kDeviceOptionsPage = 2 };

class DevicesPageTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        OpenAfterFirstRefresh(0);
        firstProgress_ = progress_;
    }

    void SetUp() override {
        ShowPage(kDevicesPage);
        if (List()->GetItemCount() != 4) {
            progress_.clear();
            Click(Page()->GetRefreshButton());
            ASSERT_TRUE(Done(progress_));
        }
        if (Site().selectedSerial != 1) {
            List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            PumpEvents();
        }
    }

    static NBpageDevices* Page() { return frame_->GetDevicesPage(); }
    static DeviceListCtrl* List() { return Page()->GetDeviceList(); }
    static NBpageDeviceOptions* Options() { return frame_->GetDeviceOptionsPage(); }


    static long SelectedRow() {
        return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }

    // The tool tip the list shows while the mouse rests on a cell.
    static wxString TipOver(long row, int column) {
        wxRect cell;
        if (!List()->GetSubItemRect(row, column, cell)) return "no cell";
        wxWindow* area = List()->RowArea();
        // The cell is in the control's coordinates, the mouse in the area's.
        wxPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
        if (area != List()) at -= area->GetPosition();
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(area);
        area->GetEventHandler()->ProcessEvent(motion);
        return area->GetToolTipText();
    }

    static int CellImage(long row, int column) {
        wxListItem item;
        item.SetId(row);
        item.SetColumn(column);
        item.SetMask(wxLIST_MASK_IMAGE);
        if (!List()->GetItem(item)) return -100;
        return item.GetImage();
    }

    static ProgressLog firstProgress_;
};

ProgressLog DevicesPageTest::firstProgress_;

}  // namespace

TEST_F(DevicesPageTest, FirstSearchFillsTheListInSerialOrderWithTheCurrentRowSelected) {
    ASSERT_EQ(List()->GetItemCount(), 4);
    for (long row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnSerial),
                  wxString::Format("%ld", row + 1));
        EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnName), kDeviceNames[row]);
        EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnIp),
                  wxString::Format("198.18.0.%ld", 10 + row));
        EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnNetmask), "255.255.255.0");
        EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnGateway), "198.18.0.254");
    }
    EXPECT_EQ(Site().selectedSerial, 1);
    EXPECT_EQ(SelectedRow(), 0);

    // Four devices tested side by side: the bar moves 80 / 4 as each one
    // finishes, whichever it is.
    EXPECT_EQ(Values(firstProgress_), (std::vector<int>{10, 20, 20, 40, 60, 80, 100, 100}));
    ASSERT_EQ(firstProgress_.size(), 8u);
    EXPECT_EQ(firstProgress_[0].second, "Searching devices ...");
    EXPECT_EQ(firstProgress_[1].second, "Testing connections ...");
    for (int k = 0; k <= 4; ++k) {
        EXPECT_EQ(firstProgress_[2 + k].second,
                  wxString::Format("Testing connections ... (%d of 4)", k));
    }
    EXPECT_EQ(firstProgress_[7].second, "Done.");
}

TEST_F(DevicesPageTest, ColumnsHoldTheirHeadingsAndValuesAtTheScreensScale) {
    // The widths at 100 % are the least; a column grows to what it holds.
    const struct {
        const char* heading;
        int width;
        bool symbol;
    } expected[] = {{"SNr", 70, true},     {"Name", 110, false}, {"IP", 100, false},
                    {"Netmask", 100, false}, {"Gateway", 100, false}, {"DHCP", 45, true},
                    {"SD", 35, true},        {"USB", 35, true},     {"FTP", 35, true},
                    {"Note", 60, false}};
    ASSERT_EQ(List()->GetColumnCount(), 10);
    // Measured as the list draws: its font, its symbols at the window's scale.
    wxClientDC dc(List());
    dc.SetFont(List()->GetFont());
    const int symbolWidth =
        StatusSymbolBundle(kSymbolWorking).GetPreferredLogicalSizeFor(List()).x;
    // The library's list draws a heading 8 pixels in and clips it 2 before
    // the column's end, and a value 8 pixels short of it, 5 after a symbol.
    constexpr int kHeadingRoom = 10, kValueRoom = 8, kSymbolRoom = 5;
    for (int column = 0; column < 10; ++column) {
        SCOPED_TRACE(expected[column].heading);
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(List()->GetColumn(column, item));
        EXPECT_EQ(item.GetText(), expected[column].heading);
        const int width = List()->GetColumnWidth(column);
        EXPECT_GE(width, List()->FromDIP(expected[column].width));
        EXPECT_GE(width, dc.GetTextExtent(item.GetText()).x + kHeadingRoom) << "heading cut";
        const int symbol = expected[column].symbol ? symbolWidth : 0;
        EXPECT_GE(width, symbol + kValueRoom) << "symbol cut";
        for (long row = 0; row < List()->GetItemCount(); ++row) {
            const wxString value = List()->GetItemText(row, column);
            if (value.empty()) continue;
            EXPECT_GE(width, symbol + (symbol > 0 ? kSymbolRoom : 0) +
                                 dc.GetTextExtent(value).x + kValueRoom)
                << "\"" << value << "\" cut";
        }
    }
    // Under a larger font (GDK_DPI_SCALE) the same holds: the page's screenshots
    // at 150 % show it.
    EXPECT_EQ(Page()->GetRefreshButton()->GetToolTipText(), "Reload device-list");
}

TEST_F(DevicesPageTest, SymbolsShowWhatTheConnectionTestFound) {
    enum { W = 0, Grey = 1, Orange = 2, On = 3, None = -1 };
    const struct {
        const char* device;
        int row, dhcp, sd, usb, ftp;
    } cases[] = {
        {"B: SD card without USB storage, DHCP on", W, On, W, Grey, W},
        // Their shells are tested all the same: the devices' own FTP client works.
        {"A: port 21 silent", Grey, None, Orange, Orange, W},
        {"C: FTP log-in refused", Orange, None, Orange, Orange, W},
        {"D: both drives, DHCP off", W, None, W, W, W},
    };
    for (long row = 0; row < 4; ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.device);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnSerial), c.row);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnDhcp), c.dhcp);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnSd), c.sd);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnUsb), c.usb);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnFtp), c.ftp);
        for (int column : {DeviceListCtrl::kColumnDhcp, DeviceListCtrl::kColumnFtp}) {
            EXPECT_EQ(List()->GetItemText(row, column), "");
        }
    }
}

TEST_F(DevicesPageTest, SymbolsSayTheirWordsInToolTipsAndTheRowsName) {
    const struct {
        const char* row;
        const char* dhcp;
        const char* sd;
        const char* usb;
        const char* ftp;
    } cases[] = {
        {"working", "on", "present", "not present", "passed"},
        {"not reachable", "off", "not checked", "not checked", "passed"},
        {"log-in refused", "off", "not checked", "not checked", "passed"},
        {"working", "off", "present", "present", "passed"},
    };
    for (long row = 0; row < 4; ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(kDeviceNames[row]);
        EXPECT_EQ(TipOver(row, DeviceListCtrl::kColumnSerial), wxString("FTP server: ") + c.row);
        EXPECT_EQ(TipOver(row, DeviceListCtrl::kColumnDhcp), wxString("DHCP: ") + c.dhcp);
        EXPECT_EQ(TipOver(row, DeviceListCtrl::kColumnSd), wxString("SD card: ") + c.sd);
        EXPECT_EQ(TipOver(row, DeviceListCtrl::kColumnUsb), wxString("USB storage: ") + c.usb);
        EXPECT_EQ(TipOver(row, DeviceListCtrl::kColumnFtp),
                  wxString("FTP client test: ") + c.ftp);
        // No tip over a cell of text.
        EXPECT_EQ(TipOver(row, DeviceListCtrl::kColumnIp), "");
        // What a screen reader is given for the row (Windows' list).
        const wxString name = List()->RowText(row);
        EXPECT_NE(name.find(wxString("SD card: ") + c.sd), wxString::npos) << name;
        EXPECT_NE(name.find(wxString::Format("198.18.0.%ld", 10 + row)), wxString::npos) << name;
    }
}

TEST_F(DevicesPageTest, F5RefreshesTheShownPageOneRefreshAtATime) {
    wxMenuItem* item = frame_->GetMenuBar()->FindItem(ID_REFRESH_PAGE);
    ASSERT_NE(item, nullptr);
    const std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetKeyCode(), WXK_F5);
    EXPECT_EQ(key->GetFlags(), wxACCEL_NORMAL);

    const auto pressF5 = [] {
        wxCommandEvent press(wxEVT_MENU, ID_REFRESH_PAGE);
        press.SetEventObject(frame_);
        frame_->ProcessWindowEvent(press);
    };
    const auto recorder = Site().progressObserver;
    for (int page : {kDevicesPage, kDragAndDropPage, kDeviceOptionsPage}) {
        SCOPED_TRACE(frame_->GetNotebook()->GetPageText(page));
        ShowPage(page);
        progress_.clear();
        // F5 again while the refresh waits on its sockets (which run the
        // event loop): the page's gate leaves it out.
        bool pressedAgain = false;
        Site().progressObserver = [&](int value, const wxString& message) {
            recorder(value, message);
            if (pressedAgain) return;
            pressedAgain = true;
            pressF5();
        };
        pressF5();
        Site().progressObserver = recorder;
        EXPECT_TRUE(pressedAgain);
        EXPECT_TRUE(Done(progress_));
        EXPECT_EQ(std::count_if(progress_.begin(), progress_.end(),
                                [](const auto& step) {
                                    return step.second == "Searching devices ...";
                                }),
                  1);
    }
}

TEST_F(DevicesPageTest, ClickingARowMakesThatDeviceCurrentOnTheOtherPages) {
    // What a click does: the list selects the row and tells the page.
    List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_EQ(Site().selectedSerial, 2);

    ShowPage(kDeviceOptionsPage);
    EXPECT_EQ(Options()->GetDeviceSelector()->GetValue(), "A (198.18.0.11)");
    EXPECT_EQ(Options()->GetIpField()->GetValue(), "198.18.0.11");

    // Chosen on another page, shown selected when the user comes back.
    wxComboBox* selector = Options()->GetDeviceSelector();
    ASSERT_TRUE(SelectEntry(selector, "C (198.18.0.12)"));
    EXPECT_EQ(Site().selectedSerial, 3);
    EXPECT_EQ(Options()->GetIpField()->GetValue(), "198.18.0.12");
    ShowPage(kDevicesPage);
    EXPECT_EQ(SelectedRow(), 2);

    // No search on page changes.
    const std::size_t mark = vmlan::LogSize("B");
    ShowPage(kDeviceOptionsPage);
    ShowPage(kDevicesPage);
    std::vector<std::string> datagrams;
    ASSERT_TRUE(DatagramsSince("B", mark, &datagrams));
    EXPECT_TRUE(datagrams.empty()) << datagrams.front();

    List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_EQ(Site().selectedSerial, 1);
}

TEST_F(DevicesPageTest, SelectorListsByNameAndShowsTheFirstDeviceByNumber) {
    vmlan::ScopedDeviceConfig silentD("D", {{"search_reply", "false"}});
    ASSERT_TRUE(silentD.ok());
    ShowPage(kDeviceOptionsPage);
    Site().selectedSerial = 0;
    const ProgressLog progress = ClickAndRecord(Options()->GetRefreshButton());

    wxComboBox* selector = Options()->GetDeviceSelector();
    EXPECT_EQ(Entries(selector),
              (std::vector<wxString>{"A (198.18.0.11)", "B (198.18.0.10)", "C (198.18.0.12)"}));
    // The search made serial 1 current: B, the first of the registry.
    EXPECT_EQ(Site().selectedSerial, 1);
    EXPECT_EQ(selector->GetValue(), "B (198.18.0.10)");
    EXPECT_TRUE(selector->IsEnabled());
    EXPECT_EQ(selector->GetToolTipText(), _("Available Varimesh-devices"));
    // Three devices: k * 80 / 3 as each finishes, then "Done.".
    EXPECT_EQ(Values(progress), (std::vector<int>{10, 20, 20, 46, 73, 100, 100}));

    ShowPage(kDevicesPage);
    EXPECT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(SelectedRow(), 0);
    SaveScreenshotFor("devices_page");
}

TEST_F(DevicesPageTest, WithoutDevicesTheSelectorIsEmptyAndDisabled) {
    std::vector<std::unique_ptr<vmlan::ScopedDeviceConfig>> silent;
    for (const char* name : kDeviceNames) {
        silent.push_back(std::make_unique<vmlan::ScopedDeviceConfig>(
            name, std::vector<std::pair<std::string, std::string>>{{"search_reply", "false"}}));
        ASSERT_TRUE(silent.back()->ok());
    }
    ShowPage(kDeviceOptionsPage);
    const ProgressLog progress = ClickAndRecord(Options()->GetRefreshButton());
    EXPECT_EQ(Values(progress), (std::vector<int>{10, 20, 100}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().second, "Done.");
    EXPECT_EQ(Options()->GetDeviceSelector()->GetCount(), 0u);
    EXPECT_FALSE(Options()->GetDeviceSelector()->IsEnabled());
    EXPECT_EQ(Site().selectedSerial, 0);

    ShowPage(kDevicesPage);
    EXPECT_EQ(List()->GetItemCount(), 0);

    // The Devices page's own button: the same procedure, the same end, and
    // the list's place says that nobody answered and what to look at.
    const ProgressLog own = ClickAndRecord(Page()->GetRefreshButton());
    EXPECT_EQ(Values(own), (std::vector<int>{10, 20, 100}));
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_TRUE(Page()->GetNobodyAnsweredText()->IsShown());
    EXPECT_FALSE(List()->IsShown());
    const wxString text = Page()->GetNobodyAnsweredText()->GetLabel();
    EXPECT_TRUE(text.Contains(_("No device answered the search."))) << text;
    EXPECT_TRUE(text.Contains("8003")) << text;
    SaveScreenshotFor("devices_page_nobody_answered");
}

// Another program holds the program port: the refresh ends with an error box
// that says so and what to do, not with a silent empty list. Once the port is
// free again the devices come back and the list takes its place again.
TEST_F(DevicesPageTest, HeldProgramPortEndsTheRefreshWithAnErrorBox) {
    ShowPage(kDevicesPage);
    platform::ScopedSocket holder(platform::OpenUdpSocket());
    ASSERT_TRUE(platform::BindAny(holder.get(), kProgramPort));
    wxTEST_DIALOG(Click(Page()->GetRefreshButton()),
                  ExpectMessage(SearchFailureMessage(SearchResult::BindFailed)));
    EXPECT_TRUE(SearchFailureMessage(SearchResult::BindFailed).Contains("8003"));
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_FALSE(Page()->GetNobodyAnsweredText()->IsShown()) << "the box said why";

    platform::CloseSocket(holder.get());
}

namespace {

// The search-addresses dialog, answered by adding entries and pressing OK.
class ExpectSearchAddresses
    : public wxExpectModalBase<SearchAddressesDialog, ExpectSearchAddresses> {
public:
    ExpectSearchAddresses(std::vector<wxString> entries, int answer)
        : entries_(std::move(entries)), answer_(answer) {}

protected:
    int OnInvoked(SearchAddressesDialog* dialog) const override {
        for (const wxString& entry : entries_) EXPECT_TRUE(dialog->AddEntry(entry)) << entry;
        return answer_;
    }

private:
    std::vector<wxString> entries_;
    int answer_;
};

wxString SettingsFileText() {
    wxFFile file(wxGetHomeDir() + "/.Varimesh", "r");
    wxString text;
    if (file.IsOpened()) file.ReadAll(&text);
    return text;
}

}  // namespace

// Entries are checked as they are added: each bad one is refused with a box
// that says why. What OK keeps is stored under a key of its own and used by
// the next search: a device that hears both the broadcast and its own
// address is listed once. The dialog opens from the page and the File menu.
TEST_F(DevicesPageTest, SearchAddressesAreCheckedStoredAndSearched) {
    {
        SearchAddressesDialog dialog(frame_, Site().searchAddresses);
        const struct {
            const char* entry;
            SearchAddressCheck check;
        } refused[] = {
            {"198.18.0", SearchAddressCheck::NotAnAddress},
            {"plc.local", SearchAddressCheck::NotAnAddress},
            {"198.18.0.0/33", SearchAddressCheck::BadPrefix},
            {"127.0.0.1", SearchAddressCheck::NotUsable},
        };
        for (const auto& row : refused) {
            SCOPED_TRACE(row.entry);
            wxTEST_DIALOG(EXPECT_FALSE(dialog.AddEntry(row.entry)),
                          ExpectMessage(SearchAddressMessage(row.check, row.entry)));
        }
        EXPECT_TRUE(dialog.AddEntry("198.18.0.0/26"));
        wxTEST_DIALOG(EXPECT_FALSE(dialog.AddEntry(" 198.18.0.0/26")),
                      ExpectMessage(wxString::Format(_("\"%s\" is already in the list."),
                                                     "198.18.0.0/26")));
        EXPECT_EQ(dialog.GetEntries(), wxArrayString(1, wxString("198.18.0.0/26")));
        dialog.Show();
        PumpFor(200);
        SaveScreenshotFor("search_addresses_dialog");
    }

    // Cancel keeps nothing; OK stores the list.
    wxTEST_DIALOG(Click(Page()->GetSearchAddressesButton()),
                  ExpectSearchAddresses({"198.18.0.99"}, wxID_CANCEL));
    EXPECT_TRUE(Site().searchAddresses.IsEmpty());
    wxCommandEvent fromMenu(wxEVT_MENU, ID_SEARCH_ADDRESSES);
    wxTEST_DIALOG(frame_->ProcessWindowEvent(fromMenu),
                  ExpectSearchAddresses({"198.18.0.10"}, wxID_OK));
    EXPECT_EQ(Site().searchAddresses, wxArrayString(1, wxString("198.18.0.10")));
    EXPECT_TRUE(SettingsFileText().Contains("SearchAddresses=198.18.0.10")) << SettingsFileText();

    // Only B answers; it hears the broadcast and its own address.
    std::vector<std::unique_ptr<vmlan::ScopedDeviceConfig>> silent;
    for (const char* name : {"A", "C", "D"}) {
        silent.push_back(std::make_unique<vmlan::ScopedDeviceConfig>(
            name, std::vector<std::pair<std::string, std::string>>{{"search_reply", "false"}}));
        ASSERT_TRUE(silent.back()->ok());
    }
    const std::size_t mark = vmlan::LogSize("B");
    ShowPage(kDevicesPage);
    ClickAndRecord(Page()->GetRefreshButton());
    EXPECT_EQ(vmlan::LogEvents("B", "udp_recv", mark).size(), 2u);
    EXPECT_EQ(List()->GetItemCount(), 1);
    EXPECT_TRUE(List()->IsShown());
    EXPECT_FALSE(Page()->GetNobodyAnsweredText()->IsShown());

    Site().searchAddresses.Clear();
    Settings::SetSearchAddresses(*wxConfigBase::Get(), Site().searchAddresses);
}

// The refresh dialog's Cancel, pressed as soon as the first device is done
// (A: its silent FTP port costs the 2 s probe, then its closed shell port is
// refused at once; B
// and D need their whole test, C's refused FTP log-in is answered only after
// the server's delay for failed log-ins): the dialog closes within a second,
// A keeps its result, the other three are grey all along - not tested,
// which is not failed.
TEST_F(DevicesPageTest, CancelLeavesTheDevicesNotTestedGrey) {
    vmlan::ScopedDeviceConfig shellOff("A", {{"shell", R"("off")"}});
    ASSERT_TRUE(shellOff.ok());
    ShowPage(kDevicesPage);
    wxStopWatch clock;
    long cancelledAt = -1;
    Site().progressObserver = [&](int, const wxString& message) {
        progress_.emplace_back(0, message);
        if (cancelledAt >= 0 || message != "Testing connections ... (1 of 4)") return;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
            wxWindow* cancel = dialog ? dialog->FindWindow(wxID_CANCEL) : nullptr;
            if (cancel == nullptr) continue;
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(cancel);
            cancel->ProcessWindowEvent(click);
            cancelledAt = clock.Time();
        }
    };
    const ProgressLog progress = ClickAndRecord(Page()->GetRefreshButton());
    const long closedAt = clock.Time();
    Site().progressObserver = [](int value, const wxString& message) {
        progress_.emplace_back(value, message);
    };
    ASSERT_GE(cancelledAt, 0) << "no Cancel button found on the refresh dialog";
    std::printf("cancelled at %ld ms, dialog closed at %ld ms\n", cancelledAt, closedAt);
    EXPECT_LT(closedAt - cancelledAt, 1000);

    enum { W = 0, Grey = 1, Orange = 2 };
    const struct {
        const char* device;
        int row, sd, usb, ftp;
    } cases[] = {
        {"B: not tested", Grey, Grey, Grey, Grey},
        {"A: tested, port 21 silent", Grey, Orange, Orange, Orange},
        {"C: not tested", Grey, Grey, Grey, Grey},
        {"D: not tested", Grey, Grey, Grey, Grey},
    };
    ASSERT_EQ(List()->GetItemCount(), 4);
    for (long row = 0; row < 4; ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.device);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnSerial), c.row);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnSd), c.sd);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnUsb), c.usb);
        EXPECT_EQ(CellImage(row, DeviceListCtrl::kColumnFtp), c.ftp);
    }
    EXPECT_TRUE(Site().devices.Find(2)->connectionTested);
    EXPECT_FALSE(Site().devices.Find(1)->connectionTested);
    EXPECT_FALSE(Site().devices.Find(3)->connectionTested);

    // The next refresh tests everything again.
    ClickAndRecord(Page()->GetRefreshButton());
    for (const DeviceInfo& device : Site().devices) EXPECT_TRUE(device.connectionTested);
    EXPECT_EQ(CellImage(0, DeviceListCtrl::kColumnSerial), W);
}
