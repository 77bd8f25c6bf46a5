#pragma once
// Pictures written to files (icons, previews, GUI textures).
#include <FreeImage.h>

#include <string>

#include "VorlixCommon/Framework/WriteResult.h"

// Writes the picture to `path` (an engine path) in the image library's `format`, with its save
// `flags`: encoded in memory, then written through writeStringToFile (a temporary renamed over the
// old file). The image library's own file writing calls a write that ran out of room a success
// and leaves a cut-off file where the old picture was; this keeps the old picture whole instead.
WriteResult writeImageFile(const std::string& path, FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0);
