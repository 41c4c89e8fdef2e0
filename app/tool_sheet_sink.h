#pragma once
// The writers of one sheet's files: the result image, each sprite on its
// own, and the atlas. Each takes the same layout and sprites.

#include <cstdint>
#include <string>
#include <vector>

#include "app/atlas.h"
#include "app/frame_plan.h"
#include "app/layout.h"
#include "app/output_files.h"
#include "app/sprite.h"
#include "image/png_writer.h"

// Each writer gives whether every file it was to write was written (each
// failure is reported on standard error as it happens).

// Every frame as FRAME_NAME.png (NAME_0000.png ... by default), in the
// plan's order.
bool WriteSplitFiles(SheetFiles& files, const FramePlan& plan, const std::vector<Sprite>& sprites,
                     const PngWriteSettings& png);

// The result image as PNG; false when it could not be written.
bool WriteResultPng(SheetFiles& files, const std::string& name, const Pixmap& result, const PngWriteSettings& png);

// PAGE.json and the files of the other formats asked for.
bool WriteAtlasFiles(SheetFiles& files, const std::string& pageName, const Atlas& atlas,
                     const std::vector<const AtlasFormat*>& formats);

// NAME_preview.png: the sheet at scale (0: chosen as PreviewScale does, for
// at most limit pixels) with every frame's box outlined and numbered in the
// plan's order, compressed as DEFAULT does within the sheet's sheetPixels.
bool WritePreview(SheetFiles& files, const std::string& base, PixmapRef sheet, const FramePlan& plan,
                  const std::vector<Sprite>& sprites, int32_t scale, int64_t limit, int64_t sheetPixels);

// The pixels of every PNG the sheet writes: its pages, with split its
// sprites, and with a preview about the sheet's own (the PNG writer's
// sheetPixels).
int64_t SheetPngPixels(const Layout& layout, const std::vector<Sprite>& sprites, bool split, int64_t previewPixels);
