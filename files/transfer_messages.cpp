// The words and dialogs of the file exchange: what the tree asks and tells.
#include "files/transfer_messages.h"

#include "device/device_selector_ui.h"
#include "files/yes_all_dialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>

namespace {

// Folders a save left out as loops, named in its message; the rest as "...".
constexpr std::size_t kSkippedFoldersShown = 10;

wxString CopyingMessage(const wxString& what) {
    return wxString::Format(_("Copying file \"%s\" ..."), what);
}

// A name Windows refuses, from the device or chosen: not written here either.
wxString WindowsNameMessage(const wxString& name) {
    return wxString::Format(_("%s was not saved: Windows keeps this name for a device (CON, PRN, "
                              "AUX, NUL, COM1 to COM9, LPT1 to LPT9), or it ends in a dot or "
                              "blank, and such a file cannot be opened or deleted there. Save it "
                              "under another name."),
                            name);
}

// The download is whole but could not take its place.
wxString PlaceFailedMessage(const wxString& name, const wxString& local, bool replaceAgreed) {
    // Only when the user had not agreed to replace, and a file or folder now stands at the local
    // path, is the failure told as a name that appeared meanwhile. With replaceAgreed true, the
    // plain error is told even though the path exists.
    if (!replaceAgreed && (wxFileExists(local) || wxDirExists(local))) {
        return wxString::Format(_("Error saving file %s: a file of that name appeared in the "
                                  "folder meanwhile, and it was not replaced."),
                                name);
    }
    return wxString::Format(_("Error saving file %s."), name);
}

// "Nothing was changed on the device." (or on the server).
wxString NothingChanged(FtpServerKind server) {
    // Only kWorkstation is named as the FTP server; every other kind is told as the device.
    return server == FtpServerKind::kWorkstation ? _("Nothing was changed on the FTP server.")
                                                 : _("Nothing was changed on the device.");
}

// What the user is told when a dropped file did not arrive: above all, what
// the device holds under that name now, and where the previous version is
// when it may be the only copy left. Empty for an abort that changed nothing
// ("Aborted." follows).
wxString UploadFailureMessage(const wxString& name, const SafeUploadResult& result) {
    // The abort only picks between two wordings of the same state; it never decides which case is
    // told.
    const bool aborted = result.transfer == TransferResult::Cancelled;
    // A refused delete and an old copy that was not kept are checked before the device state, and
    // return at once, so no kept-copy note follows them.
    if (result.deleteRefused) return wxString::Format(_("Error deleting file %s."), name);
    if (result.oldNotKept) {
        return wxString::Format(_("Error transfering file %s: the file on the device could not "
                                  "be copied to this computer first, so it was not replaced."),
                                name);
    }
    wxString message;
    // Only kPutBack and kMayBeDamaged leave the switch with a text, so only they can get the
    // kept-copy note below. Every other state returns from inside the switch.
    switch (result.device) {
    case DeviceFileState::kPutBack:
        message = aborted ? wxString::Format(_("Copying %s was aborted; the previous version was "
                                               "put back."),
                                             name)
                          : wxString::Format(_("Error transfering file %s; the previous version "
                                               "was put back."),
                                             name);
        break;
    case DeviceFileState::kMayBeDamaged:
        // Within kMayBeDamaged, an unanswered delete wins over an abort: the text then warns that
        // the file may be gone, not that it may be damaged.
        if (result.deleteUnanswered) {
            message = wxString::Format(_("The device did not answer the deletion of %s and could "
                                         "not be reached again: it may no longer hold %s."),
                                       name, name);
        } else if (aborted) {
            message = wxString::Format(_("Copying %s was aborted and the previous version could "
                                         "not be put back: the device's copy of %s may be "
                                         "damaged."),
                                       name, name);
        } else {
            message = wxString::Format(_("Error transfering file %s and the previous version "
                                         "could not be put back: the device's copy of %s may be "
                                         "damaged."),
                                       name, name);
        }
        break;
    case DeviceFileState::kUnchanged:
        if (result.deleteUnanswered) return wxString::Format(_("Error deleting file %s."), name);
        // An aborted upload that left the device unchanged gives an empty text. TransferMessage
        // then passes it on empty, and nothing is shown for it.
        return aborted ? wxString() : wxString::Format(_("Error transfering file %s."), name);
    default:
        return aborted ? wxString() : wxString::Format(_("Error transfering file %s."), name);
    }
    // The kept copy is named after a blank line, and only when a path was recorded.
    if (!result.keptPath.empty()) {
        message += "\n\n" + wxString::Format(_("The previous version is kept on this computer as "
                                               "%s. Copy it to the device again once the device "
                                               "can be reached."),
                                             result.keptPath);
    }
    return message;
}

// The first words of a failure: what was being done, to what.
wxString StepError(TransferStep step, const wxString& name) {
    // Each step yields the opening sentence used by TransferMessage. For a listing it is empty.
    switch (step) {
    case TransferStep::Drop: return _("Error transfering file(s).");
    case TransferStep::SendFile: return wxString::Format(_("Error transfering file %s."), name);
    case TransferStep::MakeFolder: return wxString::Format(_("Error creating directory %s."), name);
    case TransferStep::SaveFile: return wxString::Format(_("Error saving file %s."), name);
    case TransferStep::SaveFolder: return wxString::Format(_("Error saving directory %s."), name);
    case TransferStep::DeleteFile: return wxString::Format(_("Error deleting file %s."), name);
    case TransferStep::DeleteFolder:
        return wxString::Format(_("Error deleting directory %s."), name);
    case TransferStep::List:
        // The tree says no more than its empty listing (and the advice).
        break;
    }
    return wxString();
}

}  // namespace

wxString ConnectBackAdvice() {
    return _("The device could not open a data connection to this computer. Allow incoming "
             "TCP connections from the devices' network.");
}

// Only a missing connect-back and a timeout add advice, after a blank line. Any other failure,
// including None, returns `error` unchanged.
wxString WithAdvice(const wxString& error, FtpFailure failure) {
    switch (failure) {
    case FtpFailure::NoConnectBack: return error + "\n\n" + ConnectBackAdvice();
    case FtpFailure::TimedOut: return error + "\n\n" + StoppedAnsweringAdvice();
    default: return error;
    }
}

// The existing version is described first and the incoming one second, each as name, size and
// date. `question.name` appears in the question itself.
ReplaceAnswer AskReplace(const ReplaceCase& question) {
    const wxString existing = YesAllDialog::Describe(question.existing.name, question.existing.size,
                                                     question.existing.date);
    const wxString incoming = YesAllDialog::Describe(question.incoming.name, question.incoming.size,
                                                     question.incoming.date);
    // TRANSLATORS: the two versions of a file, each as "name, size, date"
    const wxString details = wxString::Format(_("Now: %s\nNew: %s"), existing, incoming);
    YesAllDialog dialog(nullptr,
                        wxString::Format(_("Do you really want to replace file %s?"), question.name),
                        _("Varimesh"), details);
    // The five results come from YesAllDialog::OnButton: wxYES, REPLACE_ALL, wxNO, SKIP_ALL and
    // wxCANCEL.
    switch (dialog.ShowModal()) {
    case wxYES: return ReplaceAnswer::Yes;
    case YesAllDialog::REPLACE_ALL: return ReplaceAnswer::YesToAll;
    case wxNO: return ReplaceAnswer::No;
    case YesAllDialog::SKIP_ALL: return ReplaceAnswer::NoToAll;
    default:
        // Cancel, and also Escape or the close box: leaving the question
        // must never replace the file.
        return ReplaceAnswer::Cancel;
    }
}

wxString TransferMessage(const TransferReport& report, FtpServerKind server) {
    // Made up front because several outcomes, and the fallback after the switch, use the same
    // opening sentence.
    const wxString error = StepError(report.step, report.name);
    switch (report.outcome) {
    case TransferOutcome::Done:
    case TransferOutcome::Cancelled: return wxString();
    case TransferOutcome::NotConnected:
    // Connection failures add advice according to `report.failure`. The name, kind and local
    // failures below are told without any advice.
    case TransferOutcome::Broken: return WithAdvice(error, report.failure);
    case TransferOutcome::NameRefused:
    case TransferOutcome::KindClash:
    case TransferOutcome::LocalFailed: return error;
    case TransferOutcome::WindowsName: return WindowsNameMessage(report.name);
    case TransferOutcome::FolderUnread: {
        // TRANSLATORS: %s is the folder on the device or server
        wxString message = wxString::Format(_("The folder %s could not be read, so it is not "
                                              "known which files in it would be replaced."),
                                            report.folder);
        message += ' ';
        // When files were already copied before the folder could not be read, the message says
        // they stay. Otherwise it says nothing was changed, on the device or on the server.
        message += report.changed ? _("Nothing was sent into it; what was copied before stays.")
                                  : NothingChanged(server);
        return WithAdvice(message, report.failure);
    }
    case TransferOutcome::UploadFailed: {
        const SafeUploadResult& result = report.upload;
        // Example: a device kUnchanged, not aborted, with no unanswered delete, gives "Error
        // transfering file X." and then gains " Nothing was changed on the device." The same case
        // aborted gives an empty text, which stays empty and is returned before any advice.
        wxString message = UploadFailureMessage(report.name, result);
        // Said where nothing at all was changed: the user need not look.
        if (result.device == DeviceFileState::kUnchanged && !result.deleteUnanswered &&
            !message.empty())
            message += ' ' + NothingChanged(server);
        // A delete whose answer never came is told as such already.
        if (message.empty()) return message;
        // Passing FtpFailure::None makes WithAdvice return the message unchanged.
        return WithAdvice(message, result.deleteUnanswered ? FtpFailure::None : report.failure);
    }
    case TransferOutcome::PlaceFailed:
        return PlaceFailedMessage(report.name, report.local, report.replaceAgreed);
    case TransferOutcome::OverBudget:
        // The entry count is formatted with %zu because it is a size_t. The byte total is shown in
        // IEC units with one decimal, e.g. 1536 bytes as "1.5 KiB".
        return wxString::Format(_("The download stopped after %s entries (%s): there is more "
                                  "than one download saves at once, or links lead round in a "
                                  "circle. What was saved so far stays in %s."),
                                wxString::Format("%zu", report.entries),
                                wxFileName::GetHumanReadableSize(wxULongLong(report.bytes), "0 B",
                                                                 1, wxSIZE_CONV_IEC),
                                report.folder);
    }
    // Reached only for an outcome value that the switch above does not list.
    return error;
}

// The list starts with a line break, so a blank line parts it from the heading. An empty vector
// leaves only the heading and that break.
wxString SkippedFoldersMessage(const std::vector<wxString>& skipped) {
    wxString list;
    for (std::size_t i = 0; i < skipped.size() && i < kSkippedFoldersShown; ++i)
        list += "\n" + skipped[i];
    // Example: 12 skipped folders show the first 10, one per line, then "..."; exactly 10 show all
    // of them with no "...".
    if (skipped.size() > kSkippedFoldersShown) list += "\n...";
    return _("These folders were not saved: each leads back to a folder that is saved already "
             "(a link to it), and following it would never end.") +
           "\n" + list;
}

void TransferMeter::Connected() {
    // A meter given at construction leaves make_ empty. A factory builds the dialog on the first
    // Connected only, and later connections reuse it.
    if (meter_ == nullptr && make_) {
        owned_ = make_();
        meter_ = owned_.get();
    }
    // The fixed pause before the log-in is not the transfer's time.
    if (meter_ != nullptr) meter_->RestartDelay();
}

bool TransferMeter::EntryStarts(const wxString& localPath) {
    // With no meter there is nothing to cancel, so true lets the next entry go ahead.
    return meter_ == nullptr || meter_->Say(kDropProgress, CopyingMessage(localPath));
}

bool TransferMeter::ReadingFolder(const wxString& remotePath) {
    // Returns false only when a meter exists and the dialog reports a cancel.
    return meter_ == nullptr ||
           meter_->Pulse(wxString::Format(_("Reading folder %s ..."), remotePath));
}

void TransferMeter::FileStarts(const wxString& name, long long total) {
    if (meter_ != nullptr) meter_->Start(CopyingMessage(name), total);
}

void TransferMeter::Moved(std::uint64_t done) {
    if (meter_ != nullptr) meter_->Update(done);
}

// False until a meter exists, and then false until its dialog has been shown and cancelled.
bool TransferMeter::Cancelled() { return meter_ != nullptr && meter_->Cancelled(); }

void TransferMeter::Close() {
    // The comparison must come before the reset. Afterwards owned_.get() is null, and a meter_
    // pointing into the destroyed dialog would stay set. A meter given by reference is left in
    // place.
    if (meter_ == owned_.get()) meter_ = nullptr;
    owned_.reset();
}

std::function<std::unique_ptr<TransferProgress>()> TransferDialog(wxWindow* parent,
                                                                  TransferDialogKind kind) {
    // Parent and kind are captured by value. The dialog is made only when the returned factory
    // runs, which TransferMeter::Connected does.
    return [parent, kind] {
        // Every transfer dialog has an Abort button, blocks the whole application while open, and
        // draws its bar smoothly.
        const int style = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_SMOOTH;
        // Not translated for one file: that dialog's texts are fixed.
        if (kind == TransferDialogKind::kOneFile)
            return std::make_unique<TransferProgress>(parent, "Varimesh", "Transfering file.",
                                                      kProgressMaximum, style);
        return std::make_unique<TransferProgress>(parent, _("Varimesh"), _("Transfering files."),
                                                  kProgressMaximum, style);
    };
}

wxString ChooseSaveFile(wxWindow* parent, const wxString& name) {
    // Gone before the transfer starts: the chooser does not stand in front
    // of it, and its teardown is not the transfer's time.
    wxFileDialog dialog(parent, wxString::Format(_("Save File %s"), name), wxEmptyString, name,
                        "*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    // wxFD_OVERWRITE_PROMPT makes the dialog ask before an existing local file is chosen. A cancel
    // gives an empty path.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxString ChooseSaveFolder(wxWindow* parent, const std::vector<wxString>& names) {
    // One name is shown as itself, and any other count as a number. Example: three names give
    // "Save 3 entries into the folder"; an empty vector gives "Save 0 entries…" without calling
    // front().
    const wxString message =
        names.size() == 1 ? wxString::Format(_("Save %s into the folder"), names.front())
                          : wxString::Format(_("Save %u entries into the folder"),
                                             static_cast<unsigned>(names.size()));
    // wxDD_DIR_MUST_EXIST limits the choice to a folder that already exists.
    wxDirDialog dialog(parent, message, wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxArrayString ChooseUploadFiles(wxWindow* parent, const wxString& folder) {
    wxFileDialog dialog(parent, wxString::Format(_("Upload files to %s"), folder), wxEmptyString,
                        wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "uploaddlg");
    wxArrayString paths;
    // GetPaths is read only on OK, so a cancel returns an empty array.
    if (dialog.ShowModal() == wxID_OK) dialog.GetPaths(paths);
    return paths;
}

bool ConfirmDelete(wxWindow* parent, const wxString& name, bool directory) {
    const wxString question = directory ? _("Do you really want to delete directory %s?")
                                        : _("Do you really want to delete file %s?");
    // wxNO_DEFAULT makes Enter answer No, so only an explicit Yes deletes.
    return wxMessageBox(wxString::Format(question, name), _("Varimesh"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) == wxYES;
}

bool AskFolderName(wxWindow* parent, wxString* name) {
    wxTextEntryDialog dialog(parent, _("Please enter the directory name to create"),
                             _("Varimesh - create directory"), wxEmptyString,
                             wxOK | wxCANCEL | wxCENTRE);
    // `*name` is written only when OK was pressed; on cancel it keeps its old value.
    if (dialog.ShowModal() != wxID_OK) return false;
    *name = dialog.GetValue();
    // Trim(true) strips the right end and Trim(false) the left. A name of blanks only becomes
    // empty while true is still returned.
    name->Trim(true).Trim(false);
    return true;
}
