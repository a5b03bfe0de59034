// The shell's token reader: a table of byte streams and the tokens they give,
// word and line mode, the separators, NUL, the end of the input and the byte
// allowance of one token at its edge.
#include "core/protocol.h"
#include "session/shell_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Mode = ShellTokenReader::Mode;
using Status = ShellTokenReader::Status;

// What one read gave: the token, or the status in brackets.
std::string Read(ShellTokenReader& reader, Mode mode) {
    reader.StartToken();
    for (;;) {
        switch (reader.Next(mode)) {
        case Status::Token: return reader.Token();
        case Status::Empty: continue;  // skipped, as the connection does
        case Status::NeedMore: return "[need more]";
        case Status::TooLong: return "[too long]";
        case Status::Ended: return "[ended]";
        }
    }
}

struct Row {
    const char* name;
    std::string bytes;
    bool ended;  // the shell hung up after the bytes
    std::vector<Mode> modes;
    std::vector<std::string> expected;
};

}  // namespace

TEST(ShellTokenReader, TableOfStreams) {
    const std::string limit(kSessionTokenMaxBytes - 1, 'x');
    const Row rows[] = {
        {"words at blanks and line ends", "Username: \r\nabc\rdef\n", false,
         {Mode::Word, Mode::Word, Mode::Word, Mode::Word},
         {"Username:", "abc", "def", "[need more]"}},
        {"a line keeps its blanks", "  Directory of A:\\ \r\nnext", true,
         {Mode::Line, Mode::Line, Mode::Line}, {"  Directory of A:\\ ", "next", "[ended]"}},
        {"blank lines are skipped", "\r\n\r\n\n\rKOVEN\r\n", false, {Mode::Line}, {"KOVEN"}},
        {"telnet bytes separate", "\xff\xfd\x01Username:\xff\xf1x", true,
         {Mode::Word, Mode::Word, Mode::Word}, {"\x01Username:", "x", "[ended]"}},
        {"NUL ends a token and never is one", std::string("a\0\0b", 4), true,
         {Mode::Line, Mode::Line, Mode::Line}, {"a", "b", "[ended]"}},
        {"a tab is no separator", "a\tb c", true, {Mode::Word, Mode::Word}, {"a\tb", "c"}},
        {"8-bit bytes below the telnet range stay", "M\xdcLLER\xef\r", false, {Mode::Word},
         {"M\xdcLLER\xef"}},
        {"a token cut off waits for more", "Pass", false, {Mode::Word}, {"[need more]"}},
        {"the end of the input ends a token", "Pass", true, {Mode::Word, Mode::Word},
         {"Pass", "[ended]"}},
        {"nothing but separators before the end", " \r\n\xff", true, {Mode::Word}, {"[ended]"}},
        {"longest token with its separator", limit + "\r", false, {Mode::Line}, {limit}},
        {"longest token ended by the hang-up", limit, true, {Mode::Line}, {limit}},
        {"one byte more", limit + "x\r", false, {Mode::Line}, {"[too long]"}},
        {"separators before the token count", "\r\n" + limit + "\r", false, {Mode::Line},
         {"[too long]"}},
        {"each token has its own allowance", limit + "\r" + limit + "\r", false,
         {Mode::Line, Mode::Line}, {limit, limit}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShellTokenReader reader;
        reader.Append(row.bytes.data(), row.bytes.size());
        if (row.ended) reader.End();
        std::vector<std::string> got;
        for (Mode mode : row.modes) got.push_back(Read(reader, mode));
        EXPECT_EQ(got, row.expected);
    }
}

// The bytes arrive one at a time, as the connection takes them: the same
// tokens, and a token goes on across the pieces.
TEST(ShellTokenReader, BytesOneAtATimeGiveTheSameTokens) {
    const std::string bytes = "\xff\xfb\x01Username: tel\r\n";
    ShellTokenReader reader;
    std::vector<std::string> got;
    reader.StartToken();
    for (char byte : bytes) {
        reader.Append(&byte, 1);
        const Status status = reader.Next(Mode::Word);
        if (status == Status::Token) {
            got.push_back(reader.Token());
            reader.StartToken();
        } else {
            EXPECT_EQ(status, Status::NeedMore);
        }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"\x01Username:", "tel"}));
}
