/*
 * Keeps one sink pointer per thread, nullptr until that thread sets it.
 */
#include "console/line_sink.h"

namespace {

thread_local LineSink* threadSink = nullptr;

} // namespace

void SetThreadLineSink(LineSink* sink)
{
  threadSink = sink;
}

LineSink* ThreadLineSink()
{
  return threadSink;
}
