// The session log window.
#include "app/log_window.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Often enough to look live, seldom enough to cost nothing when idle.
constexpr int kPollMs = 250;
constexpr int kColumnTime = 0;
constexpr int kColumnDevice = 1;
constexpr int kColumnKind = 2;
constexpr int kColumnText = 3;
// The window's first size at 100 %, in device-independent pixels.
const wxSize kInitialSizeDip(820, 480);
const char kWindowName[] = "sessionLog";
// The text column's first width, in characters: most lines fit.
constexpr int kTextColumnChars = 60;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

// A virtual list: the window keeps the lines, the control asks for the ones
// it draws, so thousands of lines cost nothing to show.
class LogListCtrl : public wxListCtrl {
public:
    LogListCtrl(wxWindow* parent, LogWindow* owner)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME, wxDefaultValidator, "logLines"),
          owner_(owner) {}

    wxString OnGetItemText(long item, long column) const override {
        if (item < 0 || static_cast<std::size_t>(item) >= owner_->shown_.size()) return "";
        const LogRecord& record = owner_->records_[owner_->shown_[item]];
        switch (column) {
        case kColumnTime: return FromUtf8(record.time);
        case kColumnDevice: return FromUtf8(record.device);
        case kColumnKind: return ToString(record.kind);
        default: return FromUtf8(record.text);
        }
    }

private:
    LogWindow* owner_;
};

LogWindow* LogWindow::Open(wxWindow* parent) {
    auto* window = dynamic_cast<LogWindow*>(wxWindow::FindWindowByName(kWindowName, parent));
    if (window == nullptr) window = new LogWindow(parent);
    // Back from hiding: the lines written meanwhile, then live again.
    window->Poll();
    window->timer_.Start(kPollMs);
    window->Show(true);
    window->Raise();
    window->list_->SetFocus();
    return window;
}

LogWindow::LogWindow(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Session log"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, kWindowName),
      timer_(this) {
    // A panel carries the controls: it gives Tab its way through them.
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // TRANSLATORS: label of the log window's device filter.
    auto* label = new wxStaticText(panel, wxID_ANY, _("&Device:"));
    filter_ = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, "deviceFilter");
    filter_->Append(_("All devices"));
    filter_->SetSelection(0);
    filter_->SetMinSize(wxSize(FromDIP(160), -1));
    top->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    top->Add(filter_, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(top, 0, wxALL, FromDIP(8));

    list_ = new LogListCtrl(panel, this);
    // TRANSLATORS: column headings of the log window.
    const wxString headings[] = {_("Time"), _("Device"), _("Kind"), _("Text")};
    const wxString samples[] = {"2026-12-31T23:59:59.999W", "198.188.188.188W", "shell<WW", ""};
    // Measured in the window's font, so a larger text setting widens them.
    int widths = 0;
    for (int column = kColumnTime; column <= kColumnText; ++column) {
        const int width = column == kColumnText
                              ? GetTextExtent(wxString('x', kTextColumnChars)).x
                              : std::max(GetTextExtent(samples[column]).x,
                                         GetTextExtent(headings[column]).x + FromDIP(24));
        list_->AppendColumn(headings[column], wxLIST_FORMAT_LEFT, width);
        widths += width;
    }
    list_->SetName(_("Session log"));
    sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    copySelected_ = new wxButton(panel, wxID_ANY, _("Copy &selected lines"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "copySelected");
    auto* copyAll = new wxButton(panel, wxID_ANY, _("Copy &all lines"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "copyAll");
    auto* close = new wxButton(panel, wxID_CLOSE, wxEmptyString);
    buttons->Add(copySelected_, 0, wxRIGHT, FromDIP(6));
    buttons->Add(copyAll, 0, wxRIGHT, FromDIP(6));
    buttons->AddStretchSpacer();
    buttons->Add(close, 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    SetMinClientSize(sizer->GetMinSize());
    // Wide enough for the columns, as far as the screen allows.
    wxSize size = FromDIP(kInitialSizeDip);
    size.x = std::max(size.x, widths + FromDIP(48));
    const int display = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
                              .GetClientArea();
    size.x = std::min(size.x, screen.width);
    size.y = std::min(size.y, screen.height);
    SetSize(size);
    if (parent != nullptr) CentreOnParent();

    filter_->Bind(wxEVT_CHOICE, &LogWindow::OnFilter, this);
    copySelected_->Bind(wxEVT_BUTTON, &LogWindow::OnCopySelected, this);
    copyAll->Bind(wxEVT_BUTTON, &LogWindow::OnCopyAll, this);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_CHAR_HOOK, &LogWindow::OnKey, this);
    Bind(wxEVT_TIMER, &LogWindow::OnTimer, this);
    // Closing hides the window: opened again it still has its lines and filter.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        event.Veto();
        timer_.Stop();
        Hide();
    });

    Poll();
    timer_.Start(kPollMs);
}

void LogWindow::OnKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return;
    }
    // Ctrl+C in the list copies what is selected, as a list is expected to.
    if (event.GetKeyCode() == 'C' && event.ControlDown() && FindFocus() == list_) {
        Copy(true);
        return;
    }
    event.Skip();
}

void LogWindow::OnTimer(wxTimerEvent&) { Poll(); }

bool LogWindow::Matches(const LogRecord& record) const {
    return device_.empty() || FromUtf8(record.device) == device_;
}

void LogWindow::Poll() {
    std::vector<LogRecord> fresh = session_log::RecordsSince(lastSequence_);
    if (fresh.empty()) return;
    lastSequence_ = fresh.back().sequence;
    const long count = list_->GetItemCount();
    // Follow new lines when the last one is in view (or nothing is shown).
    const bool follow =
        count == 0 || list_->GetTopItem() + list_->GetCountPerPage() >= count - 1;

    for (LogRecord& record : fresh) {
        const wxString device = FromUtf8(record.device);
        if (record.device != "-" && filter_->FindString(device, true) == wxNOT_FOUND) {
            // The devices in their order after "All devices".
            unsigned at = 1;
            while (at < filter_->GetCount() && filter_->GetString(at).CmpNoCase(device) < 0) ++at;
            filter_->Insert(device, at);
        }
        records_.push_back(std::move(record));
        if (Matches(records_.back())) shown_.push_back(records_.size() - 1);
    }
    // As many lines as the log keeps in memory; the oldest go first.
    if (records_.size() > kLogMemoryLines) {
        const auto drop = static_cast<std::ptrdiff_t>(records_.size() - kLogMemoryLines);
        records_.erase(records_.begin(), records_.begin() + drop);
        Refilter();
        return;
    }
    list_->SetItemCount(static_cast<long>(shown_.size()));
    if (follow && !shown_.empty()) list_->EnsureVisible(static_cast<long>(shown_.size()) - 1);
    list_->Refresh();
}

void LogWindow::Refilter() {
    shown_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (Matches(records_[i])) shown_.push_back(i);
    // Selections named lines of the old filter.
    for (long item = -1;
         (item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
        list_->SetItemState(item, 0, wxLIST_STATE_SELECTED);
    list_->SetItemCount(static_cast<long>(shown_.size()));
    if (!shown_.empty()) list_->EnsureVisible(static_cast<long>(shown_.size()) - 1);
    list_->Refresh();
}

bool LogWindow::SelectDevice(const wxString& device) {
    const int at = device.empty() ? 0 : filter_->FindString(device, true);
    if (at == wxNOT_FOUND) return false;
    filter_->SetSelection(at);
    device_ = at == 0 ? wxString() : device;
    Refilter();
    return true;
}

void LogWindow::OnFilter(wxCommandEvent&) {
    const int at = filter_->GetSelection();
    device_ = at <= 0 ? wxString() : filter_->GetString(at);
    Refilter();
}

wxString LogWindow::ShownText(bool selectedOnly) const {
    wxString text;
    const auto add = [&](long item) {
        text += FromUtf8(FormatLogRecord(records_[shown_[item]]));
        text += '\n';
    };
    if (selectedOnly) {
        for (long item = -1;
             (item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
            if (static_cast<std::size_t>(item) < shown_.size()) add(item);
    } else {
        for (std::size_t item = 0; item < shown_.size(); ++item) add(static_cast<long>(item));
    }
    return text;
}

void LogWindow::Copy(bool selectedOnly) {
    const wxString text = ShownText(selectedOnly);
    if (text.empty()) return;
    wxClipboardLocker locker;
    if (!locker) return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

void LogWindow::OnCopySelected(wxCommandEvent&) { Copy(true); }
void LogWindow::OnCopyAll(wxCommandEvent&) { Copy(false); }
