// FtpClient: a wxFTP whose data connections, replies and command text are
// handled here.
//
// wxFTP 3.2.2 hangs on listings (it peeks the data socket, which never reports
// the end), loses active-mode connections that arrive before its 150 is read,
// resolves the address of a PASV reply, unescapes '%' in file names, converts
// commands with the C library's locale and stays in error after a failed
// transfer. So the control connection of wxFTP is kept (socket, time-out,
// credentials, GetLastResult()), and everything that goes over it is done
// here: commands are ISO-8859-1 bytes, replies are read line by line from our
// own buffer, and data connections are blocking sockets with a deadline.
#include "ftp/ftp_client.h"

#include <wx/protocol/ftp.h>
#include <wx/sckaddr.h>
#include <wx/socket.h>
#include <wx/strconv.h>

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// The library's FTP time-out: by default the longest any single wait may take.
constexpr long kDefaultTimeoutSeconds = 60;
// A QUIT on the way out should not hold the user up for a whole time-out.
constexpr long kQuitTimeoutSeconds = 5;
// A reply line longer than this is not from an FTP server.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr std::size_t kReceiveChunk = 16 * 1024;
// Uploads come in small chunks (1 KiB from the GUI's progress loops); sending
// each one on its own would cost a system call per KiB.
constexpr std::size_t kSendBuffer = 64 * 1024;

// Data sockets block in select() with the deadline instead of dispatching GUI
// events: the event path loses the server's connect in active mode, and a
// transfer gains nothing from yielding between chunks.
constexpr wxSocketFlags kDataSocketFlags = wxSOCKET_BLOCK | wxSOCKET_WAITALL_WRITE;

// Text on the wire is 8-bit. A CR, LF or NUL would end the command early and
// let the rest run as a command of its own; a character outside ISO-8859-1
// has no byte. Both are refused before anything is sent.
bool ToWire(const wxString& text, std::string* bytes) {
    bytes->clear();
    bytes->reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 value = c.GetValue();
        if (value == 0 || value == '\r' || value == '\n' || value > 0xFF) return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

wxString FromWire(const char* data, std::size_t length) {
    return wxString(data, wxConvISO8859_1, length);
}

// The six numbers of a 227 reply, "h1,h2,h3,h4,p1,p2"; only the port is used.
bool ParsePassivePort(const std::string& reply, std::uint16_t* port) {
    for (std::size_t start = 4; start < reply.size(); ++start) {
        if (!std::isdigit(static_cast<unsigned char>(reply[start]))) continue;
        int n[6];
        if (std::sscanf(reply.c_str() + start, "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3],
                        &n[4], &n[5]) != 6)
            continue;
        if (n[4] < 0 || n[4] > 255 || n[5] < 0 || n[5] > 255) return false;
        const int value = n[4] * 256 + n[5];
        if (value == 0) return false;
        *port = static_cast<std::uint16_t>(value);
        return true;
    }
    return false;
}

// The control connection. wxFTP's own command and reply functions are not
// used (see the file header); this class only reaches its protected state.
class FtpConnection : public wxFTP {
public:
    FtpConnection() {
        SetFlags(wxSOCKET_WAITALL_WRITE);
        SetDefaultTimeout(kDefaultTimeoutSeconds);
    }
    ~FtpConnection() override { Drop(); }

    void SetPassiveMode(bool passive) { m_bPassive = passive; }
    bool IsPassiveMode() const { return m_bPassive; }
    const wxString& UserName() const { return m_username; }
    const wxString& UserPassword() const { return m_password; }

    bool Open(const wxString& host, std::uint16_t port) {
        wxIPV4address address;
        if (!address.Hostname(host) || !address.Service(port)) return false;
        return wxSocketClient::Connect(address, true);
    }

    // Closes the socket without QUIT. wxFTP's destructor then finds nothing
    // to close (its QUIT would read the reply through the library).
    void Drop() {
        if (IsOk()) wxSocketBase::Close();
        buffer_.clear();
    }

    bool SendLine(const std::string& line) {
        const std::string wire = line + "\r\n";
        Write(wire.data(), static_cast<wxUint32>(wire.size()));
        return !Error() && LastCount() == wire.size();
    }

    // Reads one complete reply (multi-line replies included). Returns its
    // code, or 0 when the connection failed or the peer is no FTP server.
    int ReadReply() {
        std::string all;
        std::string code;
        for (bool first = true;; first = false) {
            std::string line;
            if (!ReadLine(&line)) return 0;
            if (!all.empty()) all += '\n';
            all += line;
            if (first) {
                if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
                    !std::isdigit(static_cast<unsigned char>(line[1])) ||
                    !std::isdigit(static_cast<unsigned char>(line[2])))
                    return 0;
                code = line.substr(0, 3);
                if (line.size() == 3 || line[3] == ' ') break;
                if (line[3] != '-') return 0;
            } else if (line.size() >= 4 && line.compare(0, 3, code) == 0 && line[3] == ' ') {
                break;
            }
        }
        m_lastResult = FromWire(all.data(), all.size());
        return std::stoi(code);
    }

private:
    bool ReadLine(std::string* line) {
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line->assign(buffer_, 0, end);
                buffer_.erase(0, end + 1);
                if (!line->empty() && line->back() == '\r') line->pop_back();
                return true;
            }
            if (buffer_.size() > kMaxReplyBytes) return false;
            char chunk[4096];
            Read(chunk, sizeof chunk);
            const wxUint32 got = LastCount();
            // Nothing read: the time-out passed or the server closed.
            if (got == 0) return false;
            buffer_.append(chunk, got);
        }
    }

    // Replies can arrive together (150 and 226 of a short transfer).
    std::string buffer_;
};

}  // namespace

class FtpClient::Impl {
public:
    enum class State { Fresh, Ready, Download, Upload, Closed };

    ~Impl() {
        if (state == State::Ready) {
            ftp.SetTimeout(kQuitTimeoutSeconds);
            Command("QUIT");
        }
        Drop();
    }

    // Ends everything at once: no further command goes over this connection.
    void Drop() {
        delete data;
        data = nullptr;
        delete listener;
        listener = nullptr;
        ftp.Drop();
        state = State::Closed;
    }

    // Sends one command line and reads its reply; 0 when the connection broke
    // (it is dropped then).
    int Command(const std::string& line) {
        lastCode = 0;
        if (!ftp.SendLine(line)) {
            Drop();
            return 0;
        }
        lastCode = ftp.ReadReply();
        if (lastCode == 0) Drop();
        return lastCode;
    }

    // Builds "VERB argument"; false (code 0, nothing sent) when the argument
    // cannot go on the wire.
    bool Line(const char* verb, const wxString& argument, std::string* line) {
        lastCode = 0;
        std::string bytes;
        if (!ToWire(argument, &bytes)) return false;
        *line = verb;
        if (!bytes.empty()) *line += ' ' + bytes;
        return true;
    }

    bool Simple(const char* verb, const wxString& argument) {
        std::string line;
        if (state != State::Ready || !Line(verb, argument, &line)) {
            lastCode = 0;
            return false;
        }
        return Command(line) / 100 == 2;
    }

    // Prepares the data connection: a connected socket (passive) or a
    // listening one (active). The connection stays usable when it fails.
    bool PrepareData() {
        if (!binary) {
            if (Command("TYPE I") / 100 != 2) return false;
            binary = true;
        }
        if (ftp.IsPassiveMode()) {
            if (Command("PASV") != 227) return false;
            std::uint16_t port = 0;
            const wxScopedCharBuffer reply = ftp.GetLastResult().mb_str(wxConvISO8859_1);
            if (!ParsePassivePort(std::string(reply.data(), reply.length()), &port)) return false;
            // The address in the reply is not used: the data connection goes to
            // the host we are talking to, never to a third one it names.
            wxIPV4address address;
            if (!ftp.GetPeer(address) || !address.Service(port)) return false;
            auto* client = new wxSocketClient(kDataSocketFlags);
            client->Notify(false);
            client->SetTimeout(timeoutSeconds);
            if (!client->Connect(address, true)) {
                delete client;
                return false;
            }
            data = client;
            return true;
        }
        wxIPV4address local;
        if (!ftp.GetLocal(local) || !local.Service(0)) return false;
        auto* server = new wxSocketServer(local, kDataSocketFlags);
        wxIPV4address bound;
        if (!server->IsOk() || !server->GetLocal(bound)) {
            delete server;
            return false;
        }
        server->Notify(false);
        server->SetTimeout(timeoutSeconds);
        wxString argument = bound.IPAddress();
        argument.Replace(".", ",");
        argument << ',' << (bound.Service() >> 8) << ',' << (bound.Service() & 0xFF);
        listener = server;
        if (Command("PORT " + std::string(argument.mb_str(wxConvISO8859_1))) / 100 != 2) {
            if (listener) {
                delete listener;
                listener = nullptr;
            }
            return false;
        }
        return true;
    }

    void ReleaseData() {
        delete data;
        data = nullptr;
        delete listener;
        listener = nullptr;
    }

    bool Start(const char* verb, const wxString& argument, State transfer) {
        std::string line;
        if (state != State::Ready || !Line(verb, argument, &line)) {
            lastCode = 0;
            return false;
        }
        if (!PrepareData()) {
            if (state == State::Ready) ReleaseData();
            return false;
        }
        if (Command(line) / 100 != 1) {
            if (state == State::Ready) ReleaseData();
            return false;
        }
        if (listener) {
            // The server may have connected before or after its 150: either way
            // the connection waits in the listening socket's queue.
            if (!listener->WaitForAccept(timeoutSeconds)) {
                Drop();
                return false;
            }
            data = listener->Accept(false);
            delete listener;
            listener = nullptr;
            if (!data) {
                Drop();
                return false;
            }
            data->SetFlags(kDataSocketFlags);
            data->Notify(false);
            data->SetTimeout(timeoutSeconds);
        }
        state = transfer;
        dataEnded = false;
        transferFailed = false;
        outgoing.clear();
        return true;
    }

    bool Send(const void* bytes, std::size_t size) {
        data->Write(bytes, static_cast<wxUint32>(size));
        return !data->Error() && data->LastCount() == size;
    }

    bool Flush() {
        if (outgoing.empty()) return true;
        const bool sent = Send(outgoing.data(), outgoing.size());
        outgoing.clear();
        return sent;
    }

    bool Finish() {
        if (state == State::Upload && !transferFailed && !Flush()) transferFailed = true;
        const bool complete = state == State::Upload ? !transferFailed
                                                     : state == State::Download && dataEnded;
        if (!complete) {
            Drop();
            return false;
        }
        // Closing our end tells the server that an upload is complete.
        delete data;
        data = nullptr;
        state = State::Ready;
        const int code = ftp.ReadReply();
        lastCode = code;
        if (code / 100 == 2) return true;
        // The server reports a broken transfer (or said nothing): this
        // connection is not trusted with another command.
        Drop();
        return false;
    }

    FtpConnection ftp;
    State state = State::Fresh;
    int lastCode = 0;
    long timeoutSeconds = kDefaultTimeoutSeconds;
    bool binary = false;
    wxSocketBase* data = nullptr;
    wxSocketServer* listener = nullptr;
    bool dataEnded = false;
    bool transferFailed = false;
    std::string outgoing;
};

FtpClient::FtpClient() : impl_(new Impl) {}
FtpClient::~FtpClient() = default;

void FtpClient::SetUser(const wxString& user) {
    if (!user.empty()) impl_->ftp.SetUser(user);
}

void FtpClient::SetPassword(const wxString& password) {
    if (!password.empty()) impl_->ftp.SetPassword(password);
}

void FtpClient::SetPassive(bool passive) { impl_->ftp.SetPassiveMode(passive); }

void FtpClient::SetTimeout(long seconds) {
    if (seconds <= 0) return;
    impl_->timeoutSeconds = seconds;
    impl_->ftp.SetDefaultTimeout(seconds);
}

bool FtpClient::Connect(const wxString& host, std::uint16_t port) {
    Impl& d = *impl_;
    d.lastCode = 0;
    if (d.state != Impl::State::Fresh) return false;
    std::string user, password;
    if (!ToWire(d.ftp.UserName(), &user) || !ToWire(d.ftp.UserPassword(), &password)) {
        d.state = Impl::State::Closed;
        return false;
    }
    if (!d.ftp.Open(host, port)) {
        d.Drop();
        return false;
    }
    d.state = Impl::State::Ready;
    // 120 "ready in n minutes" comes before the greeting proper.
    int code = d.ftp.ReadReply();
    while (code / 100 == 1) code = d.ftp.ReadReply();
    d.lastCode = code;
    if (code / 100 != 2) {
        d.Drop();
        return false;
    }
    code = d.Command("USER " + user);
    if (code / 100 == 3) code = d.Command("PASS " + password);
    if (code / 100 != 2) {
        d.Drop();
        d.lastCode = code;
        return false;
    }
    return true;
}

bool FtpClient::ChDir(const wxString& directory) { return impl_->Simple("CWD", directory); }
bool FtpClient::MkDir(const wxString& directory) { return impl_->Simple("MKD", directory); }
bool FtpClient::RmDir(const wxString& directory) { return impl_->Simple("RMD", directory); }
bool FtpClient::RmFile(const wxString& name) { return impl_->Simple("DELE", name); }

bool FtpClient::GetList(wxArrayString& lines, const wxString& wildcard, bool details) {
    lines.clear();
    if (!impl_->Start(details ? "LIST" : "NLST", wildcard, Impl::State::Download)) return false;
    // The listing is read until the server closes the data connection; the
    // final reply then says whether it was complete.
    std::string text;
    std::vector<char> chunk(kReceiveChunk);
    long got;
    while ((got = Read(chunk.data(), chunk.size())) > 0) text.append(chunk.data(), got);
    if (got < 0 || !impl_->Finish()) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.Add(FromWire(text.data() + start, stop - start));
        start = end + 1;
    }
    return true;
}

bool FtpClient::FileExists(const wxString& name) {
    if (name.empty()) {
        impl_->lastCode = 0;
        return false;
    }
    wxArrayString lines;
    return GetList(lines, name, false) && !lines.empty();
}

bool FtpClient::BeginDownload(const wxString& name) {
    return impl_->Start("RETR", name, Impl::State::Download);
}

long FtpClient::Read(void* buffer, std::size_t size) {
    Impl& d = *impl_;
    if (d.state != Impl::State::Download || d.transferFailed) return -1;
    if (d.dataEnded || size == 0) return 0;
    d.data->Read(buffer, static_cast<wxUint32>(size));
    const wxUint32 got = d.data->LastCount();
    if (got > 0) return static_cast<long>(got);
    // Zero bytes: the server closed the data connection (the end) or the
    // time-out passed / the connection was reset (a failure).
    if (d.data->IsClosed()) {
        d.dataEnded = true;
        return 0;
    }
    d.transferFailed = true;
    return -1;
}

bool FtpClient::BeginUpload(const wxString& name) {
    return impl_->Start("STOR", name, Impl::State::Upload);
}

bool FtpClient::Write(const void* data, std::size_t size) {
    Impl& d = *impl_;
    if (d.state != Impl::State::Upload || d.transferFailed) return false;
    if (size == 0) return true;
    bool sent = true;
    if (d.outgoing.empty() && size >= kSendBuffer) {
        sent = d.Send(data, size);
    } else {
        d.outgoing.append(static_cast<const char*>(data), size);
        if (d.outgoing.size() >= kSendBuffer) sent = d.Flush();
    }
    if (!sent) d.transferFailed = true;
    return sent;
}

bool FtpClient::FinishTransfer() {
    Impl& d = *impl_;
    if (d.state != Impl::State::Download && d.state != Impl::State::Upload) return false;
    return d.Finish();
}

void FtpClient::AbortTransfer() {
    Impl& d = *impl_;
    if (d.state == Impl::State::Download || d.state == Impl::State::Upload) d.Drop();
}

bool FtpClient::DownloadToString(const wxString& name, std::string& content) {
    content.clear();
    if (!BeginDownload(name)) return false;
    std::vector<char> chunk(kReceiveChunk);
    long got;
    while ((got = Read(chunk.data(), chunk.size())) > 0) content.append(chunk.data(), got);
    if (got < 0) {
        AbortTransfer();
        return false;
    }
    return FinishTransfer();
}

bool FtpClient::UploadFromString(const wxString& name, const std::string& content) {
    if (!BeginUpload(name)) return false;
    if (!Write(content.data(), content.size())) {
        AbortTransfer();
        return false;
    }
    return FinishTransfer();
}

bool FtpClient::Close() {
    Impl& d = *impl_;
    if (d.state != Impl::State::Ready) {
        d.Drop();
        return false;
    }
    const int code = d.Command("QUIT");
    d.Drop();
    return code / 100 == 2;
}

bool FtpClient::IsUsable() const { return impl_->state == Impl::State::Ready; }

int FtpClient::LastReplyCode() const { return impl_->lastCode; }
