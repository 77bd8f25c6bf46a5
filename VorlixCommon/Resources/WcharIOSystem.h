#pragma once
// The file system the mesh importer hands to assimp for every import: every file assimp opens for
// a mesh (the mesh itself, material libraries, external buffers) goes through the C runtime with
// the program's UTF-8 path as it is, so folders with any characters import.
//
// Linux paths are case-sensitive: ComparePaths compares exactly, after resolving both paths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

class WcharIOStream final : public Assimp::IOStream {
public:
    WcharIOStream(std::FILE* file, std::string fileName);
    ~WcharIOStream() override;

    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
    aiReturn Seek(std::size_t offset, aiOrigin origin) override;
    std::size_t Tell() const override;
    // Determined once from the file system and kept: later growth of the file is not seen.
    std::size_t FileSize() const override;
    void Flush() override;

private:
    std::FILE* m_pFile = nullptr;
    std::string m_fileName;
    mutable std::size_t m_uCachedSize = SIZE_MAX;
};

class WcharIOSystem final : public Assimp::IOSystem {
public:
    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;
    bool ComparePaths(const char* one, const char* two) const override;
};
