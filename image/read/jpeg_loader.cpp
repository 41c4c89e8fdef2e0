// JPEG files through libjpeg, scanlines decoded straight into the pixmap.
//
// libjpeg reports fatal errors through error_exit, which jumps back to the
// setjmp in JpegRead::Decode. Everything the decode owns lives in JpegRead,
// so the jump crosses no frame holding an object with a destructor. libjpeg
// never prints: every message routine is silent and warnings change nothing.
// Memory that cannot be had, for the pixels or inside libjpeg, is recorded in
// JpegRead too and raised as std::bad_alloc once libjpeg's structures are
// gone (jump_decode.h).

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "image/file_stream.h"
#include "image/image_size.h"
#include "image/read/jump_decode.h"
#include "image/read/pixmap_loader.h"

namespace {

constexpr int32_t JPEG_READ_BUFFER_BYTES = 4096;

// The most scans a file may have. Every scan of a progressive file passes
// over the whole image, so a small file of many tiny scans would take time
// out of all proportion to its size; real encoders write about ten.
constexpr int MAX_JPEG_SCANS = 1000;

// libjpeg calls the monitor as it reads; it stops the decode once the file
// has shown more scans than MAX_JPEG_SCANS.
struct JpegProgress {
  jpeg_progress_mgr mgr;
  bool tooManyScans;
};

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf exit;
};

[[noreturn]] void ExitDecode(j_common_ptr cinfo)
{
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->exit, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void OutputNothing(j_common_ptr) {}
void FormatNothing(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

void ResetErrors(j_common_ptr cinfo)
{
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

[[noreturn]] void FailWith(j_decompress_ptr cinfo, J_MESSAGE_CODE code)
{
  cinfo->err->msg_code = code;
  cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  std::abort(); // error_exit never returns
}

struct JpegSource {
  jpeg_source_mgr mgr;
  IoStream* stream;
  DecodeFailure* failure; // where an exception from the stream goes
  bool started;            // a byte has arrived since init_source
  JOCTET buffer[JPEG_READ_BUFFER_BYTES];
};

JpegSource& SourceOf(j_decompress_ptr cinfo)
{
  return *reinterpret_cast<JpegSource*>(cinfo->src);
}

// Up to count bytes, 0 at the end of the data, -1 when the stream fails.
// Never lets an exception out: the caller is a libjpeg frame. One that is
// not the stream's is recorded.
int32_t ReadSome(JpegSource& source, int32_t count) noexcept
{
  try {
    return source.stream->Read(source.buffer, count);
  } catch (const StreamException&) {
    return -1;
  } catch (...) {
    source.failure->Record(std::current_exception());
    return -1;
  }
}

void InitSource(j_decompress_ptr cinfo)
{
  SourceOf(cinfo).started = false;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
  JpegSource& source = SourceOf(cinfo);
  int32_t count = ReadSome(source, JPEG_READ_BUFFER_BYTES);
  if (count < 0)
    FailWith(cinfo, JERR_FILE_READ);
  if (count == 0) {
    if (!source.started)
      FailWith(cinfo, JERR_INPUT_EMPTY);
    // Data that ends early gets an end-of-image marker, so libjpeg finishes
    // the image with what it has instead of failing.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    count = 2;
  }
  source.mgr.next_input_byte = source.buffer;
  source.mgr.bytes_in_buffer = static_cast<size_t>(count);
  source.started = true;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
  if (count <= 0)
    return;
  jpeg_source_mgr& mgr = SourceOf(cinfo).mgr;
  auto remaining = static_cast<size_t>(count);
  while (remaining > mgr.bytes_in_buffer) {
    remaining -= mgr.bytes_in_buffer;
    FillInputBuffer(cinfo);
  }
  mgr.next_input_byte += remaining;
  mgr.bytes_in_buffer -= remaining;
}

void TermSource(j_decompress_ptr) {}

void CountScans(j_common_ptr common)
{
  auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number > MAX_JPEG_SCANS) {
    reinterpret_cast<JpegProgress*>(cinfo->progress)->tooManyScans = true;
    FailWith(cinfo, JERR_NOT_COMPILED);
  }
}

// One decode: the decompressor with its error and source managers, the
// pixmap that receives the scanlines, and what stopped the decode that was
// not the file's doing.
class JpegRead : public DecodeFailure {
public:
  explicit JpegRead(IoStream& stream)
  {
    jpeg_std_error(&_errors.mgr);
    _errors.mgr.error_exit = ExitDecode;
    _errors.mgr.emit_message = IgnoreMessage;
    _errors.mgr.output_message = OutputNothing;
    _errors.mgr.format_message = FormatNothing;
    _errors.mgr.reset_error_mgr = ResetErrors;
    _errors.mgr.trace_level = 0;
    _cinfo.err = &_errors.mgr;

    _source.mgr.init_source = InitSource;
    _source.mgr.fill_input_buffer = FillInputBuffer;
    _source.mgr.skip_input_data = SkipInputData;
    _source.mgr.resync_to_restart = jpeg_resync_to_restart;
    _source.mgr.term_source = TermSource;
    _source.stream = &stream;
    _source.failure = this;
    _progress.mgr.progress_monitor = CountScans;
  }

  // Safe on a decompressor that was never created: its memory manager is
  // still null then.
  ~JpegRead() { jpeg_destroy_decompress(&_cinfo); }

  JpegRead(const JpegRead&) = delete;
  JpegRead& operator=(const JpegRead&) = delete;

  // The decoded pixmap, or nullptr for anything libjpeg refuses or we cannot
  // hold; Failure() then tells whether that was for want of memory. Raises
  // ImageTooLarge for too many pixels or scans.
  PixmapRef Decode()
  {
    if (setjmp(_errors.exit)) {
      if (_progress.tooManyScans)
        throw ImageTooLarge("more than the " + std::to_string(MAX_JPEG_SCANS) + " scans this tool takes");
      // libjpeg's own allocations: the sizes it asks for follow from the
      // checked image size, so a refusal is lack of memory.
      if (_errors.mgr.msg_code == JERR_OUT_OF_MEMORY)
        RecordLackOfMemory();
      return nullptr;
    }
    if (!ReadScanlines())
      return nullptr;
    return std::move(_pixmap);
  }

private:
  // Every libjpeg call that may fail runs below Decode's setjmp.
  bool ReadScanlines()
  {
    jpeg_create_decompress(&_cinfo);
    _cinfo.src = &_source.mgr;
    _cinfo.progress = &_progress.mgr;
    if (jpeg_read_header(&_cinfo, TRUE) != JPEG_HEADER_OK)
      return false;

    // The output size and channel count are known before any pixel data is
    // decoded, so the pixmap is checked and made first.
    jpeg_calc_output_dimensions(&_cinfo);
    const std::optional<PixelFormat> format = PixmapFormat(_cinfo.output_components);
    if (!format || _cinfo.output_width > INT32_MAX || _cinfo.output_height > INT32_MAX)
      return false;
    RefuseHugeImage(_cinfo.output_width, _cinfo.output_height);
    // Within these limits Create refuses no size: nothing from it means no
    // memory.
    _pixmap = Pixmap::Create(static_cast<int32_t>(_cinfo.output_width), static_cast<int32_t>(_cinfo.output_height),
                              *format, 4);
    if (!_pixmap) {
      RecordLackOfMemory();
      return false;
    }

    jpeg_start_decompress(&_cinfo);
    while (_cinfo.output_scanline < _cinfo.output_height) {
      JSAMPROW row = _pixmap->PixelPtr(0, static_cast<int32_t>(_cinfo.output_scanline));
      if (jpeg_read_scanlines(&_cinfo, &row, 1) != 1)
        return false;
    }
    jpeg_finish_decompress(&_cinfo);
    return true;
  }

  // Grey files come out with one channel, colour files as RGB; CMYK and YCCK
  // files keep four channels, which no pixmap format holds.
  static std::optional<PixelFormat> PixmapFormat(int components)
  {
    switch (components) {
    case 1:
      return FORMAT_I8;
    case 3:
      return FORMAT_RGB888;
    default:
      return std::nullopt;
    }
  }

  jpeg_decompress_struct _cinfo{};
  JpegErrors _errors{};
  JpegSource _source{};
  JpegProgress _progress{};
  PixmapRef _pixmap;
};

} // namespace

PixmapRef PixmapLoaderJPG::LoadPixmap(const std::shared_ptr<IoStream>& stream)
{
  return DecodeOrRaise<JpegRead>(*stream);
}
