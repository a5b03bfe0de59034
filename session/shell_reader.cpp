// Words and lines of the command shell; see shell_reader.h.
#include "session/shell_reader.h"

#include "core/protocol.h"

namespace {

bool IsSeparator(unsigned char byte, ShellTokenReader::Mode mode) {
    return byte == '\n' || byte == '\r' || byte >= 0xF0 ||
           (byte == ' ' && mode == ShellTokenReader::Mode::Word);
}

}  // namespace

void ShellTokenReader::Append(const char* data, std::size_t size) {
    if (next_ == buffer_.size()) {
        buffer_.clear();
        next_ = 0;
    }
    buffer_.append(data, size);
}

ShellTokenReader::Status ShellTokenReader::Next(Mode mode) {
    for (;;) {
        // The allowance is spent before the byte, or the end of the input,
        // that would have finished the token.
        if (consumed_ >= kSessionTokenMaxBytes) {
            inToken_ = false;
            token_.clear();
            return Status::TooLong;
        }
        if (next_ == buffer_.size()) {
            if (!ended_) return Status::NeedMore;
            if (!inToken_) return Status::Ended;
            inToken_ = false;
            return Status::Token;
        }
        const auto byte = static_cast<unsigned char>(buffer_[next_++]);
        ++consumed_;
        if (byte == 0 || IsSeparator(byte, mode)) {
            if (inToken_) {
                inToken_ = false;
                return Status::Token;
            }
            if (byte == 0) return Status::Empty;
            continue;
        }
        if (!inToken_) {
            token_.clear();
            inToken_ = true;
        }
        token_ += static_cast<char>(byte);
    }
}
