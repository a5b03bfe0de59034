// Shell queries: each logs in on a fresh connection, sends one command and
// reads the part of the answer it needs.
#include "session/device_queries.h"

#include "core/protocol.h"
#include "session/session.h"

#include <climits>
#include <ostream>

namespace {

// QueryRtosVersion reads at most this many lines after the echo while looking for the version
// marker; if none of them carries it, the answer is NoVersionLine.
constexpr int kRtosLinesToSearch = 10;
// QueryFtpListing reads at most this many lines; after that it returns Ok with what it kept, even
// if the prompt never came.
constexpr int kListingMaxLines = 2000;
// Listing lines shorter than this cannot hold an entry: the name starts at 49.
constexpr std::size_t kListingMinLineLength = 49;
// Position in the "dir" entry line from which the file's entry is taken.
constexpr std::size_t kDirEntryColumn = 34;

// The outcome of the log-in and command exchange that every query shares, before the query reads
// its own answer.
enum class QueryStart { Ok, LogInFailed, CommandFailed, TimedOut, Cancelled };

// Maps a session outcome to a query start. TimedOut and Cancelled keep their meaning. Every other
// non-Ok result becomes `failed`, so the caller decides whether it counts as a log-in or a command
// failure.
QueryStart Start(SessionResult session, QueryStart failed) {
    switch (session) {
    case SessionResult::Ok: return QueryStart::Ok;
    case SessionResult::TimedOut: return QueryStart::TimedOut;
    case SessionResult::Cancelled: return QueryStart::Cancelled;
    default: return failed;
    }
}

// Log-in and command exchange shared by every query.
QueryStart StartQuery(ShellConnection& shell, const DeviceAccess& access, const wxString& command,
                      const wxString& followUp = wxEmptyString) {
    // The log-in comes first, and any failure returns before the command is sent, so a command
    // never goes to a shell that did not accept the log-in.
    const QueryStart logIn = Start(SessionLogIn(shell, access), QueryStart::LogInFailed);
    if (logIn != QueryStart::Ok) return logIn;
    // An empty followUp is the default; only QueryFtpListing passes one.
    return Start(SessionCommand(shell, command, followUp), QueryStart::CommandFailed);
}

// A failed start in the query's own result, where every query has it.
template <typename Result>
Result StartFailure(QueryStart start) {
    // Ok should not reach here: it falls through with CommandFailed and ends as CommandFailed.
    // Every result enum used with this template has LogInFailed, CommandFailed, TimedOut and
    // Cancelled.
    switch (start) {
    case QueryStart::LogInFailed: return Result::LogInFailed;
    case QueryStart::TimedOut: return Result::TimedOut;
    case QueryStart::Cancelled: return Result::Cancelled;
    case QueryStart::Ok:
    case QueryStart::CommandFailed: break;
    }
    return Result::CommandFailed;
}

// A signed decimal integer that fills the whole word and fits 32 bits.
bool ParseCount(const wxString& word, std::int32_t* value) {
    // The word is parsed as 64 bits and then range-checked, so "2147483648" fails instead of
    // wrapping, while "-5" gives -5. An empty word is rejected before parsing. On any failure
    // *value is left as it was.
    long long parsed = 0;
    if (word.empty() || !word.ToLongLong(&parsed, 10)) return false;
    if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<std::int32_t>(parsed);
    return true;
}

}  // namespace

// Names for log lines.
const char* ToString(FtpTestResult result) {
    switch (result) {
    case FtpTestResult::Ok: return "Ok";
    case FtpTestResult::LogInFailed: return "LogInFailed";
    case FtpTestResult::CommandFailed: return "CommandFailed";
    case FtpTestResult::FtpWordNotRead: return "FtpWordNotRead";
    case FtpTestResult::NotFtpWord: return "NotFtpWord";
    case FtpTestResult::StateWordNotRead: return "StateWordNotRead";
    case FtpTestResult::TestFailed: return "TestFailed";
    case FtpTestResult::TimedOut: return "TimedOut";
    case FtpTestResult::Cancelled: return "Cancelled";
    case FtpTestResult::AnswerNotInTime: return "AnswerNotInTime";
    }
    // Reached only for a value that is none of the enumerators, such as a number cast into the
    // enum; the same holds for the other ToString functions.
    return "unknown";
}

const char* ToString(StatisticsResult result) {
    switch (result) {
    case StatisticsResult::Ok: return "Ok";
    case StatisticsResult::LogInFailed: return "LogInFailed";
    case StatisticsResult::CommandFailed: return "CommandFailed";
    case StatisticsResult::RxLabelNotRead: return "RxLabelNotRead";
    case StatisticsResult::RxLabelWrong: return "RxLabelWrong";
    case StatisticsResult::RxValueNotRead: return "RxValueNotRead";
    case StatisticsResult::RxValueNotNumber: return "RxValueNotNumber";
    case StatisticsResult::TxLabelNotRead: return "TxLabelNotRead";
    case StatisticsResult::TxLabelWrong: return "TxLabelWrong";
    case StatisticsResult::TxValueNotRead: return "TxValueNotRead";
    case StatisticsResult::TxValueNotNumber: return "TxValueNotNumber";
    case StatisticsResult::ErrLabelNotRead: return "ErrLabelNotRead";
    case StatisticsResult::ErrLabelWrong: return "ErrLabelWrong";
    case StatisticsResult::ErrValueNotRead: return "ErrValueNotRead";
    case StatisticsResult::ErrValueNotNumber: return "ErrValueNotNumber";
    case StatisticsResult::TimedOut: return "TimedOut";
    case StatisticsResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

const char* ToString(VersionResult result) {
    switch (result) {
    case VersionResult::Ok: return "Ok";
    case VersionResult::LogInFailed: return "LogInFailed";
    case VersionResult::CommandFailed: return "CommandFailed";
    case VersionResult::BannerNotRead: return "BannerNotRead";
    case VersionResult::BannerDiffers: return "BannerDiffers";
    case VersionResult::FirstWordNotRead: return "FirstWordNotRead";
    case VersionResult::SecondWordNotRead: return "SecondWordNotRead";
    case VersionResult::VersionWordNotRead: return "VersionWordNotRead";
    case VersionResult::TimedOut: return "TimedOut";
    case VersionResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

const char* ToString(RtosVersionResult result) {
    switch (result) {
    case RtosVersionResult::Ok: return "Ok";
    case RtosVersionResult::LogInFailed: return "LogInFailed";
    case RtosVersionResult::CommandFailed: return "CommandFailed";
    case RtosVersionResult::LineNotRead: return "LineNotRead";
    case RtosVersionResult::NoVersionLine: return "NoVersionLine";
    case RtosVersionResult::TimedOut: return "TimedOut";
    case RtosVersionResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

const char* ToString(FtpListingResult result) {
    switch (result) {
    case FtpListingResult::Ok: return "Ok";
    case FtpListingResult::LogInFailed: return "LogInFailed";
    case FtpListingResult::CommandFailed: return "CommandFailed";
    case FtpListingResult::LineNotRead: return "LineNotRead";
    case FtpListingResult::TimedOut: return "TimedOut";
    case FtpListingResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

FtpTestResult QueryFtpTest(const DeviceAccess& access) {
    ShellConnection shell;
    const QueryStart start = StartQuery(shell, access, "msg tstftp");
    if (start != QueryStart::Ok) return StartFailure<FtpTestResult>(start);
    // The echo came: the shell works. A time-out from here on is the device's
    // own test still waiting for its server.
    const auto notRead = [&shell](FtpTestResult step) {
        // ReadFailure's TimedOut becomes AnswerNotInTime, because the echo already proved the
        // shell answers. Any other failure passes through unchanged.
        const FtpTestResult failure = ReadFailure(shell, step);
        return failure == FtpTestResult::TimedOut ? FtpTestResult::AnswerNotInTime : failure;
    };
    wxString word;
    if (!shell.ReadWord(word)) return notRead(FtpTestResult::FtpWordNotRead);
    // The shell may print its prompt straight before the word.
    if (word != "A:\\>FTP" && word != "FTP") return FtpTestResult::NotFtpWord;
    if (!shell.ReadWord(word)) return notRead(FtpTestResult::StateWordNotRead);
    // Only the exact word "1" counts as a passed test; "0" or anything else gives TestFailed.
    if (word != "1") return FtpTestResult::TestFailed;
    return FtpTestResult::Ok;
}

StatisticsResult QueryStatistics(const DeviceAccess& access, std::int32_t& rx, std::int32_t& tx,
                                 std::int32_t& err) {
    // The outputs are zeroed first, but a counter parsed before a later failure keeps its value.
    // Example: rx parses, then the tx label is wrong, so rx holds the device's number while tx and
    // err stay 0.
    rx = 0;
    tx = 0;
    err = 0;
    ShellConnection shell;
    const QueryStart start = StartQuery(shell, access, "msg stats0");
    if (start != QueryStart::Ok) return StartFailure<StatisticsResult>(start);
    struct Counter {
        const char* label;
        std::int32_t* value;
        StatisticsResult labelNotRead;
        StatisticsResult labelWrong;
        StatisticsResult valueNotRead;
        StatisticsResult valueNotNumber;
    };
    // The answer must be label/value word pairs in exactly this order. Each counter has its own
    // four failure values, so the log shows which pair broke.
    const Counter counters[] = {
        {"rxCnt", &rx, StatisticsResult::RxLabelNotRead, StatisticsResult::RxLabelWrong,
         StatisticsResult::RxValueNotRead, StatisticsResult::RxValueNotNumber},
        {"txCnt", &tx, StatisticsResult::TxLabelNotRead, StatisticsResult::TxLabelWrong,
         StatisticsResult::TxValueNotRead, StatisticsResult::TxValueNotNumber},
        {"err", &err, StatisticsResult::ErrLabelNotRead, StatisticsResult::ErrLabelWrong,
         StatisticsResult::ErrValueNotRead, StatisticsResult::ErrValueNotNumber},
    };
    wxString word;
    for (const Counter& counter : counters) {
        // A missing word goes through ReadFailure, which may report the session's own outcome
        // instead of the step. A wrong word returns the step's value directly.
        if (!shell.ReadWord(word)) return ReadFailure(shell, counter.labelNotRead);
        if (word != counter.label) return counter.labelWrong;
        if (!shell.ReadWord(word)) return ReadFailure(shell, counter.valueNotRead);
        if (!ParseCount(word, counter.value)) return counter.valueNotNumber;
    }
    return StatisticsResult::Ok;
}

VersionResult QueryVersion(const DeviceAccess& access, wxString& version) {
    version.clear();
    ShellConnection shell;
    const QueryStart start = StartQuery(shell, access, "msg ver");
    if (start != QueryStart::Ok) return StartFailure<VersionResult>(start);
    wxString line;
    if (!shell.ReadLine(line)) return ReadFailure(shell, VersionResult::BannerNotRead);
    // The whole first line must match the banner exactly; a single differing character gives
    // BannerDiffers.
    if (line != "KOVEN electronic GmbH") return VersionResult::BannerDiffers;
    // The third word is the version; the first two are the device's business.
    const VersionResult notRead[] = {VersionResult::FirstWordNotRead,
                                     VersionResult::SecondWordNotRead,
                                     VersionResult::VersionWordNotRead};
    wxString word;
    // Three words are read in turn, and `word` holds the third when the loop ends. Each failed
    // read names which of the three was missing.
    for (const VersionResult failure : notRead) {
        if (!shell.ReadWord(word)) return ReadFailure(shell, failure);
    }
    version = word;
    return VersionResult::Ok;
}

RtosVersionResult QueryRtosVersion(const DeviceAccess& access, wxString& version) {
    version.clear();
    ShellConnection shell;
    const QueryStart start = StartQuery(shell, access, "ver");
    if (start != QueryStart::Ok) return StartFailure<RtosVersionResult>(start);
    const wxString marker = "@CHIP-RTOS version";
    wxString line;
    for (int i = 0; i < kRtosLinesToSearch; ++i) {
        if (!shell.ReadLine(line)) return ReadFailure(shell, RtosVersionResult::LineNotRead);
        // This is a prefix match. For a line "@CHIP-RTOS version X" the result is "X". A line that
        // is only the marker gives an empty version and still Ok.
        if (line.Left(marker.length()) == marker) {
            // One character (the blank) after the marker is skipped.
            version = line.Mid(marker.length() + 1);
            return RtosVersionResult::Ok;
        }
    }
    return RtosVersionResult::NoVersionLine;
}

FtpListingResult QueryFtpListing(wxArrayString& lines, const DeviceAccess& access) {
    ShellConnection shell;
    // "ver" behind the listing makes the shell print its prompt when the
    // listing is done: that prompt line is the end marker.
    const QueryStart start = StartQuery(shell, access, "msg listftp", "ver");
    if (start != QueryStart::Ok) return StartFailure<FtpListingResult>(start);
    wxString line;
    std::size_t characters = 0;
    // Lines are appended to the caller's array, which is not cleared here.
    for (int i = 0; i < kListingMaxLines; ++i) {
        if (!shell.ReadLine(line)) return ReadFailure(shell, FtpListingResult::LineNotRead);
        // The prompt printed after the follow-up "ver" ends the listing. The prompt line itself is
        // not added, and everything before it counts as listing.
        if (line.Left(4) == "A:\\>") return FtpListingResult::Ok;
        // 2000 lines of 4 KiB each would hold far more than any listing.
        characters += line.length();
        // The byte count includes lines too short to keep. Going over the cap returns LineNotRead,
        // and lines already added stay in the array.
        if (characters > kSessionListingMaxBytes) return FtpListingResult::LineNotRead;
        // Shorter lines, such as headers or blanks, are dropped without a failure.
        if (line.length() >= kListingMinLineLength) lines.Add(line);
    }
    // Running out of lines without seeing the prompt still counts as Ok.
    return FtpListingResult::Ok;
}

BootFileSearch FindBootFile(const DeviceAccess& access, const wxString& fileName) {
    BootFileSearch search;
    // An empty name returns the default search without any connection.
    if (fileName.empty()) return search;
    // The name comes from the device's settings file: a CR, LF or NUL in it
    // would end our "dir" line early and run the rest as a second command.
    search.result = BootFileResult::NoneFound;
    // A name that cannot be sent as one line is reported as NoneFound, and no connection is made.
    if (!IsSafeSessionLine(fileName)) return search;

    // From here on, every failed start or read returns ConnectionFailed unless a branch below sets
    // another result.
    search.result = BootFileResult::ConnectionFailed;
    ShellConnection shell;
    const wxString command = "dir " + fileName;
    if (StartQuery(shell, access, command) != QueryStart::Ok) return search;
    wxString line;
    if (!shell.ReadLine(line)) return search;
    // The first line after the echo must begin with " Directory of"; otherwise the shell did not
    // list the name, so it counts as not found.
    if (line.Left(13) != " Directory of") {
        search.result = BootFileResult::NoneFound;
        return search;
    }
    if (!shell.ReadLine(line)) return search;
    // A line of 34 characters or fewer yields an empty entry, which counts as not found.
    const wxString entry = line.Mid(kDirEntryColumn);
    if (entry.empty()) {
        search.result = BootFileResult::NoneFound;
        return search;
    }
    if (!shell.ReadLine(line)) return search;
    // The summary line must say exactly one file. Any other third line gives MultipleFound, and
    // the entry is left unset.
    if (line.Left(11) == "1 files use") {
        search.result = BootFileResult::Found;
        search.entry = entry;
        return search;
    }
    search.result = BootFileResult::MultipleFound;
    return search;
}
