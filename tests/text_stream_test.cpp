/*
 * Checks how text becomes bytes and bytes become text, first against a stream in memory, then
 * against CStandardIO on pipes. A Fixture ties a TextStream to a MemoryStream that the test can
 * inspect: writing tests look at the bytes collected, reading tests preload them and look at how
 * far the position moved. Whether the memory stream is positioned decides if the end of data shows
 * as Eof or as a StreamReadException. Over pipes, output has to be flushed before it can be read,
 * and the write end closed before a reader sees the end.
 */
#include "console/text_stream.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/standard_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes in memory. Positioned: Pos and Size are real, so Eof is true at the
// end of the data. Unpositioned: keeps the IoStreams defaults (Pos -1, Size 0)
// like the standard stream, so Eof is never true and reading past the end
// fails in ReadBytes.
class MemoryStream : public IoStream {
public:
  explicit MemoryStream(Bytes initial = {}, bool positioned = true)
      : data(std::move(initial)), _positioned(positioned)
  {
  }

  int64_t Pos() override { return _positioned ? static_cast<int64_t>(pos) : -1; }
  int64_t Size() override { return _positioned ? static_cast<int64_t>(data.size()) : 0; }

  // Gives what is left, down to 0 bytes at the end, without raising an error itself. pos moves
  // nowhere else and never passes data.size(), so the subtraction cannot wrap; count must not be
  // negative.
  int32_t Read(void* buffer, int32_t count) override
  {
    size_t take = std::min(static_cast<size_t>(count), data.size() - pos);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(pos), take, static_cast<uint8_t*>(buffer));
    pos += take;
    ++readCalls;
    return static_cast<int32_t>(take);
  }

  // Appends at the end of data wherever pos stands, so preloaded input and written output would
  // mix if one stream served both.
  int32_t Write(const void* buffer, int32_t count) override
  {
    auto* in = static_cast<const uint8_t*>(buffer);
    data.insert(data.end(), in, in + count);
    ++writeCalls;
    return count;
  }

  Bytes data;
  size_t pos = 0;
  int readCalls = 0;
  // Lets a test see how many pieces a string was handed over in, which the bytes alone do not
  // show.
  int writeCalls = 0;

private:
  bool _positioned;
};

struct Fixture {
  explicit Fixture(int32_t encoding, Bytes input = {}, bool positioned = true)
      : memory(std::make_shared<MemoryStream>(std::move(input), positioned)),
        text(TextStream::Create(memory, encoding))
  {
  }
  // Must stay declared before text: members are initialised in this order, and text is created
  // from memory.
  std::shared_ptr<MemoryStream> memory;
  std::shared_ptr<TextStream> text;
};

Bytes Written(int32_t encoding, char16_t c)
{
  Fixture f(encoding);
  f.text->WriteChar(c);
  return f.memory->data;
}

// ---------------------------------------------------------------- writing

TEST(TextStreamWrite, CharTables)
{
  struct Case {
    int32_t encoding;
    char16_t c;
    Bytes bytes;
  };
  // The UTF8 rows sit on both sides of the length changes at 0x80 and 0x800. U+20AC splits into
  // the bits 0010, 000010 and 101100, giving E2 82 AC, while LATIN1 keeps its low byte AC.
  // Encodings 0 and 5 are unknown and write nothing.
  const std::vector<Case> cases = {
    {TextStream::LATIN1, u'A', {0x41}},
    {TextStream::LATIN1, u'\u00E4', {0xE4}},
    {TextStream::LATIN1, u'\u20AC', {0xAC}},
    {TextStream::LATIN1, u'\0', {0x00}},
    {TextStream::UTF8, u'\0', {0x00}},
    {TextStream::UTF8, u'A', {0x41}},
    {TextStream::UTF8, 0x7F, {0x7F}},
    {TextStream::UTF8, 0x80, {0xC2, 0x80}},
    {TextStream::UTF8, u'\u00E4', {0xC3, 0xA4}},
    {TextStream::UTF8, 0x7FF, {0xDF, 0xBF}},
    {TextStream::UTF8, 0x800, {0xE0, 0xA0, 0x80}},
    {TextStream::UTF8, u'\u20AC', {0xE2, 0x82, 0xAC}},
    {TextStream::UTF8, 0xD83D, {0xED, 0xA0, 0xBD}},
    {TextStream::UTF8, 0xDE00, {0xED, 0xB8, 0x80}},
    {TextStream::UTF8, 0xFFFF, {0xEF, 0xBF, 0xBF}},
    {TextStream::UTF16BE, u'A', {0x00, 0x41}},
    {TextStream::UTF16BE, u'\u20AC', {0x20, 0xAC}},
    {TextStream::UTF16BE, 0xFFFE, {0xFF, 0xFE}},
    {TextStream::UTF16LE, u'A', {0x41, 0x00}},
    {TextStream::UTF16LE, u'\u20AC', {0xAC, 0x20}},
    {TextStream::UTF16LE, 0xFFFE, {0xFE, 0xFF}},
    {0, u'A', {}},
    {5, u'\u20AC', {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Written(c.encoding, c.c), c.bytes) << "encoding " << c.encoding << ", code " << int(c.c);
}

TEST(TextStreamWrite, SurrogatePairAsTwoThreeByteSequences)
{
  Fixture f(TextStream::UTF8);
  // Each half goes through the three-byte form by itself; UTF8_JOINED, tested next, would write
  // one four-byte character.
  f.text->WriteString(u"\xD83D\xDE00");
  EXPECT_EQ(f.memory->data, (Bytes{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
}

// What the console shows: a surrogate pair is one character, four bytes;
// anything else goes out as UTF8 writes it.
TEST(TextStreamWrite, JoinedUtf8WritesPairsAsOneCharacter)
{
  const String chunk(1 << 16, u'a'); // WriteString's piece: a pair across its end
  // With 65,535 letters in front, the high surrogate is the last code of the first 65,536 and the
  // low one opens the next piece, so the pair is joined only if the half is carried over.
  const std::string pieceEnd(chunk.size() - 1, 'a');
  // D83D DC7E is 0x10000 + 0x3D * 0x400 + 0x7E = 0x1F47E; the next two rows are the lowest and
  // highest characters a pair can give. Literals are split before a "b" because it would otherwise
  // be read as one more hex digit of the escape.
  const std::vector<std::pair<String, std::string>> cases = {
      {u"\xD83D\xDC7E", "\xF0\x9F\x91\xBE"},                         // U+1F47E
      {u"\xD800\xDC00", "\xF0\x90\x80\x80"},                         // U+10000
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},                         // U+10FFFF
      {u"a\xD83D\xDC7E\xD83D\xDC7E" u"b", "a\xF0\x9F\x91\xBE\xF0\x9F\x91\xBE" "b"}, // two in a row
      {u"\xD83D", "\xED\xA0\xBD"},                                    // lone surrogates keep their bytes
      {u"\xDC7E\xD83D", "\xED\xB1\xBE\xED\xA0\xBD"},                   // a low before a high is no pair
      {u"\xD83Dx\xDC7E", "\xED\xA0\xBDx\xED\xB1\xBE"},
      {u"\xD83D\xD83D\xDC7E", "\xED\xA0\xBD\xF0\x9F\x91\xBE"},
      {u"\u00E4\u20AC\uFFFF", "\xC3\xA4\xE2\x82\xAC\xEF\xBF\xBF"},
      {chunk.substr(1) + u"\xD83D\xDC7E" + u"z", pieceEnd + "\xF0\x9F\x91\xBE" + "z"},
  };
  for (const auto& [text, expected] : cases) {
    Fixture f(TextStream::UTF8_JOINED);
    f.text->WriteString(text);
    EXPECT_EQ(f.memory->data, Bytes(expected.begin(), expected.end())) << expected.substr(0, 16);
  }
  // Reading is UTF8's, lenient as ever.
  for (const Bytes& input : {Bytes{0xF0, 0x9F, 0x91, 0xBE, 0x41}, Bytes{0xED, 0xA0, 0xBD, 0xE4, 0x0A, 0x0A}}) {
    Fixture joined(TextStream::UTF8_JOINED, input), plain(TextStream::UTF8, input);
    // Both streams advance in step, so joined must reach its end together with plain.
    while (!plain.text->Eof())
      EXPECT_EQ(joined.text->ReadChar(), plain.text->ReadChar());
    EXPECT_TRUE(joined.text->Eof());
  }
}

TEST(TextStreamWrite, WriteStringMatchesCharByChar)
{
  String text;
  // Steps of 7 sample the whole 16-bit range, surrogate codes included, without writing all 65,536
  // codes for every encoding.
  for (uint32_t c = 0; c < 0x10000; c += 7)
    text.push_back(static_cast<char16_t>(c));
  text += u"\xD83D\xDE00\u00E4\u20AC";
  for (int32_t encoding : {1, 2, 3, 4, 0, 9}) {
    Fixture whole(encoding);
    whole.text->WriteString(text);
    Fixture single(encoding);
    for (char16_t c : text)
      single.text->WriteChar(c);
    EXPECT_EQ(whole.memory->data, single.memory->data) << "encoding " << encoding;
  }
}

TEST(TextStreamWrite, WriteStringHandsOverInOnePiece)
{
  Fixture f(TextStream::UTF8);
  f.text->WriteString(u"Bild \"a.png\" (1)");
  EXPECT_EQ(f.memory->writeCalls, 1);
  f.text->WriteString(u"");
  // An empty string causes no write at all, so the count stays at 1.
  EXPECT_EQ(f.memory->writeCalls, 1);
}

TEST(TextStreamWrite, WriteLineEndsWithCrLf)
{
  Fixture f(TextStream::UTF8);
  f.text->WriteLine(u"Bild \"a.png\" (1)");
  std::string expected = "Bild \"a.png\" (1)\r\n";
  ASSERT_EQ(expected.size(), 18u);
  EXPECT_EQ(f.memory->data, Bytes(expected.begin(), expected.end()));

  Fixture empty(TextStream::UTF8);
  empty.text->WriteLine(u"");
  EXPECT_EQ(empty.memory->data, (Bytes{13, 10}));

  Fixture wide(TextStream::UTF16LE);
  // The line end is encoded like the text, so CR and LF take two bytes each here.
  wide.text->WriteLine(u"a");
  EXPECT_EQ(wide.memory->data, (Bytes{'a', 0, 13, 0, 10, 0}));
}

TEST(TextStreamWrite, PromptBytes)
{
  Fixture f(TextStream::UTF8);
  f.text->WriteString(u"|> ");
  EXPECT_EQ(f.memory->data, (Bytes{0x7C, 0x3E, 0x20}));
}

// ---------------------------------------------------------------- reading

std::vector<int32_t> ReadAll(int32_t encoding, Bytes input)
{
  // The stream has to be positioned: without a real size Eof would stay false and the loop would
  // end in an exception.
  Fixture f(encoding, std::move(input));
  std::vector<int32_t> result;
  while (!f.text->Eof())
    result.push_back(f.text->ReadChar());
  return result;
}

TEST(TextStreamRead, CharTables)
{
  struct Case {
    int32_t encoding;
    Bytes input;
    std::vector<int32_t> chars;
  };
  // The lead byte alone sets the length, and each later byte counts as its value minus 128, even
  // below 0. E4 0A 0A is 4 * 4096 - 118 * 64 - 118 = 8714, or 0x220A. After F0 9F 98 has given 0,
  // the 80 left over acts as a lead and takes the 41 with it.
  const std::vector<Case> cases = {
    {TextStream::LATIN1, {0x41, 0xE4, 0xFF, 0x00}, {0x41, 0xE4, 0xFF, 0x00}},
    {TextStream::UTF8, {0x41, 0x7F}, {0x41, 0x7F}},
    {TextStream::UTF8, {0xC3, 0xA4}, {0xE4}},
    {TextStream::UTF8, {0xE2, 0x82, 0xAC}, {0x20AC}},
    {TextStream::UTF8, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {0xD83D, 0xDE00}},
    {TextStream::UTF8, {0xEF, 0xBF, 0xBF}, {0xFFFF}},
    // Lenient: continuation bytes taken on trust, a line feed included.
    {TextStream::UTF8, {0xE4, 0x0A, 0x0A}, {0x220A}},
    {TextStream::UTF8, {0xC3, 0x0A}, {(0xC3 - 192) * 64 + (0x0A - 128)}},
    // Lead bytes 0x80-0xBF act as two-byte leads, giving values below 0.
    {TextStream::UTF8, {0x80, 0x80}, {(0x80 - 192) * 64}},
    {TextStream::UTF8, {0xBF, 0x41}, {(0xBF - 192) * 64 + (0x41 - 128)}},
    // Lead bytes from 0xF0 up: 0 after three bytes.
    {TextStream::UTF8, {0xF0, 0x9F, 0x98, 0x80, 0x41}, {0, (0x80 - 192) * 64 + (0x41 - 128)}},
    {TextStream::UTF8, {0xFF, 0xFF, 0xFF}, {0}},
    {TextStream::UTF8, {0xEF, 0xFF, 0xFF}, {15 * 4096 + 127 * 64 + 127}},
    {TextStream::UTF16BE, {0x20, 0xAC, 0x00, 0x41}, {0x20AC, 0x41}},
    {TextStream::UTF16LE, {0xAC, 0x20, 0x41, 0x00}, {0x20AC, 0x41}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadAll(c.encoding, c.input), c.chars) << "encoding " << c.encoding;
}

TEST(TextStreamRead, UnknownEncodingGivesZeroAfterOneByte)
{
  Fixture f(7, {0x41, 0x42});
  EXPECT_EQ(f.text->ReadChar(), 0);
  // One byte is used up even so, which lets a loop that reads until Eof come to an end.
  EXPECT_EQ(f.memory->pos, 1u);
}

TEST(TextStreamRead, F0LeadCutsFourByteSequence)
{
  // F0 9F 98 80 LF: the line ends after three bytes with an empty answer;
  // 0x80 starts the next read.
  Fixture f(TextStream::UTF8, {0xF0, 0x9F, 0x98, 0x80, 0x0A});
  EXPECT_EQ(f.text->ReadLine(), u"");
  EXPECT_EQ(f.memory->pos, 3u);
  // The line feed is taken as the second byte of a pair, giving -4096 - 118 = -4214, so it no
  // longer ends a line.
  EXPECT_EQ(f.text->ReadChar(), (0x80 - 192) * 64 + (0x0A - 128));
}

TEST(TextStreamRead, ReadsByteByByteFromWrappedStream)
{
  Fixture f(TextStream::UTF8, {'a', 'b', '\n', 'c'});
  EXPECT_EQ(f.text->ReadLine(), u"ab");
  // The "c" is still unread in the wrapped stream: nothing is fetched ahead of the line feed.
  EXPECT_EQ(f.memory->pos, 3u);
}

struct LineCase {
  const char* name;
  Bytes input;
  std::vector<String> lines; // read in order
  size_t restAt;             // position of the wrapped stream afterwards
};

TEST(TextStreamReadLine, Cases)
{
  // LF and NUL end a line and are consumed, and CR is dropped wherever it stands. In "e4 0a 0a"
  // both line feeds belong to a character, so the line runs on to the last 10. The F0 sequence
  // decodes to 0 and therefore ends its line like a NUL, with two bytes left unread. At the end of
  // a positioned stream a further read gives an empty line.
  const std::vector<LineCase> cases = {
    {"crlf", {'2', '5', '5', ',', '0', ',', '2', '5', '5', 13, 10}, {u"255,0,255"}, 11},
    {"lf", {'2', '5', '5', ',', '0', ',', '2', '5', '5', 10}, {u"255,0,255"}, 10},
    {"cr inside", {'1', 13, '2', 10}, {u"12"}, 4},
    {"cr only", {13, 13, 10}, {u""}, 3},
    {"nul ends", {'1', '2', 0, '3', '4', 10}, {u"12", u"34"}, 6},
    {"c3 a4 lf", {0xC3, 0xA4, 10}, {u"\u00E4"}, 3},
    {"e4 0a 0a", {0xE4, 0x0A, 0x0A, 'x', 10}, {u"\u220Ax"}, 5},
    {"f0 sequence", {0xF0, 0x9F, 0x98, 0x80, 10}, {u""}, 3},
    {"two lines", {'a', 10, 'b', 13, 10}, {u"a", u"b"}, 5},
    {"empty line", {10, 'b', 10}, {u"", u"b"}, 3},
    {"eof ends a positioned stream", {'a', 'b'}, {u"ab", u""}, 2},
    {"surrogates", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 10}, {u"\xD83D\xDE00"}, 7},
  };
  for (const auto& c : cases) {
    Fixture f(TextStream::UTF8, c.input);
    for (const auto& line : c.lines)
      EXPECT_EQ(f.text->ReadLine(), line) << c.name;
    EXPECT_EQ(f.memory->pos, c.restAt) << c.name;
  }
}

TEST(TextStreamReadLine, TerminatorsTestedBeforeCutTo16Bits)
{
  // EF C0 8A is 65546, EF C0 8D is 65549, EF C0 80 is 65536: their low 16
  // bits are 10, 13 and 0, yet none of them ends the line or is dropped.
  Fixture f(TextStream::UTF8, {0xEF, 0xC0, 0x8A, 0xEF, 0xC0, 0x8D, 0xEF, 0xC0, 0x80, 'z', 10, 'n', 10});
  // The explicit length keeps the NUL and what follows it in the expected text.
  EXPECT_EQ(f.text->ReadLine(), String(u"\n\r\0z", 4));
  EXPECT_EQ(f.text->ReadLine(), u"n");

  // A malformed two-byte sequence gives a negative value, kept as its low
  // 16 bits.
  Fixture g(TextStream::UTF8, {0x80, 0x80, 10});
  String line = g.text->ReadLine();
  ASSERT_EQ(line.size(), 1u);
  // The value is -64 * 64 = -4096, whose low 16 bits are 0xF000.
  EXPECT_EQ(line[0], static_cast<char16_t>(((0x80 - 192) * 64) & 0xFFFF));
}

TEST(TextStreamReadLine, OtherEncodings)
{
  Fixture be(TextStream::UTF16BE, {0x00, 'a', 0x00, 13, 0x20, 0xAC, 0x00, 10, 0x00, 'b'});
  // CR and LF are recognised as whole two-byte codes; the zero bytes beside them do not count as
  // NULs.
  EXPECT_EQ(be.text->ReadLine(), u"a\u20AC");
  EXPECT_EQ(be.text->ReadLine(), u"b");

  // 0x0A00 is not a line feed in UTF16LE... but 0x0A, 0x00 is.
  Fixture le(TextStream::UTF16LE, {0x00, 0x0A, 'x', 0x00, 0x0A, 0x00});
  EXPECT_EQ(le.text->ReadLine(), u"\x0A00x");

  Fixture latin(TextStream::LATIN1, {0xE4, 13, 10});
  EXPECT_EQ(latin.text->ReadLine(), u"\u00E4");
}

TEST(TextStreamReadLine, EndOfDataRaisesReadException)
{
  // Like the standard stream: Eof never becomes true.
  Fixture f(TextStream::UTF8, {'a', 'b'}, false);
  // The "ab" already read is lost: a line without its end is not returned once reading fails.
  EXPECT_THROW(f.text->ReadLine(), StreamReadException);

  Fixture empty(TextStream::UTF8, {}, false);
  EXPECT_THROW(empty.text->ReadLine(), StreamReadException);

  // The data stops inside a three-byte character, yet the complete line before it is still
  // delivered.
  Fixture cut(TextStream::UTF8, {'a', 10, 0xE2, 0x82}, false);
  EXPECT_EQ(cut.text->ReadLine(), u"a");
  EXPECT_THROW(cut.text->ReadLine(), StreamReadException);
}

TEST(TextStreamReadLine, LongLines)
{
  // The lengths lie around 1024, at its double and far beyond, so a line that outgrows a fixed
  // buffer would show.
  for (size_t length : {1023u, 1024u, 1025u, 2048u, 5000u, 100000u}) {
    Bytes input;
    String expected;
    for (size_t i = 0; i < length; ++i) {
      // Mixing three-byte and one-byte characters makes byte and character counts differ: 1023
      // characters take 341 * 3 + 682 = 1705 bytes.
      char16_t c = i % 3 == 0 ? u'\u20AC' : static_cast<char16_t>(u'a' + i % 26);
      expected.push_back(c);
    }
    Fixture writer(TextStream::UTF8);
    writer.text->WriteLine(expected);
    writer.text->WriteLine(u"next");
    // The stream is unpositioned, so reading beyond the last line feed would throw instead of
    // passing unnoticed.
    Fixture f(TextStream::UTF8, writer.memory->data, false);
    EXPECT_EQ(f.text->ReadLine(), expected) << length;
    EXPECT_EQ(f.text->ReadLine(), u"next") << length;
  }
}

// ------------------------------------------------- over the standard stream

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe()
  {
    CloseRead();
    CloseWrite();
  }
  void CloseRead()
  {
    if (fd[0] >= 0)
      ::close(fd[0]);
    // Marks the end as closed, so that the destructor does not close the number again after the
    // system may have given it to another file.
    fd[0] = -1;
  }
  void CloseWrite()
  {
    if (fd[1] >= 0)
      ::close(fd[1]);
    fd[1] = -1;
  }
  // Nobody reads while this writes, so the bytes must fit in the pipe or the call would block.
  void Put(const std::string& bytes) { ASSERT_EQ(::write(fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Reads until the end of data, which comes once the write end is closed; with it still open,
  // this would wait forever.
  std::string Take()
  {
    std::string result;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd[0], buffer, sizeof buffer)) > 0)
      result.append(buffer, static_cast<size_t>(got));
    return result;
  }
  int fd[2] = {-1, -1};
};

TEST(StandardIO, NoPositionSoNeverEof)
{
  CStandardIO io(-1, -1);
  EXPECT_EQ(io.Pos(), -1);
  EXPECT_EQ(io.Size(), 0);
  // A loop on Eof therefore does not stop at the end of standard input; the end shows as a
  // StreamReadException from the read.
  EXPECT_FALSE(io.Eof());
}

TEST(StandardIO, LinesStayBufferedForNextRead)
{
  Pipe in, out;
  in.Put("255,0,255\r\n0,0,0\nrest");
  // With the write end closed, the third ReadLine meets the end of data instead of waiting for
  // more.
  in.CloseWrite();
  auto text = TextStream::Create(std::make_shared<CStandardIO>(in.fd[0], out.fd[1]), TextStream::UTF8);
  EXPECT_FALSE(text->Eof());
  EXPECT_EQ(text->ReadLine(), u"255,0,255");
  EXPECT_EQ(text->ReadLine(), u"0,0,0");
  // The last line lacks its LF: lost with the read error.
  EXPECT_THROW(text->ReadLine(), StreamReadException);
  EXPECT_THROW(text->ReadLine(), StreamReadException);
}

TEST(StandardIO, OutputLeavesOnFlushOnly)
{
  Pipe out;
  // Lets a read from the empty pipe return -1 at once, where a blocking one would hang before the
  // flush.
  ASSERT_EQ(::fcntl(out.fd[0], F_SETFL, O_NONBLOCK), 0);
  auto text = TextStream::Create(std::make_shared<CStandardIO>(-1, out.fd[1]), TextStream::UTF8);
  text->WriteString(u"|> ");
  text->WriteLine(u"\u00E4");
  char buffer[16];
  EXPECT_EQ(::read(out.fd[0], buffer, sizeof buffer), -1); // nothing yet
  text->Flush();
  // Three bytes of prompt, two for U+00E4 and two for CR LF make 7.
  ASSERT_EQ(::read(out.fd[0], buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer, 7), "|> \xC3\xA4\r\n");
}

TEST(StandardIO, FlushWritesEverything)
{
  Pipe out;
  auto io = std::make_shared<CStandardIO>(-1, out.fd[1]);
  auto text = TextStream::Create(io, TextStream::UTF8);
  text->WriteString(u"|> ");
  text->WriteLine(u"\u00E4\u20AC");
  text->Flush();
  out.CloseWrite();
  EXPECT_EQ(out.Take(), "|> \xC3\xA4\xE2\x82\xAC\r\n");
}

TEST(StandardIO, LargeOutputThroughPipe)
{
  // More than a pipe holds: written while a child reads the other end.
  Pipe out;
  std::string big(1 << 20, 'x');
  auto io = std::make_shared<CStandardIO>(-1, out.fd[1]);
  // This must do no more than buffer: no one reads yet, and writing 1 MiB to the pipe would block
  // before the fork.
  io->WriteBytes(big.data(), static_cast<int32_t>(big.size()));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child gives up its copy of the write end first, or its reads would never see the end of
  // data. It leaves through _exit, which skips the destructors and exit handlers of the copied
  // test process.
  if (child == 0) {
    ::close(out.fd[1]);
    size_t total = 0;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(out.fd[0], buffer, sizeof buffer)) > 0)
      total += static_cast<size_t>(got);
    ::_exit(total == big.size() ? 0 : 1);
  }
  out.CloseRead();
  io->Flush();
  // Has to come before waitpid: the child counts bytes until the end of data, so with the write
  // end open both processes would wait on each other.
  out.CloseWrite();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StandardIO, ReaderGoneRaisesWriteException)
{
  // Without this the write to a pipe without a reader would kill the test process; now it fails
  // with an error that Flush can turn into an exception. The setting holds for the whole process
  // and is not restored.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe out;
  out.CloseRead();
  auto text = TextStream::Create(std::make_shared<CStandardIO>(-1, out.fd[1]), TextStream::UTF8);
  // Succeeds although the reader has gone, because the bytes are just buffered; the failure
  // appears in Flush.
  text->WriteLine(u"hello");
  EXPECT_THROW(text->Flush(), StreamWriteException);
  // The failed bytes are dropped: an empty flush succeeds.
  EXPECT_NO_THROW(text->Flush());
}

TEST(StandardIO, ReadFromBadDescriptorIsEndOfInput)
{
  CStandardIO io(-1, -1);
  uint8_t b;
  // The failed read counts as 0 bytes; it takes ReadByte, which needs its byte, to raise the
  // exception.
  EXPECT_EQ(io.Read(&b, 1), 0);
  EXPECT_THROW(io.ReadByte(), StreamReadException);
}

} // namespace
