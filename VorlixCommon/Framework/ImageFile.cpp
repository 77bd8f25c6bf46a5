/*
 * Encodes a picture into a FreeImage memory stream and passes the finished bytes to
 * writeStringToFile, so an encoding failure returns before any writing starts.
 */
#include "VorlixCommon/Framework/ImageFile.h"

#include <memory>

#include "VorlixCommon/Framework/UserJsonFile.h"

WriteResult writeImageFile(const std::string& path, FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    const std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> memory(FreeImage_OpenMemory(), &FreeImage_CloseMemory);
    BYTE* encoded = nullptr;
    DWORD encodedSize = 0;
    if (bitmap == nullptr || !memory || !FreeImage_SaveToMemory(format, bitmap, memory.get(), flags) ||
        !FreeImage_AcquireMemory(memory.get(), &encoded, &encodedSize) || encodedSize == 0)
        return WriteResult::failure(path, "the picture could not be encoded");
    // encoded points into the stream's own memory, so the bytes are copied while the stream is
    // open.
    return writeStringToFile(path, std::string(reinterpret_cast<const char*>(encoded), encodedSize));
}
