#include "console/text_stream.h"

#include <vector>

namespace {

// The bytes of one 16-bit code in the given encoding; returns their count
// (0 for an unknown encoding). out holds at least three bytes.
int EncodeChar(int32_t encoding, char16_t c, uint8_t* out)
{
  const uint32_t v = c;
  switch (encoding) {
  case TextStream::LATIN1:
    out[0] = static_cast<uint8_t>(v);
    return 1;
  case TextStream::UTF8:
  case TextStream::UTF8_JOINED:
    // Each 16-bit code by itself: surrogates become three-byte sequences.
    if (v < 128) {
      out[0] = static_cast<uint8_t>(v);
      return 1;
    }
    if (v < 2048) {
      out[0] = static_cast<uint8_t>(192 + v / 64);
      out[1] = static_cast<uint8_t>(128 + v % 64);
      return 2;
    }
    out[0] = static_cast<uint8_t>(224 + v / 4096);
    out[1] = static_cast<uint8_t>(128 + (v / 64) % 64);
    out[2] = static_cast<uint8_t>(128 + v % 64);
    return 3;
  case TextStream::UTF16BE:
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
    return 2;
  case TextStream::UTF16LE:
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    return 2;
  default:
    return 0;
  }
}

bool IsHighSurrogate(char16_t c)
{
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The four UTF-8 bytes of the character a surrogate pair stands for.
int EncodePair(char16_t high, char16_t low, uint8_t* out)
{
  const uint32_t v = 0x10000 + ((uint32_t{high} - 0xD800) << 10) + (uint32_t{low} - 0xDC00);
  out[0] = static_cast<uint8_t>(0xF0 + (v >> 18));
  out[1] = static_cast<uint8_t>(0x80 + ((v >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 + ((v >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 + (v & 0x3F));
  return 4;
}

} // namespace

std::shared_ptr<TextStream> TextStream::Create(std::shared_ptr<IoStream> stream, int32_t encoding)
{
  return std::make_shared<TextStream>(std::move(stream), encoding);
}

void TextStream::WriteChar(char16_t c)
{
  uint8_t bytes[3];
  int count = EncodeChar(_encoding, c, bytes);
  if (count > 0)
    _stream->WriteBytes(bytes, count);
}

int32_t TextStream::ReadChar()
{
  const int32_t b0 = _stream->ReadByte();
  switch (_encoding) {
  case LATIN1:
    return b0;
  case UTF8:
  case UTF8_JOINED: {
    // Lenient on purpose: bytes after the lead are taken on trust.
    if (b0 < 0x80)
      return b0;
    const int32_t b1 = _stream->ReadByte();
    if (b0 < 0xE0)
      return (b0 - 192) * 64 + (b1 - 128);
    const int32_t b2 = _stream->ReadByte();
    if (b0 < 0xF0)
      return (b0 - 224) * 4096 + (b1 - 128) * 64 + (b2 - 128);
    return 0;
  }
  case UTF16BE: {
    const int32_t b1 = _stream->ReadByte();
    return b0 * 256 + b1;
  }
  case UTF16LE: {
    const int32_t b1 = _stream->ReadByte();
    return b0 + b1 * 256;
  }
  default:
    return 0;
  }
}

void TextStream::WriteString(const String& text)
{
  // The whole text encoded at once and handed over in large pieces: the
  // same bytes as writing character by character, but for UTF8_JOINED's
  // surrogate pairs.
  constexpr size_t CHUNK_CHARS = 1 << 16;
  std::vector<uint8_t> bytes;
  bytes.reserve(3 * (text.size() < CHUNK_CHARS ? text.size() : CHUNK_CHARS));
  size_t i = 0;
  while (i < text.size()) {
    bytes.clear();
    const size_t end = text.size() - i > CHUNK_CHARS ? i + CHUNK_CHARS : text.size();
    for (; i < end; ++i) {
      uint8_t encoded[4];
      int count = 0;
      if (_encoding == UTF8_JOINED && i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1])) {
        // A pair across the chunk's end stays whole: the next chunk starts after it.
        count = EncodePair(text[i], text[i + 1], encoded);
        ++i;
      } else {
        count = EncodeChar(_encoding, text[i], encoded);
      }
      bytes.insert(bytes.end(), encoded, encoded + count);
    }
    if (!bytes.empty())
      _stream->WriteAll(bytes.data(), bytes.size());
  }
}

void TextStream::WriteLine(const String& text)
{
  WriteString(text + u"\r\n");
}

String TextStream::ReadLine()
{
  String line;
  while (!Eof()) {
    const int32_t c = ReadChar();
    // The terminators are tested on the full value, before the cut to 16 bits.
    if (c == 0 || c == 10)
      break;
    if (c == 13)
      continue;
    line.push_back(static_cast<char16_t>(c & 0xFFFF));
  }
  return line;
}
