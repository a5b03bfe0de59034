// FtpClient: FTP over sockets of our own, replies and data read here.
//
// wxFTP 3.2.2 hangs on listings (it peeks the data socket, which never reports
// the end), loses active-mode connections that arrive before its 150 is read,
// resolves the address of a PASV reply, unescapes '%' in file names, converts
// commands with the C library's locale, stays in error after a failed
// transfer, and its constructor looks up this computer's host name (without
// bound) to make "user@host" the default password. So nothing of it is used,
// and neither are its sockets: a wxSocketBase that waits without running the
// event loop (wxSOCKET_BLOCK) is blocking at the system level, so its connect
// waits out the system's limit (about two minutes) for a device that went
// away, and its accept can wait for a connection that was reset meanwhile.
// Every socket here is a non-blocking one of our own (platform/net.h): the
// connects go through ConnectWithin, commands are ISO-8859-1 bytes, replies
// are assembled by FtpReplyReader under a size and line limit, and every wait
// (connect, reply, data, the server's connect in active mode) has a deadline,
// ends on a cancel and lets the window repaint meanwhile.
#include "ftp/ftp_client.h"
#include "core/latin1.h"

#include "core/cancel.h"
#include "core/network_operation.h"
#include "core/session_log.h"
#include "core/socket_wait.h"
#include "ftp/ftp_listing.h"
#include "ftp/ftp_reply.h"
#include "platform/net.h"

#include <algorithm>
#include <vector>

namespace {

// A QUIT on the way out should not hold the user up for a whole deadline.
constexpr long kQuitTimeoutSeconds = 5;
constexpr std::size_t kReceiveChunk = 16 * 1024;
// A listing is read in pieces of up to this size.
constexpr std::size_t kListingReadBytes = 64 * 1024;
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
// 213: the answer to SIZE.
constexpr int kFileStatusReply = 213;
// Active mode: one server connection is expected; a few more (another host of
// the LAN trying its luck) wait in the queue until they are turned away.
constexpr int kListenBacklog = 4;
// One system call moves at most this much.
constexpr std::size_t kMaxCallBytes = 1u << 30;

// Text on the wire is 8-bit. A CR, LF or NUL would end the command early and
// let the rest run as a command of its own; a character outside ISO-8859-1
// has no byte. Both are refused before anything is sent.
bool ToWire(const wxString& text, std::string* bytes) {
    bytes->clear();
    bytes->reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 value = c.GetValue();
        if (value == 0 || value == '\r' || value == '\n' || !IsLatin1(c)) return false;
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

// One socket of ours, closed with its owner, and watched by the thread's
// cancel token (core/cancel.h) while it is open.
class Connection {
public:
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    platform::Socket get() const { return socket_; }
    bool IsOpen() const { return socket_ != platform::kInvalidSocket; }

    ConnectResult Connect(std::uint32_t address, std::uint16_t port, SteadyDeadline deadline) {
        Close();
        return ConnectWithin(address, port, deadline, watch_, &socket_);
    }
    // A listening socket bound to `address` on a free port.
    bool Listen(std::uint32_t address) {
        Close();
        const platform::Socket s = platform::OpenTcpSocket();
        if (s == platform::kInvalidSocket) return false;
        Adopt(s);
        return platform::SetNonBlocking(s) && platform::Listen(s, address, 0, kListenBacklog);
    }
    // Takes over a socket that is already non-blocking.
    void Adopt(platform::Socket s) {
        Close();
        socket_ = s;
        watch_.Attach(s);
    }
    void Close() {
        if (!IsOpen()) return;
        watch_.Detach();
        platform::CloseSocket(socket_);
        socket_ = platform::kInvalidSocket;
    }

private:
    platform::Socket socket_ = platform::kInvalidSocket;
    SocketWatch watch_;
};

// Writes all of `data` within the deadline, each time what fits once the
// socket is writable.
bool WriteAll(const Connection& connection, const char* data, std::size_t size,
              SteadyDeadline deadline, bool* timedOut) {
    // The send comes first and the wait only when the socket is full.
    while (size > 0) {
        const long sent =
            platform::Send(connection.get(), data, std::min<std::size_t>(size, kMaxCallBytes));
        if (sent < 0) {
            if (platform::LastError() != platform::kErrWouldBlock) return false;
            if (WaitWritable(connection.get(), deadline) != SocketWaitResult::Ready) {
                *timedOut = true;
                return false;
            }
            continue;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

const char* ToString(FtpFailure failure) {
    switch (failure) {
    case FtpFailure::None: return "None";
    case FtpFailure::Refused: return "Refused";
    case FtpFailure::NoConnectBack: return "NoConnectBack";
    case FtpFailure::TooLong: return "TooLong";
    case FtpFailure::TimedOut: return "TimedOut";
    case FtpFailure::Broken: return "Broken";
    case FtpFailure::Cancelled: return "Cancelled";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, const FtpReplyResult& result) {
    return out << (result.ok ? "ok" : "failed") << ", code " << result.code << ", "
               << result.failure;
}

class FtpClient::Impl {
public:
    enum class State { Fresh, Ready, Download, Upload, Closed };

    ~Impl() {
        if (state == State::Ready) {
            replyLimitSeconds = std::min<long>(replyLimitSeconds, kQuitTimeoutSeconds);
            Command("QUIT");
        }
        Drop();
    }

    // Ends everything at once: no further command goes over this connection.
    void Drop() {
        data.Close();
        listener.Close();
        control.Close();
        reader.Clear();
        state = State::Closed;
    }

    void Fail(FtpFailure why) {
        // A wait ends early when the work is cancelled or the window closes:
        // nobody waited out a silent peer then.
        if (why == FtpFailure::TimedOut &&
            (CancelRequested() || NetworkOperation::ShutdownRequested()))
            why = FtpFailure::Cancelled;
        if (failure == FtpFailure::None || failure == FtpFailure::Refused) failure = why;
        // A refusal is in the log already as the server's reply.
        if (why != FtpFailure::Refused)
            session_log::Write(LogKind::Result, logDevice, wxString("FTP ") + ToString(why));
    }

    // What the public call that ends now came to: the last code and the
    // failure noted on the way.
    FtpReplyResult Result(bool ok) const { return FtpReplyResult{ok, lastCode, failure}; }
    // The same for a read of a download that gave `got`.
    FtpReadResult ReadResult(long got) const {
        return FtpReadResult{got, got == -1 ? failure : FtpFailure::None};
    }

    // A deadline of core/protocol.h, shortened by SetTimeout().
    int Limited(int seconds) const {
        return static_cast<int>(std::min<long>(replyLimitSeconds, seconds));
    }
    long ReplySeconds() const { return Limited(Deadlines().ftpReplySeconds); }

    // Connects the control connection; a failure is noted (Fail).
    bool Open(const wxString& host, std::uint16_t port) {
        // Only a dotted quad: a name would be looked up, and that lookup has
        // no bound.
        logDevice = LogDevice(host);
        session_log::Write(LogKind::Connect, logDevice,
                           wxString::Format("FTP %s:%u", host, static_cast<unsigned>(port)));
        std::uint32_t address = 0;
        if (!platform::ParseIPv4(host.utf8_str(), &address)) {
            Fail(FtpFailure::Broken);
            return false;
        }
        if (!ConnectBounded(control, address, port)) return false;
        std::uint16_t peerPort = 0;
        if (!platform::PeerAddress(control.get(), &peer, &peerPort)) peer = 0;
        return true;
    }

    // Every connect, control or data, within kConnectSeconds (or the
    // shorter time of SetTimeout).
    bool ConnectBounded(Connection& connection, std::uint32_t address, std::uint16_t port) {
        switch (connection.Connect(address, port, DeadlineIn(Limited(kConnectSeconds)))) {
        case ConnectResult::Connected: return true;
        case ConnectResult::TimedOut: Fail(FtpFailure::TimedOut); break;
        case ConnectResult::Cancelled: Fail(FtpFailure::Cancelled); break;
        case ConnectResult::Refused:
        case ConnectResult::Failed: Fail(FtpFailure::Broken); break;
        }
        return false;
    }

    bool SendLine(const std::string& line) {
        session_log::Write(LogKind::FtpSent, logDevice,
                           wxString(line.data(), wxConvISO8859_1, line.size()));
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
                session_log::Write(LogKind::FtpReceived, logDevice,
                                   wxString(lastReply.data(), wxConvISO8859_1, lastReply.size()));
                return reader.Code();
            case FtpReplyReader::Status::TooLong:
                Fail(FtpFailure::TooLong);
                return 0;
            case FtpReplyReader::Status::Malformed:
                return 0;
            case FtpReplyReader::Status::NeedMore:
                break;
            }
            if (WaitReadable(control.get(), deadline) != SocketWaitResult::Ready) {
                Fail(FtpFailure::TimedOut);
                return 0;
            }
            char chunk[4096];
            const long got = platform::Receive(control.get(), chunk, sizeof chunk);
            if (got < 0 && platform::LastError() == platform::kErrWouldBlock) {
                if (!Passed(deadline)) continue;
                Fail(FtpFailure::TimedOut);
                return 0;
            }
            // Readable but nothing read: the server closed or reset.
            if (got <= 0) return 0;
            reader.Append(chunk, static_cast<std::size_t>(got));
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

    // The final reply to a command just sent, kept as the last code: a broken
    // connection (0) is dropped, a refusal is remembered as one.
    int TakeFinalReply(SteadyDeadline deadline, bool preliminaryEnds) {
        lastCode = ReadFinalReply(deadline, preliminaryEnds);
        if (lastCode == 0) {
            Fail(FtpFailure::Broken);
            Drop();
        } else if (lastCode / 100 >= 4) {
            Fail(FtpFailure::Refused);
        }
        return lastCode;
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
        return TakeFinalReply(DeadlineIn(static_cast<int>(ReplySeconds())), preliminaryEnds);
    }

    // Active mode: a command the server may answer only once its connection
    // to us is made or has failed: PORT for servers that connect at once (the
    // devices' own), the transfer command for those that connect then. A
    // firewall here that drops the connection leaves the server trying for a
    // minute or more; when nothing has answered and nothing has reached our
    // listening socket within the connect-back bound, the data connection is
    // not coming, and the connection, whose reply is still outstanding, is
    // dropped.
    int CommandWhileServerConnects(const std::string& line, bool preliminaryEnds) {
        lastCode = 0;
        if (!SendLine(line)) {
            Fail(FtpFailure::Broken);
            Drop();
            return 0;
        }
        const SteadyDeadline replyDeadline = DeadlineIn(static_cast<int>(ReplySeconds()));
        const SteadyDeadline connectBack =
            std::min(replyDeadline, DeadlineIn(Limited(Deadlines().connectBackSeconds)));
        if (WaitReadable(control.get(), connectBack) != SocketWaitResult::Ready &&
            WaitReadable(listener.get(), DeadlineIn(0)) != SocketWaitResult::Ready) {
            if (CancelRequested() || NetworkOperation::ShutdownRequested()) {
                Fail(FtpFailure::Cancelled);
            } else {
                failure = FtpFailure::NoConnectBack;
                session_log::Write(LogKind::Result, logDevice, "FTP NoConnectBack");
            }
            Drop();
            return 0;
        }
        return TakeFinalReply(replyDeadline, preliminaryEnds);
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

    // Prepares the data connection: a connected socket (passive) or a
    // listening one (active). The connection stays usable when it fails.
    bool PrepareData() {
        if (!binary) {
            if (Command("TYPE I") / 100 != 2) return false;
            binary = true;
        }
        if (passive) {
            const int code = Command("PASV");
            if (code == 227) {
                std::uint16_t port = 0;
                if (!ParsePassivePort(lastReply, &port)) {
                    Fail(FtpFailure::Broken);
                    return false;
                }
                // The address in the reply is not used: the data connection
                // goes to the host we are talking to, never to a third one it
                // names.
                return peer != 0 && ConnectBounded(data, peer, port);
            }
            // A server without passive mode (5xx: unknown or refused) is asked
            // to connect back instead, for the rest of this connection. Any
            // other answer is a failure of its own.
            if (code / 100 != 5) return false;
            session_log::Write(LogKind::Result, logDevice,
                               "FTP PASV refused: the server connects back (PORT) from now on");
            passive = false;
            failure = FtpFailure::None;
        }
        // The data port is opened on the address the server reaches us at.
        std::uint32_t local = 0;
        std::uint16_t localPort = 0;
        std::uint32_t bound = 0;
        std::uint16_t port = 0;
        if (!platform::LocalAddress(control.get(), &local, &localPort) || !listener.Listen(local) ||
            !platform::LocalAddress(listener.get(), &bound, &port)) {
            listener.Close();
            return false;
        }
        const unsigned char* a = reinterpret_cast<const unsigned char*>(&bound);
        const std::string argument = std::to_string(a[0]) + ',' + std::to_string(a[1]) + ',' +
                                     std::to_string(a[2]) + ',' + std::to_string(a[3]) + ',' +
                                     std::to_string(port >> 8) + ',' +
                                     std::to_string(port & 0xFF);
        const int code = CommandWhileServerConnects("PORT " + argument, false);
        if (code / 100 != 2) {
            if (code == kCannotOpenDataConnection) failure = FtpFailure::NoConnectBack;
            listener.Close();
            return false;
        }
        return true;
    }

    void ReleaseData() {
        data.Close();
        listener.Close();
    }

    // Active mode: the server's connection to our listening socket. Anyone on
    // the LAN may connect to the port we announced; only the host of the
    // control connection is taken, the others are closed and we wait on.
    // The listening socket is non-blocking: a connection that made it
    // readable and was reset before the accept leaves nothing to take, and
    // the wait goes on instead of the accept blocking.
    bool AcceptFromServer() {
        const SteadyDeadline deadline = DeadlineIn(Limited(Deadlines().connectBackSeconds));
        for (;;) {
            if (WaitReadable(listener.get(), deadline) != SocketWaitResult::Ready) {
                if (CancelRequested() || NetworkOperation::ShutdownRequested())
                    Fail(FtpFailure::Cancelled);
                else
                    failure = FtpFailure::NoConnectBack;
                return false;
            }
            std::uint32_t from = 0;
            const platform::Socket socket = platform::Accept(listener.get(), &from);
            if (socket == platform::kInvalidSocket) {
                if (platform::LastError() == platform::kErrWouldBlock && !Passed(deadline))
                    continue;
                failure = FtpFailure::NoConnectBack;
                return false;
            }
            if (peer != 0 && from == peer) {
                data.Adopt(socket);
                listener.Close();
                return true;
            }
            platform::CloseSocket(socket);
        }
    }

    bool Start(const char* verb, const wxString& argument, State transfer) {
        failure = FtpFailure::None;
        commandTaken = false;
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
        const int code =
            listener.IsOpen() ? CommandWhileServerConnects(line, true) : Command(line, true);
        // Only a refusal says the server did nothing: without an answer it
        // may have opened (for STOR: created or emptied) the file.
        commandTaken = code == 0 || code / 100 == 1;
        if (code / 100 != 1) {
            if (code == kCannotOpenDataConnection && listener.IsOpen())
                failure = FtpFailure::NoConnectBack;
            if (state == State::Ready) ReleaseData();
            return false;
        }
        // The server may have connected before or after its 150: either way
        // the connection waits in the listening socket's queue.
        if (listener.IsOpen() && !AcceptFromServer()) {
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

    // A download's receive loop, whatever takes the bytes: `receive` returns
    // how many it took (> 0), 0 when the server closed the data connection
    // (the end), -1 with the system's error, or another negative value for a
    // failure of our own, which is handed back as it is. The receive comes
    // first and the wait only when nothing is there: a fast transfer then
    // costs one system call per read, not two.
    template <typename Receive>
    long ReceiveData(std::size_t size, Receive receive) {
        if (state != State::Download || transferFailed) return -1;
        if (dataEnded || size == 0) return 0;
        for (;;) {
            const long got = receive();
            if (got > 0) {
                Progressed(static_cast<std::size_t>(got));
                return got;
            }
            // Zero bytes: the server closed the data connection (the end).
            if (got == 0) {
                dataEnded = true;
                return 0;
            }
            if (got != -1) {
                transferFailed = true;
                return got;
            }
            // An error but "not yet": the server reset it (a failure).
            if (platform::LastError() != platform::kErrWouldBlock) break;
            if (WaitReadable(data.get(), DataDeadline()) != SocketWaitResult::Ready) {
                Fail(FtpFailure::TimedOut);
                transferFailed = true;
                return -1;
            }
        }
        Fail(FtpFailure::Broken);
        transferFailed = true;
        return -1;
    }

    bool Send(const void* bytes, std::size_t size) {
        const char* at = static_cast<const char*>(bytes);
        while (size > 0) {
            // In pieces, so that a peer that reads slowly is measured against
            // the stall window piece by piece.
            const std::size_t piece = std::min<std::size_t>(size, kSendBuffer);
            bool timedOut = false;
            if (!WriteAll(data, at, piece, DataDeadline(), &timedOut)) {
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
        data.Close();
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

    // Who the log lines of this connection name (core/session_log.h).
    wxString logDevice;
    Connection control;
    FtpReplyReader reader;
    std::string lastReply;
    // The server's address (network order), 0 while unknown.
    std::uint32_t peer = 0;
    wxString user = kAnonymousUser;
    wxString password = kAnonymousPassword;
    bool passive = true;
    State state = State::Fresh;
    int lastCode = 0;
    FtpFailure failure = FtpFailure::None;
    long replyLimitSeconds = kFtpReplySeconds;
    bool binary = false;
    Connection data;
    Connection listener;
    bool dataEnded = false;
    bool transferFailed = false;
    std::string outgoing;
    SteadyDeadline progressDeadline;
    std::size_t progressBytes = 0;
    bool hasWholeDeadline = false;
    SteadyDeadline wholeDeadline;
    // The last transfer command went out and was not refused.
    bool commandTaken = false;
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

FtpReplyResult FtpClient::Connect(const wxString& host, std::uint16_t port) {
    Impl& d = *impl_;
    d.lastCode = 0;
    d.failure = FtpFailure::None;
    if (d.state != Impl::State::Fresh) return d.Result(false);
    std::string user, password;
    if (!ToWire(d.user, &user) || !ToWire(d.password, &password)) {
        d.state = Impl::State::Closed;
        d.Fail(FtpFailure::Refused);
        return d.Result(false);
    }
    if (!d.Open(host, port)) {
        d.Drop();
        return d.Result(false);
    }
    d.state = Impl::State::Ready;
    // 120 "ready in n minutes" may come before the greeting proper.
    int code = d.ReadFinalReply(DeadlineIn(static_cast<int>(d.ReplySeconds())), false);
    d.lastCode = code;
    if (code / 100 != 2) {
        d.Fail(code == 0 ? FtpFailure::Broken : FtpFailure::Refused);
        d.Drop();
        return d.Result(false);
    }
    code = d.Command("USER " + user);
    if (code / 100 == 3) code = d.Command("PASS " + password);
    if (code / 100 != 2) {
        d.Fail(FtpFailure::Refused);
        d.Drop();
        d.lastCode = code;
        return d.Result(false);
    }
    return d.Result(true);
}

FtpReplyResult FtpClient::ChDir(const wxString& directory) {
    return impl_->Result(impl_->Simple("CWD", directory));
}

FtpReplyResult FtpClient::MkDir(const wxString& directory) {
    return impl_->Result(impl_->Simple("MKD", directory));
}

FtpReplyResult FtpClient::RmDir(const wxString& directory) {
    return impl_->Result(impl_->Simple("RMD", directory));
}

FtpReplyResult FtpClient::RmFile(const wxString& name) {
    return impl_->Result(impl_->Simple("DELE", name));
}

FtpReplyResult FtpClient::GetList(wxArrayString& lines, const wxString& wildcard, bool details) {
    return ReadListing(details ? "LIST" : "NLST", wildcard, lines);
}

FtpReplyResult FtpClient::OffersMachineListing() {
    return impl_->Result(impl_->Simple("FEAT", wxString()) &&
                         FeaturesOfferMachineListing(impl_->lastReply));
}

FtpReplyResult FtpClient::GetMachineList(wxArrayString& lines) {
    return ReadListing("MLSD", wxString(), lines);
}

FtpReplyResult FtpClient::GetListBytes(std::string& text, const wxString& wildcard,
                                       bool details) {
    return ReadListingBytes(details ? "LIST" : "NLST", wildcard, text);
}

FtpReplyResult FtpClient::GetFileSize(const wxString& name, std::uint64_t* size) {
    Impl& d = *impl_;
    // Servers give the size of a file only in binary mode, and it is the
    // mode of every transfer here.
    if (d.state == Impl::State::Ready && !d.binary) {
        if (d.Command("TYPE I") / 100 != 2) return d.Result(false);
        d.binary = true;
    }
    if (!d.Simple("SIZE", name) || d.lastCode != kFileStatusReply) return d.Result(false);
    // "213 1234": the digits after the code, read without overflow.
    const std::string& reply = d.lastReply;
    std::size_t at = 4;
    while (at < reply.size() && reply[at] == ' ') ++at;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9'; ++at, ++digits) {
        if (value > (UINT64_MAX - 9) / 10) return d.Result(false);
        value = value * 10 + static_cast<std::uint64_t>(reply[at] - '0');
    }
    if (digits == 0) return d.Result(false);
    *size = value;
    return d.Result(true);
}

FtpReplyResult FtpClient::ReadListing(const char* verb, const wxString& argument,
                                      wxArrayString& lines) {
    lines.clear();
    std::string text;
    const FtpReplyResult read = ReadListingBytes(verb, argument, text);
    if (read) SplitListing(text, lines);
    return read;
}

FtpReplyResult FtpClient::ReadListingBytes(const char* verb, const wxString& argument,
                                           std::string& text) {
    Impl& d = *impl_;
    text.clear();
    if (!d.Start(verb, argument, Impl::State::Download)) return d.Result(false);
    // The listing is read until the server closes the data connection; the
    // final reply then says whether it was complete.
    d.hasWholeDeadline = true;
    d.wholeDeadline = DeadlineIn(d.Limited(Deadlines().wholeTransferSeconds));
    // Room for the largest listing allowed, taken at once: the pages are
    // only used as far as the listing goes, and a listing that grows to the
    // limit leaves no trail of ever larger blocks behind. A server sends a
    // listing a few lines at a time: each piece is read into one buffer and
    // appended, which costs less than making room for a large read each
    // time.
    text.reserve(kListingMaxBytes);
    std::vector<char> chunk(kListingReadBytes);
    std::size_t entries = 0;
    long got = 0;
    bool tooLong = false;
    while ((got = Read(chunk.data(), chunk.size()).bytes) > 0) {
        entries += static_cast<std::size_t>(std::count(chunk.data(), chunk.data() + got, '\n'));
        if (text.size() + static_cast<std::size_t>(got) > kListingMaxBytes ||
            entries > kListingMaxEntries) {
            tooLong = true;
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    d.hasWholeDeadline = false;
    if (tooLong) {
        AbortTransfer();
        d.failure = FtpFailure::TooLong;
        text.clear();
        return d.Result(false);
    }
    if (got < 0) {
        AbortTransfer();
        text.clear();
        return d.Result(false);
    }
    if (!d.Finish()) {
        text.clear();
        return d.Result(false);
    }
    return d.Result(true);
}

FtpReplyResult FtpClient::FileExists(const wxString& name) {
    if (name.empty()) {
        impl_->lastCode = 0;
        return impl_->Result(false);
    }
    // Servers expand wildcards in an NLST argument: "A*.TXT" would find
    // "ABC.TXT". Such a name is looked for in the whole directory.
    wxArrayString lines;
    FtpReplyResult listed = GetList(lines, HasWildcard(name) ? wxString() : name, false);
    if (!listed) return listed;
    listed.ok = false;
    for (const wxString& line : lines) {
        // Some servers answer with the path as given, some with the name only.
        const int slash = line.Find('/', true);
        if ((slash == wxNOT_FOUND ? line : line.Mid(slash + 1)) == name) {
            listed.ok = true;
            break;
        }
    }
    return listed;
}

FtpReplyResult FtpClient::BeginDownload(const wxString& name) {
    return impl_->Result(impl_->Start("RETR", name, Impl::State::Download));
}

FtpReadResult FtpClient::Read(void* buffer, std::size_t size) {
    Impl& d = *impl_;
    return d.ReadResult(d.ReceiveData(size, [&] {
        const long got =
            platform::Receive(d.data.get(), buffer, std::min<std::size_t>(size, kMaxCallBytes));
        return got < 0 ? -1L : got;
    }));
}

FtpReadResult FtpClient::ReadIntoFile(int fd, std::size_t size) {
    Impl& d = *impl_;
    return d.ReadResult(d.ReceiveData(size, [&] {
        const long got = platform::ReceiveToFile(d.data.get(), fd, size);
        if (got == platform::kFileWriteFailed) return kReadIntoFileFailed;
        return got < 0 ? -1L : got;
    }));
}

FtpReplyResult FtpClient::BeginUpload(const wxString& name) {
    return impl_->Result(impl_->Start("STOR", name, Impl::State::Upload));
}

FtpReplyResult FtpClient::Write(const void* data, std::size_t size) {
    Impl& d = *impl_;
    if (d.state != Impl::State::Upload || d.transferFailed) return d.Result(false);
    if (size == 0) return d.Result(true);
    bool sent = true;
    if (d.outgoing.empty() && size >= kSendBuffer) {
        sent = d.Send(data, size);
    } else {
        d.outgoing.append(static_cast<const char*>(data), size);
        if (d.outgoing.size() >= kSendBuffer) sent = d.Flush();
    }
    if (!sent) d.transferFailed = true;
    return d.Result(sent);
}

FtpReplyResult FtpClient::FinishTransfer() {
    Impl& d = *impl_;
    if (d.state != Impl::State::Download && d.state != Impl::State::Upload) return d.Result(false);
    return d.Result(d.Finish());
}

void FtpClient::AbortTransfer() {
    Impl& d = *impl_;
    if (d.state == Impl::State::Download || d.state == Impl::State::Upload) d.Drop();
}

FtpReplyResult FtpClient::DownloadToString(const wxString& name, std::string& content,
                                           std::size_t maxBytes) {
    Impl& d = *impl_;
    content.clear();
    const FtpReplyResult begun = BeginDownload(name);
    if (!begun) return begun;
    d.hasWholeDeadline = true;
    d.wholeDeadline = DeadlineIn(d.Limited(Deadlines().wholeTransferSeconds));
    std::vector<char> chunk(kReceiveChunk);
    long got;
    bool tooLong = false;
    while ((got = Read(chunk.data(), chunk.size()).bytes) > 0) {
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
        return d.Result(false);
    }
    const FtpReplyResult finished = FinishTransfer();
    if (!finished) content.clear();
    return finished;
}

FtpReplyResult FtpClient::UploadFromString(const wxString& name, const std::string& content) {
    const FtpReplyResult begun = BeginUpload(name);
    if (!begun) return begun;
    const FtpReplyResult written = Write(content.data(), content.size());
    if (!written) {
        AbortTransfer();
        return written;
    }
    return FinishTransfer();
}

FtpReplyResult FtpClient::Close() {
    Impl& d = *impl_;
    if (d.state != Impl::State::Ready) {
        d.Drop();
        return d.Result(false);
    }
    d.replyLimitSeconds = std::min<long>(d.replyLimitSeconds, kQuitTimeoutSeconds);
    const int code = d.Command("QUIT");
    d.Drop();
    return d.Result(code / 100 == 2);
}

bool FtpClient::IsUsable() const { return impl_->state == Impl::State::Ready; }

bool FtpClient::TransferCommandTaken() const { return impl_->commandTaken; }

FtpReplyResult FtpClient::GetSystem(wxString* system) {
    system->clear();
    if (!impl_->Simple("SYST", wxString())) return impl_->Result(false);
    // "215 Windows_NT": the text after the code, first line only.
    const std::string& reply = impl_->lastReply;
    const std::size_t end = reply.find_first_of("\r\n");
    const std::string first = reply.substr(0, end);
    if (first.size() > 4) *system = wxString(first.data() + 4, wxConvISO8859_1, first.size() - 4);
    return impl_->Result(true);
}
