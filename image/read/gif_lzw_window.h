#pragma once
// One GIF image's LZW data decoded here rather than by giflib, for an image
// that reaches past the screen: only the pixels that land on the screen are
// written out, and a code whose pixels all fall past it costs no more than
// reading it, however many pixels it stands for. A frame of 65535 x 65535
// over a tiny screen then costs its data's size, not its four billion pixels,
// and an image's height costs nothing where its rows are not wanted.
//
// For data giflib decodes, the indices are giflib's: codes widen as giflib
// widens them, and the table stops growing at 4096 entries until a clear
// code. Data that giflib refuses is refused too.

#include <gif_lib.h>

#include <cstdint>
#include <functional>

struct GifWindow {
  int32_t width = 0, height = 0; // the image's sides
  bool interlaced = false;       // rows stored 0, 8, 16 ..., 4, 12 ..., 2, 6 ..., 1, 3 ...
  int32_t columns = 0;           // columns [0, columns) of a row are wanted
  int32_t rows = 0;              // image rows [0, rows) are wanted
};

// Takes the wanted indices of image row row (window.columns of them).
using GifRowSink = std::function<void(int32_t row, const GifPixelType* indices)>;

// Reads the data of the image gif has just described (after
// DGifGetImageDesc) through its last block, and gives onRow each wanted
// row once its wanted indices are all decoded, in stored order. False for
// data that does not decode: a code not yet in the table, the end code or
// the end of the data before the last pixel, or a block cut short.
bool DecodeGifWindow(GifFileType* gif, const GifWindow& window, const GifRowSink& onRow);
