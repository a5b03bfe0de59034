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
#include <memory>
#include <string>

// Why the last operation failed, beyond the reply code.
enum class FtpFailure {
    None,
    Refused,        // the server answered with an error (LastReplyCode())
    NoConnectBack,  // active mode: the server never opened the data connection
                    // (a firewall on this computer is the usual reason)
    TooLong,        // a reply, listing or file beyond its limit
    TimedOut,       // a connect, a reply or a transfer took longer than its deadline
    Broken,         // the connection failed or the peer is no FTP server
    Cancelled,      // the work was cancelled or the window is closing
};

const char* ToString(FtpFailure failure);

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
    bool Connect(const wxString& host, std::uint16_t port = 21);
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

    // False when the server refused (LastReplyCode() holds its code), when the
    // name cannot be sent (CR, LF, NUL or a character outside ISO-8859-1:
    // LastReplyCode() 0, nothing sent) or when the connection is not usable.
    bool ChDir(const wxString& directory);
    bool MkDir(const wxString& directory);
    bool RmDir(const wxString& directory);
    bool RmFile(const wxString& name);
    // LIST (details) or NLST; one string per line, line ends removed, bytes
    // read as ISO-8859-1. True only when the server's final reply was 2xx.
    // At most kListingMaxBytes and kListingMaxEntries lines, within
    // kWholeTransferSeconds.
    bool GetList(wxArrayString& lines, const wxString& wildcard = wxEmptyString,
                 bool details = false);
    // The same LIST or NLST as the bytes that came (ISO-8859-1, line ends
    // kept), for a caller that parses them in one pass.
    bool GetListBytes(std::string& text, const wxString& wildcard = wxEmptyString,
                      bool details = false);
    // SIZE: the file's size in bytes, for a transfer's total. False when the
    // server does not know the command or the file (the connection stays
    // usable then).
    bool GetFileSize(const wxString& name, std::uint64_t* size);
    // FEAT: true when the server offers MLSD (it names MLST). A server that
    // does not know FEAT gives false and the connection stays usable.
    bool OffersMachineListing();
    // MLSD of the current directory: one fact line per entry, read and
    // bounded as GetList reads LIST.
    bool GetMachineList(wxArrayString& lines);
    // The directory holds a file or directory of exactly this name. A name
    // with the wildcards * ? [ is looked for in the whole directory's NLST,
    // so it never matches other files.
    bool FileExists(const wxString& name);

    // One transfer at a time: Begin, Read/Write in chunks, then Finish (true
    // only when the server confirmed the whole transfer) or Abort. A transfer
    // that fails or is aborted closes the connection: make a new client.
    bool BeginDownload(const wxString& name);
    // Bytes read, 0 at the end of the data, -1 on error (also when less than
    // kTransferProgressBytes arrived within kTransferStallSeconds).
    long Read(void* buffer, std::size_t size);
    // Like Read, but the bytes go straight into the open file `fd` at its
    // position without a copy through a buffer of ours;
    // kReadIntoFileFailed when the file did not take them (the transfer is
    // then to be aborted).
    static constexpr long kReadIntoFileFailed = -2;
    long ReadIntoFile(int fd, std::size_t size);
    bool BeginUpload(const wxString& name);
    // False once sending failed. Small chunks are gathered (up to 64 KiB) and
    // sent together; only FinishTransfer() confirms the upload.
    bool Write(const void* data, std::size_t size);
    // Downloads: only after Read() returned 0; earlier it aborts.
    bool FinishTransfer();
    // Ends the transfer at once (user abort) and drops the connection.
    void AbortTransfer();

    // Whole-file helpers on top of the chunked transfer. A download longer
    // than `maxBytes` or than kWholeTransferSeconds fails.
    bool DownloadToString(const wxString& name, std::string& content,
                          std::size_t maxBytes = kChipIniMaxBytes);
    bool UploadFromString(const wxString& name, const std::string& content);

    // QUIT. The object cannot be used afterwards.
    bool Close();
    // Logged in, no transfer open and nothing failed on the connection.
    bool IsUsable() const;
    // Code of the last reply (e.g. 550), 0 when none was read or the command
    // was refused before sending.
    int LastReplyCode() const;
    FtpFailure LastFailure() const;
    // The last RETR, STOR or listing command reached the server and was not
    // refused (a 1xx, or no answer at all): for STOR the server may have
    // created or emptied the file. False when it was never sent (no data
    // connection) or the server refused it.
    bool TransferCommandTaken() const;
    // SYST: the server's system ("Windows_NT", "UNIX Type: L8"). False when
    // the server does not answer it (the connection stays usable then).
    bool GetSystem(wxString* system);

private:
    bool ReadListing(const char* verb, const wxString& argument, wxArrayString& lines);
    bool ReadListingBytes(const char* verb, const wxString& argument, std::string& text);

    class Impl;
    std::unique_ptr<Impl> impl_;
};
