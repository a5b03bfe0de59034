// Helpers shared by the file exchange tests: the replace question, looking at
// a file tree's entries, acting on them as a user does, and the files the
// simulated devices hold.
#pragma once

#include "files/ftp_tree_ctrl.h"
#include "files/yes_all_dialog.h"
#include "ftp/device_ftp_session.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/files.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/menu.h>

#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

// The replace question of a drop, answered with `result` (wxNO, wxYES,
// YesAllDialog::REPLACE_ALL, YesAllDialog::SKIP_ALL, wxCANCEL). With
// `details`, each of its parts must be in the lines on the two versions.
class ExpectYesAll : public wxExpectModalBase<YesAllDialog, ExpectYesAll> {
public:
    ExpectYesAll(const wxString& text, int result, std::vector<wxString> details = {})
        : text_(text), result_(result), details_(std::move(details)) {}

protected:
    int OnInvoked(YesAllDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), text_);
        EXPECT_EQ(dialog->GetTitle(), "Varimesh");
        for (const wxString& part : details_)
            EXPECT_TRUE(dialog->GetDetails().Contains(part))
                << "\"" << part << "\" not in \"" << dialog->GetDetails() << "\"";
        return result_;
    }
    wxString GetDefaultDescription() const override { return "replace question \"" + text_ + "\""; }

private:
    wxString text_;
    int result_;
    std::vector<wxString> details_;
};

// The folder dialog of "Save as ..." for several entries or a directory:
// chooses `path`.
class ExpectFolder : public wxExpectModalBase<wxDirDialog, ExpectFolder> {
public:
    explicit ExpectFolder(const wxString& path) : path_(path) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override {
        // The native chooser hands its folder over only when the user
        // accepts it; a dialog answered here never is, so the answer is also
        // put where GetPath() reads it.
        dialog->SetPath(path_);
        dialog->wxDirDialogBase::SetPath(path_);
        EXPECT_EQ(dialog->GetPath(), path_);
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "folder dialog " + path_; }

private:
    wxString path_;
};

// A message box whose text names something only known once it is shown (the
// path of a kept copy): the text is handed to the test to compare afterwards.
class CaptureMessage : public wxExpectModalBase<wxMessageDialog, CaptureMessage> {
public:
    explicit CaptureMessage(wxString* text) : text_(text) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *text_ = dialog->GetMessage();
        EXPECT_EQ(dialog->GetCaption(), "Varimesh");
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "a message box"; }

private:
    wxString* text_;
};

// The file dialog of "Save as ...": checks its message and default name and
// chooses `path`. The native chooser takes a path only once it has loaded the
// folder, which it does from the event loop.
class ExpectSaveAs : public wxExpectModalBase<wxFileDialog, ExpectSaveAs> {
public:
    ExpectSaveAs(const wxString& message, const wxString& path) : message_(message), path_(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), message_);
        dialog->SetPath(path_);
        EXPECT_TRUE(WaitFor([&] { return dialog->GetPath() == path_; }, 5000))
            << "the file dialog did not take " << path_;
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "file dialog \"" + message_ + "\""; }

private:
    wxString message_;
    wxString path_;
};

// The file dialog of "Upload files ...": checks its message and that it lets
// the user pick several files, and chooses `path`.
class ExpectUpload : public wxExpectModalBase<wxFileDialog, ExpectUpload> {
public:
    ExpectUpload(const wxString& message, const wxString& path) : message_(message), path_(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), message_);
        EXPECT_TRUE(dialog->HasFlag(wxFD_MULTIPLE));
        EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN));
        dialog->SetPath(path_);
        EXPECT_TRUE(WaitFor(
            [&] {
                wxArrayString paths;
                dialog->GetPaths(paths);
                return paths.size() == 1 && paths[0] == path_;
            },
            5000))
            << "the file dialog did not take " << path_;
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "file dialog \"" + message_ + "\""; }

private:
    wxString message_;
    wxString path_;
};

// Presses the abort button of the next progress dialog that shows itself, as
// a user does while the dialog yields to the event loop.
class AbortNextProgress : public wxEventFilter {
public:
    AbortNextProgress() { wxEvtHandler::AddFilter(this); }
    ~AbortNextProgress() override { wxEvtHandler::RemoveFilter(this); }
    bool Pressed() const { return pressed_; }

    int FilterEvent(wxEvent& event) override {
        // Windows on their way out still send events; leave those alone.
        if (pressed_ || event.GetEventType() == wxEVT_DESTROY) return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window == nullptr || window->IsBeingDeleted()) return Event_Skip;
        auto* dialog = dynamic_cast<wxGenericProgressDialog*>(wxGetTopLevelParent(window));
        if (dialog == nullptr || !dialog->IsShown()) return Event_Skip;
        auto* abort = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
        if (abort == nullptr || !abort->IsEnabled()) return Event_Skip;
        pressed_ = true;
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(abort);
        abort->GetEventHandler()->ProcessEvent(click);
        return Event_Skip;
    }

private:
    bool pressed_ = false;
};

// Reads the messages of the progress dialog while it shows, and presses its
// abort button once `cancelWhen` holds for a message (never without one).
class WatchProgress : public wxEventFilter {
public:
    explicit WatchProgress(std::function<bool(const wxString&)> cancelWhen = nullptr)
        : cancelWhen_(std::move(cancelWhen)) {
        wxEvtHandler::AddFilter(this);
    }
    ~WatchProgress() override { wxEvtHandler::RemoveFilter(this); }
    bool Pressed() const { return pressed_; }
    const std::vector<wxString>& Messages() const { return messages_; }

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_DESTROY) return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window == nullptr || window->IsBeingDeleted()) return Event_Skip;
        auto* dialog = dynamic_cast<wxGenericProgressDialog*>(wxGetTopLevelParent(window));
        if (dialog == nullptr || !dialog->IsShown()) return Event_Skip;
        const wxString message = dialog->GetMessage();
        if (messages_.empty() || messages_.back() != message) messages_.push_back(message);
        if (pressed_ || !cancelWhen_ || !cancelWhen_(message)) return Event_Skip;
        auto* abort = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
        if (abort == nullptr || !abort->IsEnabled()) return Event_Skip;
        pressed_ = true;
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(abort);
        abort->GetEventHandler()->ProcessEvent(click);
        return Event_Skip;
    }

private:
    std::function<bool(const wxString&)> cancelWhen_;
    std::vector<wxString> messages_;
    bool pressed_ = false;
};

// A progress message in the middle of a transfer of `total` ("8.0 MiB"):
// bytes done of the total with a speed and the time left, and at least
// `minimumMiB` of it done.
inline bool ShowsBytesAndSpeed(const wxString& message, const wxString& total, double minimumMiB) {
    const int of = message.Find(" of " + total + ", ");
    if (of == wxNOT_FOUND || !message.Contains("/s, ") || !message.EndsWith(" left")) return false;
    const int lineStart = message.Find('\n', true);
    wxString done = message.Mid(lineStart + 1, of - lineStart - 1);
    double value = 0;
    if (done.EndsWith(" MiB")) return done.BeforeFirst(' ').ToCDouble(&value) && value >= minimumMiB;
    return false;
}

// The transfer mode of every FTP session made meanwhile (the site's setting),
// for one block.
class ScopedFtpMode {
public:
    explicit ScopedFtpMode(FtpTransferMode mode) : before_(PreferredFtpTransferMode()) {
        SetPreferredFtpTransferMode(mode);
    }
    ~ScopedFtpMode() { SetPreferredFtpTransferMode(before_); }
    ScopedFtpMode(const ScopedFtpMode&) = delete;
    ScopedFtpMode& operator=(const ScopedFtpMode&) = delete;

private:
    FtpTransferMode before_;
};

// The file tree on a plain frame, without the main window and its search:
// one tree for the devices (the user and password of their FTP servers), and
// with `withLocalServerTree` a second one beside it for the workstation's own
// server, as the Local FTP-server page has. The frame goes with the object.
class TreeFrame {
public:
    explicit TreeFrame(const wxString& title, bool withLocalServerTree = false) {
        const int width = withLocalServerTree ? 600 : 400;
        frame_ = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(width, 500));
        const int treeWidth = withLocalServerTree ? 290 : 390;
        deviceTree_ = new FTPTreeCtrl(frame_, wxPoint(0, 0), wxSize(treeWidth, 450));
        deviceTree_->SetFtpLogIn(LogIn{"ftp", "qvk"});
        if (withLocalServerTree) {
            localTree_ = new FTPTreeCtrl(frame_, wxPoint(300, 0), wxSize(treeWidth, 450),
                                         FTPTreeCtrl::ListingStyle::kLocalServer);
            localTree_->SetFtpLogIn(LogIn{"cnc", "cnc"});
        }
        frame_->Show();
        PumpEvents();
    }
    ~TreeFrame() {
        frame_->Destroy();
        PumpEvents();
    }
    TreeFrame(const TreeFrame&) = delete;
    TreeFrame& operator=(const TreeFrame&) = delete;

    FTPTreeCtrl* DeviceTree() const { return deviceTree_; }
    FTPTreeCtrl* LocalServerTree() const { return localTree_; }

private:
    wxFrame* frame_ = nullptr;
    FTPTreeCtrl* deviceTree_ = nullptr;
    FTPTreeCtrl* localTree_ = nullptr;
};

// The entries of a tree in the order shown.
inline std::vector<wxString> Labels(wxTreeCtrl* tree) {
    std::vector<wxString> labels;
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie)) {
        labels.push_back(tree->GetItemText(item));
    }
    return labels;
}

inline wxTreeItemId FindEntry(wxTreeCtrl* tree, const wxString& label) {
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return wxTreeItemId();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie)) {
        if (tree->GetItemText(item) == label) return item;
    }
    return wxTreeItemId();
}

inline bool HasEntry(wxTreeCtrl* tree, const wxString& label) {
    return FindEntry(tree, label).IsOk();
}

// Image of an entry, -1 when it is not there.
inline int EntryImage(wxTreeCtrl* tree, const wxString& label) {
    const wxTreeItemId item = FindEntry(tree, label);
    return item.IsOk() ? tree->GetItemImage(item) : -1;
}

// Double click on an entry: the handler runs now, the relist it posts runs
// from the event loop.
inline void Activate(wxTreeCtrl* tree, const wxString& label) {
    const wxTreeItemId item = FindEntry(tree, label);
    ASSERT_TRUE(item.IsOk()) << "no entry " << label;
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, item);
    tree->GetEventHandler()->ProcessEvent(event);
}

// Chooses a context menu command on an entry, as the menu does after
// selecting the entry it was opened on. An empty label: the menu of the
// directory itself (opened where there is no entry).
inline void ChooseMenu(wxTreeCtrl* tree, const wxString& label, int id) {
    tree->UnselectAll();
    if (!label.empty()) {
        const wxTreeItemId item = FindEntry(tree, label);
        ASSERT_TRUE(item.IsOk()) << "no entry " << label;
        tree->SelectItem(item);
    }
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(event);
}

// A key pressed while the control has the focus: the control's own key
// handling (and the events it makes of the key) runs before this returns.
inline void PressKey(wxWindow* window, int keyCode) {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = keyCode;
    down.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(down);
    PumpEvents();
}

// The ids of a menu's entries, separators as wxID_SEPARATOR.
inline std::vector<int> MenuIds(const wxMenu* menu) {
    std::vector<int> ids;
    if (menu == nullptr) return ids;
    for (const wxMenuItem* item : menu->GetMenuItems()) ids.push_back(item->GetId());
    return ids;
}

// Where a simulated device keeps a file: "d:/DATA/X.TXT" of device "dev".
inline std::string DeviceFile(const std::string& device, const std::string& path) {
    return vmlan::StateDir() + "/fs/" + device + "/" + path;
}

inline std::string WorkstationServerFile(const std::string& path) {
    return vmlan::StateDir() + "/ws-ftp/" + path;
}

// A fresh local folder for files to drop and to save into; RemoveFolder
// takes it away again with everything in it.
inline std::string LocalFolder() {
    const std::string dir = MakeTemporaryFolder("varimesh-files");
    EXPECT_FALSE(dir.empty()) << "no temporary folder";
    return dir;
}

inline void RemoveFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    EXPECT_FALSE(error) << folder << ": " << error.message();
}

// A LocalFolder for one scope: removed however the scope ends.
class TemporaryFolder {
public:
    TemporaryFolder() : path_(LocalFolder()) {}
    ~TemporaryFolder() { RemoveFolder(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The drives of a simulated device as the scenario laid them out: taken once,
// put back before each test, so that no test depends on files another test
// stored, replaced or deleted on the device.
class DeviceDrives {
public:
    explicit DeviceDrives(const std::string& device)
        : drives_(vmlan::StateDir() + "/fs/" + device), copy_(LocalFolder()) {
        std::error_code error;
        std::filesystem::copy(drives_, copy_, std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << drives_ << ": " << error.message();
    }
    ~DeviceDrives() { RemoveFolder(copy_); }
    DeviceDrives(const DeviceDrives&) = delete;
    DeviceDrives& operator=(const DeviceDrives&) = delete;

    void Restore() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(drives_, error))
            std::filesystem::remove_all(entry.path(), error);
        EXPECT_FALSE(error) << drives_ << ": " << error.message();
        std::filesystem::copy(copy_, drives_, std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << drives_ << ": " << error.message();
    }

private:
    std::string drives_;
    std::string copy_;
};

inline std::vector<std::string> CommandsOf(const std::string& device, std::size_t from) {
    return vmlan::FtpCommands(device, from);
}
