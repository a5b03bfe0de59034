// Main window.
#include "app/my_frame.h"

#include "app/frame_placement.h"
#include "app/log_window.h"
#include "app/my_app.h"
#include "app/settings_dialog.h"
#include "core/device_info.h"
#include "core/network_operation.h"
#include "device/device_selector_ui.h"
#include "device/search_addresses_dialog.h"
#include "images/app_images.h"
#include "pages/page_device_options.h"
#include "pages/page_devices.h"
#include "pages/page_dnd.h"
#include "pages/page_file_tree.h"
#include "pages/page_firmware.h"
#include "pages/page_local_ftp.h"
#include "platform/net.h"
#include "report/save_diagnostics_ui.h"
#include "report/save_report_ui.h"
#include "settings/version.h"
#include "ui/gtk_runtime.h"

#include <wx/config.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <initializer_list>

namespace {
constexpr int kLocalFtpPageIndex = 4;

// The width the notebook needs to show every tab's title without the tab
// row's scroll arrows (in a larger font or a longer language the titles
// outgrow the window's least width).
int TabRowWidth(wxNotebook* notebook) {
#ifdef __WXGTK__
    using gtk_runtime::Widget;
    static auto getScrollable = gtk_runtime::Find<int (*)(Widget)>("gtk_notebook_get_scrollable");
    static auto setScrollable =
        gtk_runtime::Find<void (*)(Widget, int)>("gtk_notebook_set_scrollable");
    static auto preferredWidth =
        gtk_runtime::Find<void (*)(Widget, int*, int*)>("gtk_widget_get_preferred_width");
    if (getScrollable && setScrollable && preferredWidth) {
        // Without scroll arrows the toolkit asks for the whole tab row (and
        // the pages' least width, which is small: they scroll).
        Widget widget = notebook->GetHandle();
        const int scrollable = getScrollable(widget);
        setScrollable(widget, 0);
        int minimum = 0;
        preferredWidth(widget, &minimum, nullptr);
        setScrollable(widget, scrollable);
        if (minimum > 0) return minimum;
    }
#endif
    // Measured titles with the padding a tab draws around its title.
    int width = notebook->FromDIP(8);
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        width += notebook->GetTextExtent(notebook->GetPageText(i)).x + notebook->FromDIP(26);
    }
    return width;
}
}  // namespace

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_CLOSE(MyFrame::OnClose)
    EVT_MENU(wxID_EXIT, MyFrame::OnExit)
    EVT_MENU(wxID_ABOUT, MyFrame::OnAbout)
    EVT_MENU(ID_CHANGE_LANGUAGE, MyFrame::OnChangeLanguage)
    EVT_MENU(ID_SEARCH_ADDRESSES, MyFrame::OnSearchAddresses)
    EVT_MENU(ID_SAVE_REPORT, MyFrame::OnSaveReport)
    EVT_MENU(ID_VIEW_LOG, MyFrame::OnViewLog)
    EVT_MENU(ID_SAVE_DIAGNOSTICS, MyFrame::OnSaveDiagnostics)
    EVT_MENU(ID_SETTINGS, MyFrame::OnSettings)
    EVT_COMMAND(wxID_ANY, EVT_OPEN_LOG_IN_SETTINGS, MyFrame::OnSettings)
    EVT_NOTEBOOK_PAGE_CHANGED(wxID_ANY, MyFrame::OnPageChanged)
    EVT_COMMAND(wxID_ANY, EVT_DEVICE_LIST_SHOWN, MyFrame::OnDeviceListShown)
    EVT_MENU(ID_REFRESH_PAGE, MyFrame::OnRefreshPage)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    // Resizable: the window has to fit screens from 1366 x 768 at 100 % to
    // 1920 x 1080 at 150 %, and the pages scroll where it is smaller than them.
    : wxFrame(nullptr, wxID_ANY, title, position, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN, "frame") {
    platform::StartSockets();
    NetworkOperation::ClearShutdown();

    // The system's font and size: a forced point size would ignore the
    // user's larger text setting.
    SetBackgroundColour(*wxWHITE);
    SetIcon(AppIcon());

    auto* helpMenu = new wxMenu;
    helpMenu->Append(wxID_ABOUT, _("&About...\tF1"), wxEmptyString);
    helpMenu->Append(ID_SAVE_DIAGNOSTICS, _("Save &diagnostics ..."),
                     _("Save the session log, settings and network details in one file for "
                       "support"));
    helpMenu->AppendSeparator();
    helpMenu->Append(ID_CHANGE_LANGUAGE, _("Change Language..."), wxEmptyString);
    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_REFRESH_PAGE, _("&Refresh\tF5"),
                     _("Search the devices again, as the page's Refresh button does"));
    fileMenu->Append(ID_SEARCH_ADDRESSES, _("&Search addresses ..."),
                     _("Addresses and subnets that every search also reaches"));
    fileMenu->Append(ID_SAVE_REPORT, _("Save &report ...\tCtrl-S"),
                     _("Save the devices and their test results as a web page or spreadsheet"));
    fileMenu->Append(ID_SETTINGS, _("Se&ttings ..."),
                     _("The devices' log-in, how many devices are tested at once, the CSV "
                       "separator"));
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, _("E&xit\tAlt-X"), wxEmptyString);
    auto* menuBar = new wxMenuBar;
    auto* viewMenu = new wxMenu;
    viewMenu->Append(ID_VIEW_LOG, _("&Log\tCtrl-L"),
                     _("What the program said to the devices and what they answered"));
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(viewMenu, _("&View"));
    menuBar->Append(helpMenu, _("&Help"));
    SetMenuBar(menuBar);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Drawn for the window's scale; it sets no width of its own on the window.
    auto* banner = new wxStaticBitmap(this, wxID_ANY, BannerBundle(), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticBitmap");
    sizer->Add(banner, 0, 0, 0);

    notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                               "notebook");
    notebook_->SetBackgroundColour(*wxWHITE);
    devicesPage_ = new NBpageDevices(notebook_);
    notebook_->AddPage(devicesPage_, _("Devices"), true);
    dndPage_ = new NBpageDnD(notebook_);
    notebook_->AddPage(dndPage_, _("Drag and Drop"));
    deviceOptionsPage_ = new NBpageDeviceOptions(notebook_);
    notebook_->AddPage(deviceOptionsPage_, _("Device Options"));
    firmwarePage_ = new NBpageFirmware(notebook_);
    notebook_->AddPage(firmwarePage_, _("Firmware"));
    localFtpPage_ = new NBpageLocalFTP(notebook_);
    // Present until the first device list says whether a local server exists.
    ShowLocalFtpPage();

    sizer->Add(notebook_, 1, wxEXPAND, 0);
    SetSizer(sizer);
    SetAutoLayout(true);
    // The pages scroll: their size does not decide the window's least size.
    // Every tab's title stays in view at the least width.
    wxSize minimum = FromDIP(kMainWindowMinClientDip);
    minimum.x = std::max(minimum.x, TabRowWidth(notebook_));
    SetMinClientSize(minimum);
    if (position != wxDefaultPosition) Move(position);
    // The old look at 100 %; larger where the pages need it (a larger font,
    // a longer language), so that they open without scrolling where the
    // screen allows (RestoreMainWindowPlacement keeps it on the screen).
    wxSize defaultSize = FromDIP(size);
    defaultSize.IncTo(GetBestSize());
    banner_ = banner;
    defaultSize.IncTo(SizeShowingPages());
    if (!RestoreMainWindowPlacement(this, defaultSize)) openedSize_ = GetSize();
    if (!IsMaximized()) normalRect_ = GetRect();
    Bind(wxEVT_SIZE, &MyFrame::OnSizeOrMove, this);
    Bind(wxEVT_MOVE, &MyFrame::OnSizeOrMove, this);

    wxToolTip::SetAutoPop(32767);
}

wxSize MyFrame::SizeShowingPages() const {
    wxSize pages = devicesPage_->GetNeededSize();
    for (ScaledPage* page : std::initializer_list<ScaledPage*>{dndPage_, deviceOptionsPage_,
                                                               firmwarePage_, localFtpPage_}) {
        pages.IncTo(page->GetLaidOutSize());
    }
    // A page that is taller than the screen allows scrolls downwards: its
    // scroll bar must not cost it the width it needs. The notebook's frame
    // around its pages is not in its own sum on every platform.
    pages.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, notebook_) + FromDIP(4);
    pages.y += FromDIP(4);
    wxSize client = notebook_->CalcSizeFromPage(pages);
    client.y += banner_->GetBestSize().y;
    client.x = std::max(client.x, banner_->GetBestSize().x);
    return ClientToWindowSize(client);
}

MyFrame::~MyFrame() {
    NetworkOperation::WhenAllEnded(nullptr);
    platform::CleanupSockets();
}

void MyFrame::ShowLocalFtpPage() {
    if (notebook_->GetPageCount() < kLocalFtpPageIndex + 1) {
        notebook_->AddPage(localFtpPage_, _("Local FTP-server"), false);
    }
}

void MyFrame::HideLocalFtpPage() {
    if (notebook_->GetPageCount() > kLocalFtpPageIndex) {
        notebook_->RemovePage(kLocalFtpPageIndex);
    }
}

void MyFrame::OnClose(wxCloseEvent& event) {
    if (NetworkOperation::Running() > 0) {
        // The close box, Alt+X or File > Exit in the middle of a network
        // operation: its socket wait let the event through. Destroying the
        // window now would free the pages the operation is still working on.
        // The operation is told to give up; the window closes by itself once
        // it has returned, from the event loop.
        NetworkOperation::RequestShutdown();
        NetworkOperation::WhenAllEnded([this] { CallAfter([this] { Close(true); }); });
        if (event.CanVeto()) event.Veto();
        return;
    }
    SaveMainWindowPlacement(this, normalRect_);
    Destroy();
}

void MyFrame::OnSizeOrMove(wxEvent& event) {
    if (!IsMaximized() && !IsIconized() && !IsFullScreen()) normalRect_ = GetRect();
    event.Skip();
}

void MyFrame::OnExit(wxCommandEvent&) { Close(true); }

void MyFrame::OnAbout(wxCommandEvent&) {
    const wxString message =
        wxString::Format("KOVEN electronics Varimesh Version %s", VARIMESH_VERSION) +
        "\n\n" + _("Made by Koven electronic GmbH & Co KG for the service of CNC networks.") +
        "\n\n" + _("Built with wxWidgets. Thanks to everyone who tested it on the shop floor.");
    wxMessageBox(message, "About KOVEN electronics Varimesh", wxOK | wxICON_INFORMATION,
                 this);
}

void MyFrame::OnSearchAddresses(wxCommandEvent&) { EditSearchAddresses(this); }

void MyFrame::OnChangeLanguage(wxCommandEvent&) {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (config == nullptr) return;
    MyApp::ChooseLanguage(config);
    wxMessageBox("You have to restart Varimesh to take effect of the newly choosen language.",
                 _("Information"), wxOK | wxICON_EXCLAMATION, nullptr);
}

void MyFrame::OnSaveReport(wxCommandEvent&) { SaveServiceReport(this); }

void MyFrame::OnViewLog(wxCommandEvent&) { LogWindow::Open(this); }

void MyFrame::OnSaveDiagnostics(wxCommandEvent&) { SaveDiagnostics(this); }

void MyFrame::OnSettings(wxCommandEvent&) {
    if (!EditSettings(this)) return;
    // The file trees keep the FTP log-in they were given; a listing opened
    // from now on uses the new one.
    dndPage_->GetTree()->SetFtpLogIn(LogIn{ftpUser, ftpPassword});
    firmwarePage_->GetTree()->SetFtpLogIn(LogIn{ftpUser, ftpPassword});
}

void MyFrame::OnPageChanged(wxBookCtrlEvent& event) {
    // Only react to our own notebook; nested book controls would bubble up here.
    if (event.GetEventObject() != notebook_) {
        event.Skip();
        return;
    }
    switch (event.GetSelection()) {
    case 0: devicesPage_->UpdateView(); break;
    case 1: dndPage_->UpdateView(); break;
    case 2: deviceOptionsPage_->UpdateView(); break;
    case 3: firmwarePage_->UpdateView(); break;
    case 4: localFtpPage_->UpdateView(); break;
    default: break;
    }
}

void MyFrame::OnDeviceListShown(wxCommandEvent&) {
    if (localFtpServerFound) {
        ShowLocalFtpPage();
    } else {
        HideLocalFtpPage();
    }
    // The device list's columns follow the names and numbers found: a window
    // still at the size it opened with grows wide enough to show them (never
    // one that the last run's place or the user sized; its height stays).
    if (openedSize_ != wxDefaultSize && GetSize() == openedSize_ && !IsMaximized()) {
        const wxSize wanted(std::max(GetSize().x, SizeShowingPages().x), GetSize().y);
        if (wanted != GetSize()) {
            const wxRect area = WorkAreaAt(GetScreenPosition());
            SetSize(ClampToArea(wxRect(GetPosition(), wanted), area, GetMinSize()));
        }
        openedSize_ = GetSize();
    }
}

void MyFrame::OnRefreshPage(wxCommandEvent&) {
    // As a click on the page's own Refresh button, so it goes through the
    // page's one-operation-at-a-time gate like the click would.
    wxWindow* page = notebook_->GetCurrentPage();
    wxButton* refresh = nullptr;
    if (page == devicesPage_) {
        refresh = devicesPage_->GetRefreshButton();
    } else if (page == deviceOptionsPage_) {
        refresh = deviceOptionsPage_->GetRefreshButton();
    } else if (auto* treePage = dynamic_cast<FileTreePage*>(page)) {
        refresh = treePage->GetRefreshButton();
        // The Local FTP-server page has no Refresh button: its content is
        // the listing, which the tree runs behind a gate of its own.
        if (refresh == nullptr) {
            treePage->GetTree()->ListDirectory();
            return;
        }
    }
    if (refresh == nullptr || !refresh->IsEnabled()) return;
    wxCommandEvent click(wxEVT_BUTTON, refresh->GetId());
    click.SetEventObject(refresh);
    refresh->ProcessWindowEvent(click);
}
