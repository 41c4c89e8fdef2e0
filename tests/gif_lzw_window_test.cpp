// Our LZW decoder against giflib's on the same image data: every wanted row
// handed on once, in stored order, holding giflib's indices; no other row.

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/gif_lzw_window.h"
#include "tests/library_encoders.h"

namespace {

struct Reader {
  const std::string& bytes;
  size_t pos = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count)
{
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->bytes.size() - reader->pos);
  std::copy_n(reader->bytes.data() + reader->pos, n, out);
  reader->pos += n;
  return static_cast<int>(n);
}

// The file opened and its first image described, ready for its data.
GifFileType* OpenAtFirstImage(Reader& reader)
{
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
  EXPECT_TRUE(gif);
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (gif && DGifGetRecordType(gif, &record) == GIF_OK && record == EXTENSION_RECORD_TYPE) {
    int code = 0;
    GifByteType* block = nullptr;
    DGifGetExtension(gif, &code, &block);
    while (block)
      DGifGetExtensionNext(gif, &block);
  }
  EXPECT_EQ(record, IMAGE_DESC_RECORD_TYPE);
  EXPECT_EQ(DGifGetImageDesc(gif), GIF_OK);
  return gif;
}

struct Row {
  int32_t row;
  std::vector<GifPixelType> indices;
  bool operator==(const Row&) const = default;
};

// The rows giflib gives, in stored order, cut to the window.
std::vector<Row> ByGiflib(const std::string& file, const GifWindow& window)
{
  Reader reader{file};
  GifFileType* gif = OpenAtFirstImage(reader);
  std::vector<Row> rows;
  std::vector<GifPixelType> line(static_cast<size_t>(window.width));
  const int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  const int passes = window.interlaced ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t y = passes > 1 ? starts[pass] : 0; y < window.height; y += passes > 1 ? steps[pass] : 1) {
      EXPECT_EQ(DGifGetLine(gif, line.data(), window.width), GIF_OK);
      if (y < window.rows && window.columns > 0)
        rows.push_back({y, {line.begin(), line.begin() + window.columns}});
    }
  DGifCloseFile(gif, nullptr);
  return rows;
}

std::vector<Row> Ours(const std::string& file, const GifWindow& window, bool& decoded, int& next)
{
  Reader reader{file};
  GifFileType* gif = OpenAtFirstImage(reader);
  std::vector<Row> rows;
  decoded = DecodeGifWindow(gif, window, [&](int32_t row, const GifPixelType* indices) {
    rows.push_back({row, {indices, indices + window.columns}});
  });
  // The data is read through its end: the next record follows.
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  next = DGifGetRecordType(gif, &record) == GIF_OK ? record : -1;
  DGifCloseFile(gif, nullptr);
  return rows;
}

std::vector<uint8_t> Noise(int width, int height, int colours, uint32_t seed)
{
  std::vector<uint8_t> indices;
  while (indices.size() < static_cast<size_t>(width) * height) {
    seed = seed * 1103515245 + 12345;
    const size_t run = seed >> 28 < 4 ? 1 + (seed >> 20) % 60 : 1;
    indices.insert(indices.end(), run, static_cast<uint8_t>((seed >> 8) % colours));
  }
  indices.resize(static_cast<size_t>(width) * height);
  return indices;
}

TEST(GifLzwWindow, WantedRowsAsGiflibDecodesThem)
{
  struct Case {
    int width, height, colours;
    int columns, rows;
  };
  const Case cases[] = {
    {37, 41, 4, 10, 9},     {37, 41, 4, 37, 1},  {37, 41, 4, 1, 41},  {37, 41, 4, 0, 41}, {37, 41, 4, 37, 0},
    {300, 200, 256, 17, 3}, {1, 500, 2, 1, 13},  {500, 1, 16, 250, 1}, {64, 64, 2, 63, 63},
  };
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 256; ++i)
    palette.push_back(0xFF000000 | i);
  for (const Case& c : cases)
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " to " << c.columns << " x " << c.rows
                                      << (interlaced ? ", interlaced" : ""));
      const std::string file = test::EncodeGif(
        c.width, c.height, palette,
        {{0, 0, c.width, c.height, Noise(c.width, c.height, c.colours, static_cast<uint32_t>(c.width)), interlaced}});
      const GifWindow window{c.width, c.height, interlaced, c.columns, c.rows};
      bool decoded = false;
      int next = 0;
      EXPECT_EQ(Ours(file, window, decoded, next), ByGiflib(file, window));
      EXPECT_TRUE(decoded);
      EXPECT_EQ(next, TERMINATE_RECORD_TYPE);
    }
}

TEST(GifLzwWindow, DataThatDoesNotDecode)
{
  const std::string good = test::EncodeGif(8, 8, {0xFF000000, 0xFFFFFFFF}, {{0, 0, 8, 8, Noise(8, 8, 2, 3)}});
  // The image data: the minimum code size after the 10-byte descriptor, then
  // blocks; the file ends with the terminating block and the trailer.
  const size_t data = good.find(',') + 10;
  const auto with = [&](const std::string& blocks) { return good.substr(0, data + 1) + blocks + ";"; };
  const std::string cases[] = {
    with(std::string("\x01\x05\x00", 3)),     // the end code first
    with(std::string("\x01\x07\x00", 3)),     // a code the table does not hold yet
    with(std::string("\x01\x04\x00", 3)),     // a clear code and one index: the data ends too soon
    good.substr(0, good.size() - 2),          // the terminating block cut off
  };
  const GifWindow window{8, 8, false, 4, 4};
  for (const std::string& file : cases) {
    SCOPED_TRACE(&file - cases);
    bool decoded = true;
    int next = 0;
    Ours(file, window, decoded, next);
    EXPECT_FALSE(decoded);
  }
}

} // namespace
