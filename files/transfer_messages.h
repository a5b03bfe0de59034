// The file tree's side of the file exchange (transfer/): the replace question
// as the dialog with five answers, the progress of an operation in the
// transfer dialog, and a report turned into the message the user reads.
#pragma once

#include "files/transfer_progress.h"
#include "transfer/file_exchange.h"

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

// The progress of one operation in a TransferProgress: given from the start,
// or made once the session is open.
class TransferMeter : public TransferObserver {
public:
    using Make = std::function<std::unique_ptr<TransferProgress>()>;
    explicit TransferMeter(TransferProgress& meter) : meter_(&meter) {}
    explicit TransferMeter(Make make) : make_(std::move(make)) {}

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
