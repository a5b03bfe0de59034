// The program's one FTP client. Every FTP exchange goes through it.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Empty values keep the library defaults.
    void SetUser(const wxString& user);
    void SetPassword(const wxString& password);
    bool Connect(const wxString& host, std::uint16_t port = 21);
    // Passive is the default; active mode opens a data port for the server.
    void SetPassive(bool passive);

    bool ChDir(const wxString& directory);
    bool MkDir(const wxString& directory);
    bool RmDir(const wxString& directory);
    bool RmFile(const wxString& name);
    // LIST (details) or NLST; one string per line.
    bool GetList(wxArrayString& lines, const wxString& wildcard = wxEmptyString,
                 bool details = false);
    bool FileExists(const wxString& name);

    // One transfer at a time: Begin, Read/Write in chunks, then Finish (true
    // only when the server confirmed the whole transfer) or Abort.
    bool BeginDownload(const wxString& name);
    // Bytes read, 0 at the end of the data, -1 on error.
    long Read(void* buffer, std::size_t size);
    bool BeginUpload(const wxString& name);
    bool Write(const void* data, std::size_t size);
    bool FinishTransfer();
    void AbortTransfer();

    // Whole-file helpers on top of the chunked transfer.
    bool DownloadToString(const wxString& name, std::string& content);
    bool UploadFromString(const wxString& name, const std::string& content);

    // QUIT. The object cannot be used afterwards.
    bool Close();
    // Code of the last reply (e.g. 550), 0 when none was read.
    int LastReplyCode() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
