#pragma once
// Plain libpng reading and writing for the benchmark's own programs.

#include <cstdint>
#include <string>

#include "bench/sheet_art.h"

// Writes the canvas as 8-bit RGBA, or RGB dropping alpha, at libpng's
// default settings and zlib level. False on any failure.
bool SavePng(const std::string& path, const Canvas& canvas, bool alpha);

// Decodes any PNG into 8-bit RGBA, or gives false.
bool LoadPngAsRgba(const std::string& path, Canvas& canvas);
