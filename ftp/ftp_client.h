// The program's one FTP client. Every FTP exchange goes through it.
//
// Built on the program's own non-blocking sockets (platform/net.h), not on
// wxFTP: the control and data connections, the replies and the text
// conversion are done here, so that listings end, active mode works whichever
// comes first (the server's connect or its 150), '%' and 8-bit names go out
// as given, and a connection that failed a transfer is never used again.
//
// The server is outside input: every reply, listing and download is capped
// and every wait has a deadline (core/protocol.h); in active mode only the
// server we talk to may open the data connection. Passive mode comes first:
// behind a firewall that takes no incoming connections (Windows' default on a
// network without a gateway) it is the only one that works.
#pragma once

#include "core/protocol.h"
#include "core/result_name.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

// Why the last operation failed, beyond the reply code.
enum class FtpFailure {
    None,
    Refused,        // the server answered with an error (the result's code)
    NoConnectBack,  // active mode: the server never opened the data connection
                    // (a firewall on this computer is the usual reason)
    TooLong,        // a reply, listing or file beyond its limit
    TimedOut,       // a connect, a reply or a transfer took longer than its deadline
    Broken,         // the connection failed or the peer is no FTP server
    Cancelled,      // the work was cancelled or the window is closing
};

const char* ToString(FtpFailure failure);

// What one call of FtpClient came to: whether it did what it was asked, the
// code of the last reply the server gave for it (e.g. 550; 0 when none was
// read or the command was refused before sending) and why it failed beyond
// that code. A time-out or a cancel is a failure of the result itself.
struct FtpReplyResult {
    bool ok = false;
    int code = 0;
    FtpFailure failure = FtpFailure::None;

    explicit operator bool() const { return ok; }
};

// "failed, code 550, Refused (1)": for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, const FtpReplyResult& result);

// One read of a download.
struct FtpReadResult {
    // Bytes read, 0 at the end of the data, -1 on error (also when less than
    // kTransferProgressBytes arrived within kTransferStallSeconds), or
    // FtpClient::kReadIntoFileFailed.
    long bytes = 0;
    // Why the read failed (bytes -1): TimedOut, Broken or Cancelled. A read
    // after AbortTransfer() carries the failure the transfer had, if any.
    FtpFailure failure = FtpFailure::None;
};

class FtpClient {
public:
    FtpClient();
    // Sends QUIT when the connection is still usable, then closes it.
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Empty values keep the defaults: user "anonymous" with the password
    // "anonymous@" (never this computer's user and host name).
    void SetUser(const wxString& user);
    void SetPassword(const wxString& password);
    // Connects and logs in (USER/PASS). `host` is a dotted quad: no name is
    // ever looked up. The connect gives up after 10 s (a host that went away
    // and drops the packets), each reply is bounded by the reply deadline,
    // and a cancel (core/cancel.h) or the window closing ends either wait.
    // The result's code is the last reply of the log-in (230, or a refusal
    // such as 530).
    FtpReplyResult Connect(const wxString& host, std::uint16_t port = 21);
    // Passive is the default: this computer opens every data connection, so
    // no firewall rule for incoming connections is needed. A server that
    // refuses PASV (5xx) is asked to connect back (PORT) instead, for the
    // rest of the connection. Active mode opens a data port for the server
    // from the start; when the server's connection does not come within
    // kConnectBackSeconds, the operation fails with NoConnectBack.
    void SetPassive(bool passive);
    // Shortens the waits of this connection below the deadlines of
    // core/protocol.h (a QUIT on the way out); longer values are ignored.
    void SetTimeout(long seconds);

    // Each call below returns what it came to (FtpReplyResult): not ok when
    // the server refused (the code is its reply), when the name cannot be
    // sent (CR, LF, NUL or a character outside ISO-8859-1: code 0, failure
    // Refused, nothing sent) or when the connection is not usable.
    FtpReplyResult ChDir(const wxString& directory);
    FtpReplyResult MkDir(const wxString& directory);
    FtpReplyResult RmDir(const wxString& directory);
    FtpReplyResult RmFile(const wxString& name);
    // LIST (details) or NLST; one string per line, line ends removed, bytes
    // read as ISO-8859-1. Ok only when the server's final reply was 2xx.
    // At most kListingMaxBytes and kListingMaxEntries lines, within
    // kWholeTransferSeconds.
    FtpReplyResult GetList(wxArrayString& lines, const wxString& wildcard = wxEmptyString,
                           bool details = false);
    // The same LIST or NLST as the bytes that came (ISO-8859-1, line ends
    // kept), for a caller that parses them in one pass.
    FtpReplyResult GetListBytes(std::string& text, const wxString& wildcard = wxEmptyString,
                                bool details = false);
    // SIZE: the file's size in bytes, for a transfer's total. Not ok when the
    // server does not know the command or the file (the connection stays
    // usable then).
    FtpReplyResult GetFileSize(const wxString& name, std::uint64_t* size);
    // FEAT: ok when the server offers MLSD (it names MLST). Not ok with
    // failure None when its features leave it out; a server that does not
    // know FEAT refuses it (its code) and the connection stays usable.
    FtpReplyResult OffersMachineListing();
    // MLSD of the current directory: one fact line per entry, read and
    // bounded as GetList reads LIST.
    FtpReplyResult GetMachineList(wxArrayString& lines);
    // Ok when the directory holds a file or directory of exactly this name.
    // Not there: failure None when the listing came without it, Refused with
    // the server's code (550) when it refused the NLST of a name it does not
    // have; any other failure is the listing's own. A name with the
    // wildcards * ? [ is looked for in the whole directory's NLST, so it
    // never matches other files.
    FtpReplyResult FileExists(const wxString& name);

    // One transfer at a time: Begin, Read/Write in chunks, then Finish (ok
    // only when the server confirmed the whole transfer) or Abort. A transfer
    // that fails or is aborted closes the connection: make a new client.
    FtpReplyResult BeginDownload(const wxString& name);
    FtpReadResult Read(void* buffer, std::size_t size);
    // Like Read, but the bytes go straight into the open file `fd` at its
    // position without a copy through a buffer of ours;
    // kReadIntoFileFailed when the file did not take them (the transfer is
    // then to be aborted).
    static constexpr long kReadIntoFileFailed = -2;
    FtpReadResult ReadIntoFile(int fd, std::size_t size);
    FtpReplyResult BeginUpload(const wxString& name);
    // Not ok once sending failed. Small chunks are gathered (up to 64 KiB)
    // and sent together; only FinishTransfer() confirms the upload.
    FtpReplyResult Write(const void* data, std::size_t size);
    // Downloads: only after Read() returned 0; earlier it aborts. The result
    // carries the first failure of the whole transfer (a read that ran out
    // of time stays TimedOut).
    FtpReplyResult FinishTransfer();
    // Ends the transfer at once (user abort) and drops the connection.
    void AbortTransfer();

    // Whole-file helpers on top of the chunked transfer. A download longer
    // than `maxBytes` (TooLong) or than kWholeTransferSeconds fails.
    FtpReplyResult DownloadToString(const wxString& name, std::string& content,
                                    std::size_t maxBytes = kChipIniMaxBytes);
    FtpReplyResult UploadFromString(const wxString& name, const std::string& content);

    // QUIT. The object cannot be used afterwards.
    FtpReplyResult Close();
    // Logged in, no transfer open and nothing failed on the connection.
    bool IsUsable() const;
    // The last RETR, STOR or listing command reached the server and was not
    // refused (a 1xx, or no answer at all): for STOR the server may have
    // created or emptied the file. False when it was never sent (no data
    // connection) or the server refused it.
    bool TransferCommandTaken() const;
    // SYST: the server's system ("Windows_NT", "UNIX Type: L8"). Not ok when
    // the server does not answer it (the connection stays usable then).
    FtpReplyResult GetSystem(wxString* system);

private:
    FtpReplyResult ReadListing(const char* verb, const wxString& argument, wxArrayString& lines);
    FtpReplyResult ReadListingBytes(const char* verb, const wxString& argument, std::string& text);

    class Impl;
    std::unique_ptr<Impl> impl_;
};
