// FTP replies, PASV ports and listing lines.
#include "ftp/ftp_reply.h"

#include "core/protocol.h"

#include <wx/strconv.h>
#include <wx/string.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A reply code: three digits, the first 1-5.
bool ReplyCode(const std::string& line, int* code) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
        return false;
    *code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    // Three digits alone give 0-999, so the range check is what rejects "099" or "600"; "421"
    // passes as 421.
    return *code >= 100 && *code < 600;
}

}  // namespace

void FtpReplyReader::Append(const char* data, std::size_t size) { buffer_.append(data, size); }

void FtpReplyReader::Clear() {
    buffer_.clear();
    text_.clear();
    pending_.clear();
    lines_ = 0;
    code_ = 0;
}

// Scans only complete lines of buffer_. text_, pending_ and lines_ carry a reply in progress
// across calls, so a multi-line reply may arrive over many Append calls.
FtpReplyReader::Status FtpReplyReader::Next() {
    std::size_t start = 0;
    Status status = Status::NeedMore;
    for (;;) {
        const std::size_t end = buffer_.find('\n', start);
        if (end == std::string::npos) {
            // An unfinished line counts against the reply's size too, so a
            // line without end cannot grow without limit.
            if (text_.size() + (buffer_.size() - start) > kFtpReplyMaxBytes) status = Status::TooLong;
            break;
        }
        std::string line = buffer_.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The line is counted before the limits are checked, so a reply stops at the first line
        // past either limit.
        if (++lines_ > kFtpReplyMaxLines || text_.size() + line.size() + 1 > kFtpReplyMaxBytes) {
            status = Status::TooLong;
            break;
        }
        if (!text_.empty() || lines_ > 1) text_ += '\n';
        text_ += line;
        int code = 0;
        if (pending_.empty()) {
            // First line: "123 text" ends the reply, "123-text" opens a
            // multi-line one that ends with a line starting "123 ".
            if (!ReplyCode(line, &code)) {
                status = Status::Malformed;
                break;
            }
            // A bare "226" with nothing after the code is a complete reply too.
            if (line.size() == 3 || line[3] == ' ') {
                code_ = code;
                status = Status::Complete;
                break;
            }
            if (line[3] != '-') {
                status = Status::Malformed;
                break;
            }
            pending_ = line.substr(0, 3);
        } else if (line.size() >= 4 && line.compare(0, 3, pending_) == 0 && line[3] == ' ') {
            code_ = (pending_[0] - '0') * 100 + (pending_[1] - '0') * 10 + (pending_[2] - '0');
            status = Status::Complete;
            break;
        }
    }
    // Only the consumed lines are dropped: bytes of a following reply, for example the 226 after a
    // 150, stay for the next call.
    buffer_.erase(0, start);
    if (status == Status::Complete) {
        // The swap leaves the previous reply in text_, so it must be cleared before the next reply
        // is read.
        reply_.swap(text_);
        text_.clear();
        pending_.clear();
        lines_ = 0;
    }
    return status;
}

bool ParsePassivePort(const std::string& reply, std::uint16_t* port) {
    // The six numbers follow the code somewhere in the text; each is read
    // digit by digit so that no value can overflow.
    for (std::size_t start = 4; start < reply.size(); ++start) {
        if (!IsDigit(reply[start]) || (start > 0 && IsDigit(reply[start - 1]))) continue;
        int numbers[6];
        std::size_t at = start;
        int count = 0;
        for (; count < 6; ++count) {
            if (count > 0) {
                if (at >= reply.size() || reply[at] != ',') break;
                ++at;
            }
            if (at >= reply.size() || !IsDigit(reply[at])) break;
            int value = 0;
            std::size_t digits = 0;
            // At most four digits are read, so "1234" stops at 1234 and fails the 255 check; a
            // fifth digit fails the check after the loop.
            while (at < reply.size() && IsDigit(reply[at]) && digits < 4) {
                value = value * 10 + (reply[at] - '0');
                ++at;
                ++digits;
            }
            if (value > 255 || (at < reply.size() && IsDigit(reply[at]))) break;
            numbers[count] = value;
        }
        if (count != 6) continue;
        // For example p1=195 and p2=80 give 195*256+80=50000.
        const int value = numbers[4] * 256 + numbers[5];
        if (value == 0) return false;
        *port = static_cast<std::uint16_t>(value);
        return true;
    }
    return false;
}

void SplitListing(const std::string& bytes, wxArrayString& lines) {
    std::size_t start = 0;
    // Lines are appended to `lines` without clearing it. A final LF adds no empty line, but empty
    // lines in the middle are kept.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r') --stop;
        lines.Add(wxString(bytes.data() + start, wxConvISO8859_1, stop - start));
        start = end + 1;
    }
}
