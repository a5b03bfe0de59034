// What the command shell sends, taken apart into words and lines without
// trusting it. A pure reader over bytes, as FtpReplyReader is for FTP, so the
// fuzz target runs the very code the session runs.
//
// The shell speaks 8-bit text with telnet bytes mixed in. Its words end at a
// blank or a line end, its lines at a line end; the telnet command bytes
// 0xF0-0xFF separate tokens in both modes (that is all the telnet handling
// there is: negotiation is never answered), and so does a NUL, which never
// ends up in a token. A CR ends a token on its own: waiting for the byte after
// it (an LF or not) would hold a token the shell has finished.
#pragma once

#include <cstddef>
#include <string>

class ShellTokenReader {
public:
    enum class Mode { Word, Line };
    enum class Status {
        NeedMore,  // no token has ended yet: append more bytes, or End()
        Token,     // Token() holds a non-empty token
        Empty,     // a NUL came before any character of a token
        TooLong,   // kSessionTokenMaxBytes read since StartToken() without a token
        Ended,     // the input ended (End()) before a token began
    };

    void Append(const char* data, std::size_t size);
    // No bytes come after the ones appended: a token under way ends with them.
    void End() { ended_ = true; }
    bool Ended() const { return ended_ && next_ == buffer_.size(); }
    // Starts the byte allowance of the next token: separators and empty
    // tokens before it count against it, as the token itself does.
    void StartToken() { consumed_ = 0; }
    // Takes the next token out of the bytes appended so far; a token cut off
    // by NeedMore goes on with the next call.
    Status Next(Mode mode);
    // The last token, one byte per character (ISO-8859-1).
    const std::string& Token() const { return token_; }

private:
    std::string buffer_;
    std::size_t next_ = 0;      // the first byte of buffer_ not taken yet
    std::size_t consumed_ = 0;  // bytes taken since StartToken()
    std::string token_;
    bool inToken_ = false;
    bool ended_ = false;
};
