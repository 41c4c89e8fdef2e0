// Every frame of an animated WebP, read two ways: by the tool (ReadImage
// asked for every frame) and by libwebp's animation decoder with each of its
// canvases copied into a zeroed sheet, as the tool read them before it
// composited frames itself. Both give the same bytes; each way runs in a
// child process of its own, so that the peak resident memory is its own.
// Prints a Markdown table: per animation and way, the median time of runs
// and the peak resident memory of one read.
//
// Usage: bench_webp_frames [runs]
//        bench_webp_frames --read tool|libwebp FILE RUNS (a child of the first)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/read/animation_frames.h"
#include "image/read/image_reader.h"

namespace {

std::string LosslessStill(int width, int height, const std::vector<uint8_t>& rgba)
{
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

std::string Assembled(WebPData& data)
{
  std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  return bytes;
}

// Two opaque 4 x 4 frames far apart on a 16384 x 8192 canvas.
std::string TinyFramesOnAHugeCanvas()
{
  WebPMux* mux = WebPMuxNew();
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (size_t p = 0; p < rgba.size(); p += 4) {
      rgba[p + static_cast<size_t>(i) * 2] = 255;
      rgba[p + 3] = 255;
    }
    const std::string still = LosslessStill(4, 4, rgba);
    WebPMuxFrameInfo info{};
    info.bitstream = {reinterpret_cast<const uint8_t*>(still.data()), still.size()};
    info.x_offset = i == 0 ? 100 : 16000;
    info.y_offset = i == 0 ? 100 : 8000;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    WebPMuxPushFrame(mux, &info, 1);
  }
  const WebPMuxAnimParams params{0, 0};
  WebPMuxSetAnimationParams(mux, &params);
  WebPMuxSetCanvasSize(mux, 16384, 8192);
  WebPData data;
  WebPDataInit(&data);
  WebPMuxAssemble(mux, &data);
  WebPMuxDelete(mux);
  return Assembled(data);
}

// 50 frames of 256 x 256 by libwebp's animation encoder, which crops,
// blends and disposes as it sees fit: a translucent ring that fades in and
// an opaque ball that circles.
std::string FiftyFrames()
{
  const int side = 256;
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(side, side, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  config.method = 1;
  for (int f = 0; f < 50; ++f) {
    std::vector<uint8_t> rgba(static_cast<size_t>(side * side) * 4, 0);
    const double ballX = 128 + 70 * std::cos(f * 0.25), ballY = 128 + 70 * std::sin(f * 0.25);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        uint8_t* p = &rgba[static_cast<size_t>(y * side + x) * 4];
        const double r = std::hypot(x - 128, y - 128);
        if (r > 90 && r < 110) {
          p[0] = 40;
          p[1] = static_cast<uint8_t>(x);
          p[2] = static_cast<uint8_t>(y);
          p[3] = static_cast<uint8_t>(100 + f);
        }
        if (std::hypot(x - ballX, y - ballY) < 20) {
          p[0] = 250;
          p[1] = 80;
          p[2] = static_cast<uint8_t>(f * 5);
          p[3] = 255;
        }
      }
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = picture.height = side;
    WebPPictureImportRGBA(&picture, rgba.data(), side * 4);
    WebPAnimEncoderAdd(encoder, &picture, f * 80, &config);
    WebPPictureFree(&picture);
  }
  WebPAnimEncoderAdd(encoder, nullptr, 50 * 80, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  WebPAnimEncoderDelete(encoder);
  return Assembled(data);
}

// libwebp's animation decoder, each canvas copied into a zeroed sheet.
bool ReadWithLibwebp(const std::string& bytes)
{
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info))
    return false;
  const auto width = static_cast<int32_t>(info.canvas_width), height = static_cast<int32_t>(info.canvas_height);
  const auto count = static_cast<int32_t>(info.frame_count);
  const PixmapRef sheet = Pixmap::CreateZeroed(count * width, height, FORMAT_RGBA8888, 4);
  bool read = sheet != nullptr;
  for (int32_t i = 0; read && i < count; ++i) {
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    read = WebPAnimDecoderGetNext(decoder, &canvas, &timestamp);
    if (read)
      CopyFrameToSheet(canvas, int64_t{width} * 4, width, height, *sheet, i * width);
  }
  WebPAnimDecoderDelete(decoder);
  return read;
}

// One way of reading, runs times, in this process: the median time in ms
// on standard output. Exit status 1 when a read fails.
int ReadRepeatedly(bool tool, const std::string& path, int runs)
{
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const bool read = tool ? ReadImage(path, {}, RgbLayout::Rgba8888, MAX_IMAGE_PIXELS, true).image != nullptr
                           : ReadWithLibwebp(bytes);
    if (!read)
      return 1;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%f\n", times[times.size() / 2]);
  return 0;
}

struct Outcome {
  double medianMs = -1;
  long peakKiB = 0;
};

// ReadRepeatedly in a fresh process of this program, so that its peak
// resident memory is the reading's alone.
Outcome Measure(const char* self, bool tool, const std::string& path, int runs)
{
  int channel[2];
  if (pipe(channel) != 0)
    std::exit(2);
  const std::string count = std::to_string(runs);
  const pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], STDOUT_FILENO);
    close(channel[0]);
    close(channel[1]);
    execl(self, self, "--read", tool ? "tool" : "libwebp", path.c_str(), count.c_str(), static_cast<char*>(nullptr));
    _exit(2);
  }
  close(channel[1]);
  Outcome outcome;
  char text[64] = {};
  if (read(channel[0], text, sizeof text - 1) > 0)
    outcome.medianMs = std::atof(text);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    outcome.medianMs = -1;
  outcome.peakKiB = usage.ru_maxrss;
  return outcome;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 5 && std::string(argv[1]) == "--read")
    return ReadRepeatedly(std::string(argv[2]) == "tool", argv[3], std::atoi(argv[4]));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
    {"2 frames of 4 x 4 on 16384 x 8192", TinyFramesOnAHugeCanvas()},
    {"50 frames of 256 x 256", FiftyFrames()},
  };
  std::printf("| animation | file bytes | read by | median ms of %d | peak MiB of one |\n", runs);
  std::printf("| --- | ---: | --- | ---: | ---: |\n");
  for (const auto& file : files) {
    const std::string path = "/tmp/bench_webp_frames_" + std::to_string(getpid()) + ".webp";
    std::ofstream(path, std::ios::binary) << file.bytes;
    for (const bool tool : {false, true}) {
      // Blocks kept for reuse between reads would add to the peak of many.
      const Outcome once = Measure(argv[0], tool, path, 1);
      const Outcome timed = Measure(argv[0], tool, path, runs);
      std::printf("| %s | %zu | %s | %.2f | %.1f |\n", file.name, file.bytes.size(),
                  tool ? "the tool" : "libwebp's animation decoder", timed.medianMs, once.peakKiB / 1024.0);
    }
    std::remove(path.c_str());
  }
  return 0;
}
