// Any bytes an FTP server may send on the control connection, in pieces of
// any size, through the client's own reply reader: every reply it completes
// has a valid code and stays within the reply limits, and a reply beyond
// them is refused instead of growing.
#include "core/protocol.h"
#include "ftp/ftp_reply.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces the socket hands over.
    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    FtpReplyReader reader;
    for (;;) {
        const FtpReplyReader::Status status = reader.Next();
        if (status == FtpReplyReader::Status::Complete) {
            FUZZ_CHECK(reader.Code() >= 100 && reader.Code() < 600);
            FUZZ_CHECK(reader.Text().size() <= kFtpReplyMaxBytes);
            FUZZ_CHECK(reader.Text().compare(0, 3, std::to_string(reader.Code())) == 0);
            continue;
        }
        if (status != FtpReplyReader::Status::NeedMore) break;  // the client drops the connection
        if (left == 0) break;
        const std::size_t take = left < piece ? left : piece;
        reader.Append(bytes, take);
        bytes += take;
        left -= take;
    }
    return 0;
}
