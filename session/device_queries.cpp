// Shell queries: each logs in on a fresh connection, sends one command and
// reads the part of the answer it needs.
#include "session/device_queries.h"

#include "session/session.h"

#include <wx/intl.h>

#include <climits>

namespace {

constexpr int kRtosLinesToSearch = 10;
constexpr int kListingMaxLines = 2000;
// Listing lines shorter than this cannot hold an entry: the name starts at 49.
constexpr std::size_t kListingMinLineLength = 49;
// Position in the "dir" entry line from which the file's entry is taken.
constexpr std::size_t kDirEntryColumn = 34;

// Log-in and command exchange shared by every query: 0, 1 (log-in) or 2 (echo).
int StartQuery(wxSocketClient& client, const wxString& host, const wxString& command,
               const wxString& followUp = wxEmptyString) {
    if (SessionLogIn(client, host) != 0) return 1;
    if (SessionCommand(client, command, followUp) != 0) return 2;
    return 0;
}

// A signed decimal integer that fills the whole word and fits 32 bits.
bool ParseCount(const wxString& word, std::int32_t* value) {
    long long parsed = 0;
    if (word.empty() || !word.ToLongLong(&parsed, 10)) return false;
    if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<std::int32_t>(parsed);
    return true;
}

}  // namespace

int QueryFtpTest(const wxString& host) {
    wxSocketClient client(wxSOCKET_NONE);
    if (const int code = StartQuery(client, host, "msg tstftp")) return code;
    SessionStreams answer(client);
    wxString word;
    if (answer.ReadWord(word)) return 3;
    // The shell may print its prompt straight before the word.
    if (word != "A:\\>FTP" && word != "FTP") return 4;
    if (answer.ReadWord(word)) return 5;
    if (word != "1") return 6;
    return 0;
}

int QueryStatistics(const wxString& host, std::int32_t& rx, std::int32_t& tx,
                    std::int32_t& err) {
    rx = 0;
    tx = 0;
    err = 0;
    wxSocketClient client(wxSOCKET_NONE);
    if (const int code = StartQuery(client, host, "msg stats0")) return code;
    SessionStreams answer(client);
    struct Counter {
        const char* label;
        std::int32_t* value;
    };
    const Counter counters[] = {{"rxCnt", &rx}, {"txCnt", &tx}, {"err", &err}};
    // Each counter has four codes: label not read, wrong label, value not
    // read, value not a number (3-6 for rx, 7-10 for tx, 11-14 for err).
    int code = 3;
    wxString word;
    for (const Counter& counter : counters) {
        if (answer.ReadWord(word)) return code;
        if (word != counter.label) return code + 1;
        if (answer.ReadWord(word)) return code + 2;
        if (!ParseCount(word, counter.value)) return code + 3;
        code += 4;
    }
    return 0;
}

int QueryVersion(const wxString& host, wxString& version) {
    version.clear();
    wxSocketClient client(wxSOCKET_NONE);
    if (const int code = StartQuery(client, host, "msg ver")) return code;
    SessionStreams answer(client);
    wxString line;
    if (answer.ReadLine(line)) return 3;
    if (line != "KOVEN electronic GmbH") return 4;
    wxString word;
    for (int code = 5; code <= 7; ++code) {
        if (answer.ReadWord(word)) return code;
    }
    version = word;  // the third word; the first two are the device's business
    return 0;
}

int QueryRtosVersion(const wxString& host, wxString& version) {
    version.clear();
    wxSocketClient client(wxSOCKET_NONE);
    if (const int code = StartQuery(client, host, "ver")) return code;
    SessionStreams answer(client);
    const wxString marker = "@CHIP-RTOS version";
    wxString line;
    for (int i = 0; i < kRtosLinesToSearch; ++i) {
        if (answer.ReadLine(line)) return 3;
        if (line.Left(marker.length()) == marker) {
            // One character (the blank) after the marker is skipped.
            version = line.Mid(marker.length() + 1);
            return 0;
        }
    }
    return 4;
}

int QueryFtpListing(wxArrayString& lines, const wxString& host) {
    wxSocketClient client(wxSOCKET_NONE);
    // "ver" behind the listing makes the shell print its prompt when the
    // listing is done: that prompt line is the end marker.
    if (const int code = StartQuery(client, host, "msg listftp", "ver")) return code;
    SessionStreams answer(client);
    wxString line;
    for (int i = 0; i < kListingMaxLines; ++i) {
        if (answer.ReadLine(line)) return 8;
        if (line.Left(4) == "A:\\>") return 0;
        if (line.length() >= kListingMinLineLength) lines.Add(line);
    }
    return 0;
}

wxString FindBootFile(const wxString& host, const wxString& fileName) {
    if (fileName.empty()) return wxEmptyString;
    // The name comes from the device's settings file: a CR, LF or NUL in it
    // would end our "dir" line early and run the rest as a second command.
    if (!IsSafeSessionLine(fileName)) return _("none found");

    wxSocketClient client(wxSOCKET_NONE);
    const wxString command = "dir " + fileName;
    if (StartQuery(client, host, command) != 0) return _("connection failed");
    SessionStreams answer(client);
    wxString line;
    if (answer.ReadLine(line)) return _("connection failed");
    if (line.Left(13) != " Directory of") return _("none found");
    if (answer.ReadLine(line)) return _("connection failed");
    const wxString entry = line.Mid(kDirEntryColumn);
    if (entry.empty()) return _("none found");
    if (answer.ReadLine(line)) return _("connection failed");
    if (line.Left(11) == "1 files use") return entry;
    return _("multiple files found!");
}
