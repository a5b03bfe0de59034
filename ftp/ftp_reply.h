// What an FTP server sends, taken apart without trusting it: replies on the
// control connection, the port of a 227 (PASV) reply and the lines of a
// listing. Pure functions over bytes, so the fuzz targets run the very code
// the client runs.
#pragma once

#include <wx/arrstr.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Assembles replies from the bytes of the control connection as they arrive.
// Replies may come together (150 and 226 of a short transfer); bytes after
// one reply stay for the next.
class FtpReplyReader {
public:
    enum class Status {
        NeedMore,   // no complete reply yet: read more bytes
        Complete,   // Code() and Text() hold the reply
        Malformed,  // not an FTP reply
        TooLong,    // longer than kFtpReplyMaxBytes or kFtpReplyMaxLines
    };

    void Append(const char* data, std::size_t size);
    // Takes the next reply out of the bytes appended so far.
    Status Next();
    // The last complete reply: its code (100-599) and all its lines, joined
    // by '\n', line ends removed.
    int Code() const { return code_; }
    const std::string& Text() const { return reply_; }
    // Forgets everything, buffered bytes included.
    void Clear();

private:
    std::string buffer_;
    std::string reply_;     // the last complete reply
    std::string text_;      // lines of the reply being read
    std::string pending_;   // its code while the reply is incomplete
    int lines_ = 0;
    int code_ = 0;
};

// The port of a 227 reply ("227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)").
// The address is never used: the data connection goes to the host we talk
// to. False when the reply holds no six numbers of 0-255 or the port is 0.
bool ParsePassivePort(const std::string& reply, std::uint16_t* port);

// The lines of a listing as the data connection delivered them: split at LF,
// a CR before it removed, bytes read as ISO-8859-1. A last line without LF
// counts as a line.
void SplitListing(const std::string& bytes, wxArrayString& lines);
