// The file tree's side of the file exchange (transfer/): the replace question
// as the dialog with five answers, the progress of an operation in the
// transfer dialog, and a report turned into the message the user reads.
#pragma once

#include "files/transfer_progress.h"
#include "transfer/file_exchange.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class wxWindow;

constexpr int kProgressMaximum = 100;
// Where the bar stands while a drop connects and between its entries.
constexpr int kDropProgress = 10;

// Active mode (set for the site, or the server refused passive mode): the
// device connects back to us for every listing and transfer. When it never
// did, a firewall on this computer is the usual reason.
wxString ConnectBackAdvice();
// The operation's own error text, with the advice when the device could not
// connect back or stopped answering.
wxString WithAdvice(const wxString& error, FtpFailure failure);

// The replace question (YesAllDialog), answered by the user.
ReplaceAnswer AskReplace(const ReplaceCase& question);

// What the user is told about a report that did not end as Done or
// Cancelled; empty where nothing is to be told (an aborted upload that
// changed nothing). `server` names what was left unchanged.
wxString TransferMessage(const TransferReport& report, FtpServerKind server);
// A save that left folders out because they lead back.
wxString SkippedFoldersMessage(const std::vector<wxString>& skipped);

enum class TransferDialogKind {
    kOneFile,  // a remote file saved as a local file
    kSave,     // entries saved into a local folder
};
// Makes the transfer dialog of a save on `parent` once the session is open.
std::function<std::unique_ptr<TransferProgress>()> TransferDialog(wxWindow* parent,
                                                                  TransferDialogKind kind);

// The choosers and questions around an operation. An empty answer: the user
// cancelled.
// The local file a remote file `name` is saved as.
wxString ChooseSaveFile(wxWindow* parent, const wxString& name);
// The local folder the entries `names` are saved into.
wxString ChooseSaveFolder(wxWindow* parent, const std::vector<wxString>& names);
// Local files to upload into the remote `folder`.
wxArrayString ChooseUploadFiles(wxWindow* parent, const wxString& folder);
// Whether `name` (a file, or a folder) is to be deleted.
bool ConfirmDelete(wxWindow* parent, const wxString& name, bool directory);
// The name of a folder to make, trimmed; false when cancelled.
bool AskFolderName(wxWindow* parent, wxString* name);

// The progress of one operation in a TransferProgress: given from the start,
// or made once the session is open.
class TransferMeter : public TransferObserver {
public:
    using Make = std::function<std::unique_ptr<TransferProgress>()>;
    explicit TransferMeter(TransferProgress& meter) : meter_(&meter) {}
    explicit TransferMeter(Make make) : make_(std::move(make)) {}
    TransferMeter(const TransferMeter&) = delete;
    TransferMeter& operator=(const TransferMeter&) = delete;

    void Connected() override;
    bool EntryStarts(const wxString& localPath) override;
    bool ReadingFolder(const wxString& remotePath) override;
    void FileStarts(const wxString& name, long long total) override;
    void Moved(std::uint64_t done) override;
    bool Cancelled() override;
    // The dialog made here goes.
    void Close();

private:
    Make make_;
    std::unique_ptr<TransferProgress> owned_;
    TransferProgress* meter_ = nullptr;
};
