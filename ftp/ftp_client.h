// The program's one FTP client. Every FTP exchange goes through it.
//
// Built on wxFTP, with the data connections, the replies and the text
// conversion done here so that listings end, active mode works whichever
// comes first (the server's connect or its 150), '%' and 8-bit names go out
// as given, and a connection that failed a transfer is never used again.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class FtpClient {
public:
    FtpClient();
    // Sends QUIT when the connection is still usable, then closes it.
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Empty values keep the library defaults (user "anonymous").
    void SetUser(const wxString& user);
    void SetPassword(const wxString& password);
    // Connects and logs in (USER/PASS). Bounded by the library time-out.
    bool Connect(const wxString& host, std::uint16_t port = 21);
    // Passive is the default; active mode opens a data port for the server.
    void SetPassive(bool passive);
    // Longest single wait (connect, reply, data, the server's data connection
    // in active mode). Default 60 s, the library's FTP time-out.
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
    bool GetList(wxArrayString& lines, const wxString& wildcard = wxEmptyString,
                 bool details = false);
    // NLST of the name gives at least one line.
    bool FileExists(const wxString& name);

    // One transfer at a time: Begin, Read/Write in chunks, then Finish (true
    // only when the server confirmed the whole transfer) or Abort. A transfer
    // that fails or is aborted closes the connection: make a new client.
    bool BeginDownload(const wxString& name);
    // Bytes read, 0 at the end of the data, -1 on error.
    long Read(void* buffer, std::size_t size);
    bool BeginUpload(const wxString& name);
    // False once sending failed. Small chunks are gathered (up to 64 KiB) and
    // sent together; only FinishTransfer() confirms the upload.
    bool Write(const void* data, std::size_t size);
    // Downloads: only after Read() returned 0; earlier it aborts.
    bool FinishTransfer();
    // Ends the transfer at once (user abort) and drops the connection.
    void AbortTransfer();

    // Whole-file helpers on top of the chunked transfer.
    bool DownloadToString(const wxString& name, std::string& content);
    bool UploadFromString(const wxString& name, const std::string& content);

    // QUIT. The object cannot be used afterwards.
    bool Close();
    // Logged in, no transfer open and nothing failed on the connection.
    bool IsUsable() const;
    // Code of the last reply (e.g. 550), 0 when none was read or the command
    // was refused before sending.
    int LastReplyCode() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
