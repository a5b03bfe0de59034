// View > Log: the session log, live, in a window of its own beside the main
// window. It reads the log's recent lines on a timer, so the connection
// test's workers never wait for it; a device filter and Copy make a piece of
// it easy to hand on.
#pragma once

#include "core/session_log.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <vector>

class wxButton;
class wxChoice;
class LogListCtrl;

class LogWindow : public wxFrame {
public:
    // The one log window: shown and raised when it exists (closing only
    // hides it), made otherwise.
    static LogWindow* Open(wxWindow* parent);

    explicit LogWindow(wxWindow* parent);

    // Reads the lines written since the last look (the timer calls it).
    void Poll();
    // The lines shown now, as they go to the clipboard: all of them, or the
    // selected ones.
    wxString ShownText(bool selectedOnly) const;
    // Shows only the lines of `device` ("" for all); false when the filter
    // offers no such device.
    bool SelectDevice(const wxString& device);
    std::size_t ShownCount() const { return shown_.size(); }
    wxChoice* GetFilter() const { return filter_; }

private:
    void OnTimer(wxTimerEvent& event);
    void OnFilter(wxCommandEvent& event);
    void OnCopySelected(wxCommandEvent& event);
    void OnCopyAll(wxCommandEvent& event);
    void OnKey(wxKeyEvent& event);
    void Refilter();
    bool Matches(const LogRecord& record) const;
    void Copy(bool selectedOnly);

    std::vector<LogRecord> records_;
    std::vector<std::size_t> shown_;  // indexes into records_
    std::uint64_t lastSequence_ = 0;
    wxString device_;                 // the filter, "" for all
    wxChoice* filter_ = nullptr;
    LogListCtrl* list_ = nullptr;
    wxButton* copySelected_ = nullptr;
    wxTimer timer_;

    friend class LogListCtrl;
};
