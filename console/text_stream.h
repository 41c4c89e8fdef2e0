#pragma once
// TextStream: characters over a byte stream, in one of five encodings.
//
// UTF8 encodes each 16-bit code by itself: a surrogate pair goes out as two
// three-byte sequences, and no four-byte sequence is ever written.
// UTF8_JOINED is what the console shows: WriteString writes a surrogate pair
// as the one four-byte sequence of its character (a lone surrogate still as
// three bytes, WriteChar each code by itself), and it reads as UTF8. Reading
// is deliberately lenient: continuation bytes are taken on trust (a line
// feed included), lead bytes 0x80-0xBF act as two-byte leads, and a lead
// byte from 0xF0 up gives 0 after consuming three bytes. Do not "fix" this:
// which byte ends an answer line depends on it.

#include <memory>

#include "console/io_stream.h"
#include "console/text_string.h"

class TextStream : public StreamWrapper {
public:
  enum Encoding : int32_t { LATIN1 = 1, UTF8 = 2, UTF16BE = 3, UTF16LE = 4, UTF8_JOINED = 6 };

  static std::shared_ptr<TextStream> Create(std::shared_ptr<IoStream> stream, int32_t encoding);

  TextStream(std::shared_ptr<IoStream> stream, int32_t encoding)
      : StreamWrapper(std::move(stream)), _encoding(encoding) {}

  void WriteChar(char16_t c);
  // May lie outside 0-65535 for malformed UTF-8.
  int32_t ReadChar();

  void WriteString(const String& text);
  // The text, then CR LF.
  void WriteLine(const String& text);
  // Characters up to a line feed or a character of value 0; CR is dropped
  // wherever it stands. Lines have no length limit.
  String ReadLine();

private:
  int32_t _encoding;
};
