/*
 * Gives assimp file access through C stdio. Open wraps a FILE in a heap-allocated stream that owns
 * it, and Close deletes the stream, which closes the file. Stream calls on a null file report zero
 * or failure instead of reaching stdio.
 */
#include "VorlixCommon/Resources/WcharIOSystem.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <assimp/DefaultLogger.hpp>

WcharIOStream::WcharIOStream(std::FILE* file, std::string fileName) : m_pFile(file), m_fileName(std::move(fileName)) {}

WcharIOStream::~WcharIOStream()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
}

// Returns whole items, not bytes, as fread does: with 22 bytes left, size 4 and count 10 give 5.
std::size_t WcharIOStream::Read(void* buffer, std::size_t size, std::size_t count)
{
    return m_pFile != nullptr ? std::fread(buffer, size, count, m_pFile) : 0;
}

std::size_t WcharIOStream::Write(const void* buffer, std::size_t size, std::size_t count)
{
    return m_pFile != nullptr ? std::fwrite(buffer, size, count, m_pFile) : 0;
}

// An offset of -4 arrives as the largest size_t minus 3 and turns back into -4 in the cast to
// long. An unknown origin fails without moving the position.
aiReturn WcharIOStream::Seek(std::size_t offset, aiOrigin origin)
{
    if (m_pFile == nullptr)
        return aiReturn_FAILURE;
    int whence = SEEK_SET;
    if (origin == aiOrigin_CUR)
        whence = SEEK_CUR;
    else if (origin == aiOrigin_END)
        whence = SEEK_END;
    else if (origin != aiOrigin_SET)
        return aiReturn_FAILURE;
    // Backward relative seeks arrive as wrapped unsigned offsets: read back as signed.
    return std::fseek(m_pFile, static_cast<long>(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
}

std::size_t WcharIOStream::Tell() const
{
    if (m_pFile == nullptr)
        return 0;
    const long at = std::ftell(m_pFile);
    // ftell reports an error as -1, which would become a huge position if cast directly.
    return at < 0 ? 0 : static_cast<std::size_t>(at);
}

std::size_t WcharIOStream::FileSize() const
{
    if (m_pFile == nullptr || m_fileName.empty())
        return 0;
    // SIZE_MAX means not asked yet. A failed stat leaves it in place, so the next call tries
    // again. Asking by name leaves the read position alone.
    if (m_uCachedSize == SIZE_MAX) {
        struct stat status {};
        if (::stat(m_fileName.c_str(), &status) != 0)
            return 0;
        m_uCachedSize = static_cast<std::size_t>(status.st_size);
    }
    return m_uCachedSize;
}

void WcharIOStream::Flush()
{
    if (m_pFile != nullptr)
        std::fflush(m_pFile);
}

bool WcharIOSystem::Exists(const char* path) const
{
    // Tests by opening for reading, so a file that exists but may not be read counts as missing.
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

Assimp::IOStream* WcharIOSystem::Open(const char* path, const char* mode)
{
    if (path == nullptr)
        return nullptr;
    std::FILE* file = std::fopen(path, mode != nullptr ? mode : "rb");
    if (file == nullptr)
        return nullptr;
    return new WcharIOStream(file, path);
}

void WcharIOSystem::Close(Assimp::IOStream* stream) { delete stream; }

// Equal strings match without touching the disk. Otherwise links and dot segments are resolved, so
// dir/../a.mtl equals a.mtl if dir is a real folder.
bool WcharIOSystem::ComparePaths(const char* one, const char* two) const
{
    if (std::strcmp(one, two) == 0)
        return true;
    auto resolve = [](const char* path) {
        char resolved[PATH_MAX];
        // realpath fails for a path that does not exist; its text is then compared as given, after
        // a warning.
        if (::realpath(path, resolved) == nullptr) {
            Assimp::DefaultLogger::get()->warn((std::string("Invalid path: ") + path).c_str());
            return std::string(path);
        }
        return std::string(resolved);
    };
    return resolve(one) == resolve(two);
}
