// GUI test support.
#include "tests/support/gui_support.h"

#include "app/my_frame.h"
#include "core/protocol.h"
#include "settings/settings.h"
#include "tests/support/lan.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/socket.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <string>

// Puts the dialog's title, and for a message box also its text, into a non-fatal GoogleTest
// failure. It returns wxID_CANCEL, so the hook answers the dialog in place of showing it and the
// test goes on instead of waiting in a modal loop.
int NoDialogExpected::Enter(wxDialog* dialog) {
    wxString text = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) text += ": " + box->GetMessage();
    ADD_FAILURE() << "unexpected dialog \"" << text << "\"";
    return wxID_CANCEL;
}

// A hook that returns wxID_NONE lets the dialog show and wait for a person. That case is answered
// with wxID_CANCEL so an unscripted dialog cannot block a headless run.
int GTestModalHook::Enter(wxDialog* dialog) {
    const int result = wxTestingModalHook::Enter(dialog);
    return result == wxID_NONE ? wxID_CANCEL : result;
}

// Complaints from wxTestingModalHook, such as an unmet or mismatched expectation, become non-fatal
// GoogleTest failures at the point they are reported.
void GTestModalHook::ReportFailure(const wxString& message) {
    ADD_FAILURE() << message;
}

// Before the application object exists there is nothing to pump.
void PumpEvents() {
    if (wxTheApp == nullptr) return;
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr) {
        while (loop->Pending()) loop->Dispatch();
        loop->ProcessIdle();
    } else {
        // With no active loop, for example when tests run from main without a main loop, wxYield
        // handles the pending events instead.
        wxYield();
    }
}

// The condition is checked before the clock, so a condition already true returns at once with no
// pumping. With timeoutMs 0 the first check usually finds 0 ms passed, so it still pumps once
// before giving up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs) return false;
        PumpEvents();
        // The short sleep keeps the loop from spinning a core while sockets and the simulator make
        // progress.
        wxMilliSleep(5);
    }
    return true;
}

void PumpFor(int milliseconds) {
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        PumpEvents();
        wxMilliSleep(5);
    }
}

bool DatagramsSince(const std::string& device, std::size_t from, std::vector<std::string>* sent) {
    const char kMarker[] = "varimesh-test-marker";
    wxIPV4address here;
    here.AnyAddress();
    // The socket is blocking, so SendTo has handed the datagram to the system before the log is
    // polled.
    wxDatagramSocket socket(here, wxSOCKET_BLOCK);
    wxIPV4address to;
    to.Hostname(wxString(vmlan::DeviceIp(device)));
    to.Service(kDeviceServicePort);
    // Sending sizeof minus one leaves out the terminating NUL, so the logged text equals kMarker
    // exactly, as the comparison below needs.
    socket.SendTo(to, kMarker, sizeof kMarker - 1);
    if (socket.Error() || vmlan::WaitLog(device, "udp_recv", kMarker, from).empty()) return false;
    sent->clear();
    for (const std::string& record : vmlan::LogEvents(device, "udp_recv", from)) {
        // Every other udp_recv record since `from` is kept whole, as the JSON line, not just its
        // text.
        if (vmlan::JsonString(record, "text") != kMarker) sent->push_back(record);
    }
    return true;
}

namespace {

// What the next window starts with, and what the last one closed by
// CloseMainFrame left: a binary's windows go on from where the last one
// stopped, as the program's state would.
Workbench nextSite;
// The weak reference turns null by itself when the frame is destroyed by any path. Site() then
// falls back to nextSite instead of touching a deleted window.
wxWeakRef<MyFrame> openFrame;

}  // namespace

Workbench& Site() { return openFrame ? openFrame->GetWorkbench() : nextSite; }

MyFrame* OpenMainFrame() {
    wxFileConfig* config = Settings::Open();
    // The frame gets a copy. nextSite stays as it was until CloseMainFrame stores the closed
    // window's state back into it.
    Workbench site = nextSite;
    Settings::LoadDeviceCredentials(*config, site);
    Settings::LoadSearchAddresses(*config, site);
    auto* frame = new MyFrame("Varimesh V1.06", wxDefaultPosition, wxSize(670, 750), site);
    openFrame = frame;
    frame->Show(true);
    PumpEvents();
    return frame;
}

// The workbench is saved only for the frame OpenMainFrame tracks, and before Destroy. Destroy is
// deferred, so PumpEvents lets the deletion happen. Then the global config object is detached and
// deleted; deleting nullptr is harmless when none is set.
void CloseMainFrame(MyFrame* frame) {
    if (frame == nullptr) return;
    if (openFrame.get() == frame) {
        nextSite = frame->GetWorkbench();
        openFrame = nullptr;
    }
    frame->Destroy();
    PumpEvents();
    delete wxConfigBase::Set(nullptr);
}

// The checks are non-fatal, and `answer_` is returned even on a mismatch, so the dialog still
// closes and the test continues.
int ExpectMessage::OnInvoked(wxMessageDialog* dialog) const {
    EXPECT_EQ(dialog->GetMessage(), text_);
    EXPECT_EQ(dialog->GetCaption(), caption_);
    return answer_;
}

wxString ExpectMessage::GetDefaultDescription() const {
    return "message box \"" + text_ + "\"";
}

// Any negative index cancels without touching the selection.
int ExpectChoice::OnInvoked(wxSingleChoiceDialog* dialog) const {
    if (index_ < 0) return wxID_CANCEL;
    dialog->SetSelection(index_);
    return wxID_OK;
}

// The value is entered even when `answer_` cancels.
int ExpectTextEntry::OnInvoked(wxTextEntryDialog* dialog) const {
    dialog->SetValue(value_);
    return answer_;
}

// The 300 ms pump lets pending paints finish first. ImageMagick's import captures the root window,
// and wxExecute in sync mode returns the exit code, or -1 when it could not start.
bool SaveScreenshot(const wxString& path) {
    PumpFor(300);
    const wxString command = "import -window root \"" + path + "\"";
    return wxExecute(command, wxEXEC_SYNC) == 0;
}

#ifndef _WIN32
// An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in place, so the pattern must be a
// writable buffer.
std::string MakeTemporaryFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                          prefix + "-XXXXXX";
    const char* dir = mkdtemp(&pattern[0]);
    return dir != nullptr ? std::string(dir) : std::string();
}
#endif
