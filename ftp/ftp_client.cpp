// FtpClient: FTP over sockets of our own, replies and data read here.
//
// wxFTP 3.2.2 hangs on listings (it peeks the data socket, which never reports
// the end), loses active-mode connections that arrive before its 150 is read,
// resolves the address of a PASV reply, unescapes '%' in file names, converts
// commands with the C library's locale, stays in error after a failed
// transfer, and its constructor looks up this computer's host name (without
// bound) to make "user@host" the default password. So nothing of it is used:
// the control connection is a blocking socket of our own, commands are
// ISO-8859-1 bytes, replies are assembled by FtpReplyReader under a size and
// line limit, and every wait (reply, data, the server's connect in active
// mode) has a deadline and lets the window repaint meanwhile.
#include "ftp/ftp_client.h"

#include "core/cancel.h"
#include "core/socket_wait.h"
#include "ftp/ftp_listing.h"
#include "ftp/ftp_reply.h"
#include "platform/net.h"

#include <wx/sckaddr.h>
#include <wx/socket.h>
#include <wx/strconv.h>

#include <algorithm>
#include <vector>

namespace {

// A QUIT on the way out should not hold the user up for a whole deadline.
constexpr long kQuitTimeoutSeconds = 5;
constexpr std::size_t kReceiveChunk = 16 * 1024;
// Uploads come in small chunks (1 KiB from the GUI's progress loops); sending
// each one on its own would cost a system call per KiB.
constexpr std::size_t kSendBuffer = 64 * 1024;
// The password sent when none is set: what anonymous FTP expects, without
// this computer's user or host name.
const char kAnonymousUser[] = "anonymous";
const char kAnonymousPassword[] = "anonymous@";
// A connect on the LAN is answered in milliseconds, and the server has just
// answered the probe: this only bounds a host that went away meanwhile.
constexpr long kConnectSeconds = 10;
// 425: the server could not open the data connection.
constexpr int kCannotOpenDataConnection = 425;

// Every socket blocks in select() inside our sliced waits: the library's own
// non-blocking waits would run the whole event loop, with user input, in the
// middle of an exchange.
constexpr wxSocketFlags kSocketFlags = wxSOCKET_BLOCK;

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

bool HasWildcard(const wxString& name) {
    for (wxUniChar c : name) {
        if (c == '*' || c == '?' || c == '[') return true;
    }
    return false;
}

// Writes all of `data` within the deadline. The socket is blocking without
// wait-all, so each write takes what fits once the socket is writable.
bool WriteAll(wxSocketBase& socket, const char* data, std::size_t size, SteadyDeadline deadline,
              bool* timedOut) {
    while (size > 0) {
        if (WaitWritable(socket, deadline) != SocketWaitResult::Ready) {
            *timedOut = true;
            return false;
        }
        socket.Write(data, static_cast<wxUint32>(std::min<std::size_t>(size, 1u << 30)));
        const wxUint32 sent = socket.LastCount();
        if (socket.Error() && socket.LastError() != wxSOCKET_WOULDBLOCK) return false;
        if (sent == 0 && socket.IsClosed()) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

}  // namespace

class FtpClient::Impl {
public:
    enum class State { Fresh, Ready, Download, Upload, Closed };

    Impl() : control(kSocketFlags) { control.Notify(false); }

    ~Impl() {
        if (state == State::Ready) {
            replyLimitSeconds = std::min<long>(replyLimitSeconds, kQuitTimeoutSeconds);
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
        if (control.IsOk()) control.Close();
        reader.Clear();
        state = State::Closed;
    }

    void Fail(FtpFailure why) {
        if (failure == FtpFailure::None || failure == FtpFailure::Refused) failure = why;
        // The connection test asks whether the server stopped answering.
        if (why == FtpFailure::TimedOut) NoteTimeout();
    }

    // A deadline of core/protocol.h, shortened by SetTimeout().
    int Limited(int seconds) const {
        return static_cast<int>(std::min<long>(replyLimitSeconds, seconds));
    }
    long ReplySeconds() const { return Limited(Deadlines().ftpReplySeconds); }

    bool Open(const wxString& host, std::uint16_t port) {
        // Only a dotted quad: a name would be looked up, and that lookup has
        // no bound.
        std::uint32_t numeric = 0;
        if (!platform::ParseIPv4(host.utf8_str(), &numeric)) return false;
        wxIPV4address address;
        if (!address.Hostname(host) || !address.Service(port)) return false;
        control.SetTimeout(kConnectSeconds);
        if (!control.Connect(address, true)) return false;
        if (!control.IsConnected()) return false;
        wxIPV4address peerAddress;
        if (control.GetPeer(peerAddress)) peer = peerAddress.IPAddress();
        return true;
    }

    bool SendLine(const std::string& line) {
        const std::string wire = line + "\r\n";
        bool timedOut = false;
        if (WriteAll(control, wire.data(), wire.size(), DeadlineIn(static_cast<int>(ReplySeconds())),
                     &timedOut))
            return true;
        if (timedOut) Fail(FtpFailure::TimedOut);
        return false;
    }

    // Reads one complete reply within the deadline. Returns its code, or 0
    // when the connection failed, the reply broke a limit or the peer is no
    // FTP server.
    int ReadReply(SteadyDeadline deadline) {
        for (;;) {
            switch (reader.Next()) {
            case FtpReplyReader::Status::Complete:
                lastReply = reader.Text();
                return reader.Code();
            case FtpReplyReader::Status::TooLong:
                Fail(FtpFailure::TooLong);
                return 0;
            case FtpReplyReader::Status::Malformed:
                return 0;
            case FtpReplyReader::Status::NeedMore:
                break;
            }
            if (WaitReadable(control, deadline) != SocketWaitResult::Ready) {
                Fail(FtpFailure::TimedOut);
                return 0;
            }
            char chunk[4096];
            control.Read(chunk, sizeof chunk);
            const wxUint32 got = control.LastCount();
            // Readable but nothing read: the server closed or reset.
            if (got == 0) return 0;
            reader.Append(chunk, got);
        }
    }

    // The reply that counts: preliminary 1xx replies before it are skipped,
    // a few at most. With `preliminaryEnds` (a transfer command) the first
    // 1xx is the answer.
    int ReadFinalReply(SteadyDeadline deadline, bool preliminaryEnds) {
        for (int preliminary = 0;; ++preliminary) {
            const int code = ReadReply(deadline);
            if (code / 100 != 1 || preliminaryEnds) return code;
            if (preliminary == kFtpMaxPreliminaryReplies) {
                Fail(FtpFailure::TooLong);
                return 0;
            }
        }
    }

    // Sends one command line and reads its reply; 0 when the connection broke
    // (it is dropped then).
    int Command(const std::string& line, bool preliminaryEnds = false) {
        lastCode = 0;
        if (!SendLine(line)) {
            Fail(FtpFailure::Broken);
            Drop();
            return 0;
        }
        lastCode =
            ReadFinalReply(DeadlineIn(static_cast<int>(ReplySeconds())), preliminaryEnds);
        if (lastCode == 0) {
            Fail(FtpFailure::Broken);
            Drop();
        } else if (lastCode / 100 >= 4) {
            Fail(FtpFailure::Refused);
        }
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
        failure = FtpFailure::None;
        std::string line;
        if (state != State::Ready || !Line(verb, argument, &line)) {
            lastCode = 0;
            Fail(FtpFailure::Refused);
            return false;
        }
        return Command(line) / 100 == 2;
    }

    wxSocketBase* ConfigureData(wxSocketBase* socket) {
        socket->SetFlags(kSocketFlags);
        socket->Notify(false);
        socket->SetTimeout(Deadlines().transferStallSeconds);
        return socket;
    }

    // Prepares the data connection: a connected socket (passive) or a
    // listening one (active). The connection stays usable when it fails.
    bool PrepareData() {
        if (!binary) {
            if (Command("TYPE I") / 100 != 2) return false;
            binary = true;
        }
        if (passive) {
            if (Command("PASV") != 227) return false;
            std::uint16_t port = 0;
            if (!ParsePassivePort(lastReply, &port)) {
                Fail(FtpFailure::Broken);
                return false;
            }
            // The address in the reply is not used: the data connection goes to
            // the host we are talking to, never to a third one it names.
            wxIPV4address address;
            if (!control.GetPeer(address) || !address.Service(port)) return false;
            auto* client = new wxSocketClient(kSocketFlags);
            ConfigureData(client);
            client->SetTimeout(kConnectSeconds);
            client->Connect(address, true);
            if (!client->IsConnected()) {
                delete client;
                Fail(FtpFailure::Broken);
                return false;
            }
            data = client;
            return true;
        }
        wxIPV4address local;
        if (!control.GetLocal(local) || !local.Service(0)) return false;
        auto* server = new wxSocketServer(local, kSocketFlags);
        wxIPV4address bound;
        if (!server->IsOk() || !server->GetLocal(bound)) {
            delete server;
            return false;
        }
        server->Notify(false);
        wxString argument = bound.IPAddress();
        argument.Replace(".", ",");
        argument << ',' << (bound.Service() >> 8) << ',' << (bound.Service() & 0xFF);
        listener = server;
        const int code = Command("PORT " + std::string(argument.mb_str(wxConvISO8859_1)));
        if (code / 100 != 2) {
            if (code == kCannotOpenDataConnection) failure = FtpFailure::NoConnectBack;
            delete listener;
            listener = nullptr;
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

    // Active mode: the server's connection to our listening socket. Anyone on
    // the LAN may connect to the port we announced; only the host of the
    // control connection is taken, the others are closed and we wait on.
    bool AcceptFromServer() {
        const SteadyDeadline deadline = DeadlineIn(Limited(Deadlines().connectBackSeconds));
        for (;;) {
            if (WaitReadable(*listener, deadline) != SocketWaitResult::Ready) {
                failure = FtpFailure::NoConnectBack;
                return false;
            }
            wxSocketBase* socket = listener->Accept(false);
            if (socket == nullptr) continue;
            wxIPV4address from;
            if (socket->GetPeer(from) && !peer.empty() && from.IPAddress() == peer) {
                data = ConfigureData(socket);
                delete listener;
                listener = nullptr;
                return true;
            }
            socket->Destroy();
        }
    }

    bool Start(const char* verb, const wxString& argument, State transfer) {
        failure = FtpFailure::None;
        std::string line;
        if (state != State::Ready || !Line(verb, argument, &line)) {
            lastCode = 0;
            Fail(FtpFailure::Refused);
            return false;
        }
        if (!PrepareData()) {
            if (state == State::Ready) ReleaseData();
            return false;
        }
        const int code = Command(line, true);
        if (code / 100 != 1) {
            if (code == kCannotOpenDataConnection && listener) failure = FtpFailure::NoConnectBack;
            if (state == State::Ready) ReleaseData();
            return false;
        }
        // The server may have connected before or after its 150: either way
        // the connection waits in the listening socket's queue.
        if (listener && !AcceptFromServer()) {
            Drop();
            return false;
        }
        state = transfer;
        dataEnded = false;
        transferFailed = false;
        outgoing.clear();
        StartProgressWindow();
        return true;
    }

    // A transfer must move kTransferProgressBytes within every stall window.
    void StartProgressWindow() {
        progressDeadline = DeadlineIn(Limited(Deadlines().transferStallSeconds));
        progressBytes = 0;
    }

    void Progressed(std::size_t bytes) {
        progressBytes += bytes;
        if (progressBytes >= kTransferProgressBytes) StartProgressWindow();
    }

    SteadyDeadline DataDeadline() const {
        return hasWholeDeadline ? std::min(progressDeadline, wholeDeadline) : progressDeadline;
    }

    bool Send(const void* bytes, std::size_t size) {
        const char* at = static_cast<const char*>(bytes);
        while (size > 0) {
            // In pieces, so that a peer that reads slowly is measured against
            // the stall window piece by piece.
            const std::size_t piece = std::min<std::size_t>(size, kSendBuffer);
            bool timedOut = false;
            if (!WriteAll(*data, at, piece, DataDeadline(), &timedOut)) {
                Fail(timedOut ? FtpFailure::TimedOut : FtpFailure::Broken);
                return false;
            }
            Progressed(piece);
            at += piece;
            size -= piece;
        }
        return true;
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
            Fail(FtpFailure::Broken);
            Drop();
            return false;
        }
        // Closing our end tells the server that an upload is complete.
        delete data;
        data = nullptr;
        state = State::Ready;
        const int code = ReadFinalReply(DeadlineIn(static_cast<int>(ReplySeconds())), false);
        lastCode = code;
        if (code / 100 == 2) return true;
        // The server reports a broken transfer (or said nothing): this
        // connection is not trusted with another command.
        Fail(code == 0 ? FtpFailure::Broken : FtpFailure::Refused);
        Drop();
        return false;
    }

    wxSocketClient control;
    FtpReplyReader reader;
    std::string lastReply;
    wxString peer;
    wxString user = kAnonymousUser;
    wxString password = kAnonymousPassword;
    bool passive = true;
    State state = State::Fresh;
    int lastCode = 0;
    FtpFailure failure = FtpFailure::None;
    long replyLimitSeconds = kFtpReplySeconds;
    bool binary = false;
    wxSocketBase* data = nullptr;
    wxSocketServer* listener = nullptr;
    bool dataEnded = false;
    bool transferFailed = false;
    std::string outgoing;
    SteadyDeadline progressDeadline;
    std::size_t progressBytes = 0;
    bool hasWholeDeadline = false;
    SteadyDeadline wholeDeadline;
};

FtpClient::FtpClient() : impl_(new Impl) {}
FtpClient::~FtpClient() = default;

void FtpClient::SetUser(const wxString& user) {
    if (!user.empty()) impl_->user = user;
}

void FtpClient::SetPassword(const wxString& password) {
    if (!password.empty()) impl_->password = password;
}

void FtpClient::SetPassive(bool passive) { impl_->passive = passive; }

void FtpClient::SetTimeout(long seconds) {
    if (seconds <= 0) return;
    impl_->replyLimitSeconds = seconds;
}

bool FtpClient::Connect(const wxString& host, std::uint16_t port) {
    Impl& d = *impl_;
    d.lastCode = 0;
    d.failure = FtpFailure::None;
    if (d.state != Impl::State::Fresh) return false;
    std::string user, password;
    if (!ToWire(d.user, &user) || !ToWire(d.password, &password)) {
        d.state = Impl::State::Closed;
        d.Fail(FtpFailure::Refused);
        return false;
    }
    if (!d.Open(host, port)) {
        d.Fail(FtpFailure::Broken);
        d.Drop();
        return false;
    }
    d.state = Impl::State::Ready;
    // 120 "ready in n minutes" may come before the greeting proper.
    int code = d.ReadFinalReply(DeadlineIn(static_cast<int>(d.ReplySeconds())), false);
    d.lastCode = code;
    if (code / 100 != 2) {
        d.Fail(code == 0 ? FtpFailure::Broken : FtpFailure::Refused);
        d.Drop();
        return false;
    }
    code = d.Command("USER " + user);
    if (code / 100 == 3) code = d.Command("PASS " + password);
    if (code / 100 != 2) {
        d.Fail(FtpFailure::Refused);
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
    return ReadListing(details ? "LIST" : "NLST", wildcard, lines);
}

bool FtpClient::OffersMachineListing() {
    return impl_->Simple("FEAT", wxString()) && FeaturesOfferMachineListing(impl_->lastReply);
}

bool FtpClient::GetMachineList(wxArrayString& lines) {
    return ReadListing("MLSD", wxString(), lines);
}

bool FtpClient::ReadListing(const char* verb, const wxString& argument, wxArrayString& lines) {
    Impl& d = *impl_;
    lines.clear();
    if (!d.Start(verb, argument, Impl::State::Download)) return false;
    // The listing is read until the server closes the data connection; the
    // final reply then says whether it was complete.
    d.hasWholeDeadline = true;
    d.wholeDeadline = DeadlineIn(d.Limited(Deadlines().wholeTransferSeconds));
    // Room for the largest listing allowed, taken at once: the pages are
    // only used as far as the listing goes, and a listing that grows to the
    // limit leaves no trail of ever larger blocks behind.
    std::string text;
    text.reserve(kListingMaxBytes);
    std::vector<char> chunk(kReceiveChunk);
    std::size_t entries = 0;
    long got;
    bool tooLong = false;
    while ((got = Read(chunk.data(), chunk.size())) > 0) {
        entries += static_cast<std::size_t>(std::count(chunk.data(), chunk.data() + got, '\n'));
        if (text.size() + got > kListingMaxBytes || entries > kListingMaxEntries) {
            tooLong = true;
            break;
        }
        text.append(chunk.data(), got);
    }
    d.hasWholeDeadline = false;
    if (tooLong) {
        AbortTransfer();
        d.failure = FtpFailure::TooLong;
        return false;
    }
    if (got < 0) {
        AbortTransfer();
        return false;
    }
    if (!d.Finish()) return false;
    SplitListing(text, lines);
    return true;
}

bool FtpClient::FileExists(const wxString& name) {
    if (name.empty()) {
        impl_->lastCode = 0;
        return false;
    }
    // Servers expand wildcards in an NLST argument: "A*.TXT" would find
    // "ABC.TXT". Such a name is looked for in the whole directory.
    wxArrayString lines;
    if (!GetList(lines, HasWildcard(name) ? wxString() : name, false)) return false;
    for (const wxString& line : lines) {
        // Some servers answer with the path as given, some with the name only.
        const int slash = line.Find('/', true);
        const wxString listed = slash == wxNOT_FOUND ? line : line.Mid(slash + 1);
        if (listed == name) return true;
    }
    return false;
}

bool FtpClient::BeginDownload(const wxString& name) {
    return impl_->Start("RETR", name, Impl::State::Download);
}

long FtpClient::Read(void* buffer, std::size_t size) {
    Impl& d = *impl_;
    if (d.state != Impl::State::Download || d.transferFailed) return -1;
    if (d.dataEnded || size == 0) return 0;
    if (WaitReadable(*d.data, d.DataDeadline()) != SocketWaitResult::Ready) {
        d.Fail(FtpFailure::TimedOut);
        d.transferFailed = true;
        return -1;
    }
    d.data->Read(buffer, static_cast<wxUint32>(std::min<std::size_t>(size, 1u << 30)));
    const wxUint32 got = d.data->LastCount();
    if (got > 0) {
        d.Progressed(got);
        return static_cast<long>(got);
    }
    // Readable and zero bytes: the server closed the data connection (the
    // end) or reset it (a failure).
    if (d.data->IsClosed() || !d.data->Error()) {
        d.dataEnded = true;
        return 0;
    }
    d.Fail(FtpFailure::Broken);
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

bool FtpClient::DownloadToString(const wxString& name, std::string& content,
                                 std::size_t maxBytes) {
    Impl& d = *impl_;
    content.clear();
    if (!BeginDownload(name)) return false;
    d.hasWholeDeadline = true;
    d.wholeDeadline = DeadlineIn(d.Limited(Deadlines().wholeTransferSeconds));
    std::vector<char> chunk(kReceiveChunk);
    long got;
    bool tooLong = false;
    while ((got = Read(chunk.data(), chunk.size())) > 0) {
        if (content.size() + got > maxBytes) {
            tooLong = true;
            break;
        }
        content.append(chunk.data(), got);
    }
    d.hasWholeDeadline = false;
    if (tooLong || got < 0) {
        AbortTransfer();
        if (tooLong) d.failure = FtpFailure::TooLong;
        content.clear();
        return false;
    }
    if (!FinishTransfer()) {
        content.clear();
        return false;
    }
    return true;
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
    d.replyLimitSeconds = std::min<long>(d.replyLimitSeconds, kQuitTimeoutSeconds);
    const int code = d.Command("QUIT");
    d.Drop();
    return code / 100 == 2;
}

bool FtpClient::IsUsable() const { return impl_->state == Impl::State::Ready; }

int FtpClient::LastReplyCode() const { return impl_->lastCode; }

FtpFailure FtpClient::LastFailure() const { return impl_->failure; }
