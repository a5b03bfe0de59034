// GUI test support: a wxApp for GoogleTest, polling with deadlines, the main
// window, and scripted answers to modal dialogs that report through GoogleTest.
//
// Modal dialogs are answered with wxTEST_DIALOG(code, expectations...). An
// unexpected dialog fails the test and is cancelled instead of blocking.
#pragma once

#include "core/workbench.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/textdlg.h>
#include <wx/modalhook.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class GTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

class MyFrame;

class GTestModalHook : public wxTestingModalHook {
public:
    GTestModalHook(const char* file = nullptr, int line = 0, const char* func = nullptr)
        : wxTestingModalHook(file, line, func) {}

protected:
    int Enter(wxDialog* dialog) override;
    void ReportFailure(const wxString& message) override;
};

// While it lives, any modal dialog fails the test and is cancelled.
class NoDialogExpected : public wxModalDialogHook {
public:
    NoDialogExpected() { Register(); }
    ~NoDialogExpected() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Runs pending events and idle handlers once.
void PumpEvents();
// Pumps events until the condition holds or the deadline passes.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);
// Pumps events for a while (for things with no observable end).
void PumpFor(int milliseconds);

// The barrier before checking that the program sent a device no datagram:
// sends the device a datagram of no meaning on its service port and waits
// until its simulator has logged it after record `from`. The simulator takes
// its datagrams in the order they came, so every datagram that reached the
// device before ours is in the log then. The datagrams the program sent
// since `from` go to `sent` (ours left out). False when ours was not logged.
bool DatagramsSince(const std::string& device, std::size_t from, std::vector<std::string>* sent);

// Opens the settings file (from the test's private HOME) and the main window
// as the program's start-up does, without the language question. The window
// starts with what Site() held before (a progress observer, no first
// refresh), with the settings' log-ins and search addresses.
MyFrame* OpenMainFrame();
// Destroys the main window and waits until it is gone.
void CloseMainFrame(MyFrame* frame);
// The state of the main window OpenMainFrame opened while it is open;
// otherwise the state the next one starts with (and the one a test without
// a main window searches and tests with).
Workbench& Site();

// A message box with the given text (and caption), answered with `answer`
// (wxID_OK, wxID_YES, wxID_NO ...).
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    explicit ExpectMessage(const wxString& text, int answer = wxID_OK,
                           const wxString& caption = "Varimesh")
        : text_(text), caption_(caption), answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;
    wxString GetDefaultDescription() const override;

private:
    wxString text_;
    wxString caption_;
    int answer_;
};

// The single-choice dialog; picks `index`, or cancels when it is -1.
class ExpectChoice : public wxExpectModalBase<wxSingleChoiceDialog, ExpectChoice> {
public:
    explicit ExpectChoice(int index) : index_(index) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override;

private:
    int index_;
};

// The text-entry dialog; enters `value` and presses OK (or cancels).
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    explicit ExpectTextEntry(const wxString& value, int answer = wxID_OK)
        : value_(value), answer_(answer) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

private:
    wxString value_;
    int answer_;
};

// Saves a PNG of the whole screen (Xvfb) for a person to look at. Returns
// false when the screenshot tool failed.
bool SaveScreenshot(const wxString& path);

#ifndef _WIN32
// Makes a fresh folder <TMPDIR>/<prefix>-XXXXXX (/tmp without TMPDIR) and
// returns its path, "" when it cannot. The Xvfb runner puts TMPDIR inside the
// run's HOME: a folder a test did not get to remove goes with it.
std::string MakeTemporaryFolder(const std::string& prefix);
#endif
