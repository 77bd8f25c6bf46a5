#pragma once
// Shader sources, the shader cache and the work of one background compile task. Nothing here
// touches GL: tasks read files and caches on worker threads, and the device builds the GL
// programs on the main thread (GLDevice::finishShaderCompiles).
//
// A shader is a GLSL 4.50 file below "$GAME_DATA/Shaders/glsl/" without a #version line. One
// file holds every entry point; the stage being built sees VERTEX_STAGE or PIXEL_STAGE defined,
// each define of the permutation as 1, and its entry renamed to main. Lines of the form
// #include "name" are replaced by that file of the shader folder.
//
// Cache file (one per stage of a permutation, little-endian):
//   u32 CRC-32 of the source (a leading UTF-8 byte-order mark excluded)
//   u32 header size = 8 + 184 x n
//   n records: 180-byte include path, zero-padded; u32 CRC-32 of that file
//   u32 payload kind (0 expanded source, 1 program binary), u32 binary format,
//   u32 sampler annotation count m, m x (u32 unit, u32 sampler slot),
//   u32 length k, k bytes of the permutation key (shaderPermutationKey), payload bytes to the end.
// The file name leaves permutations ambiguous (defines A, B and one define AB share it, as do
// same-named sources in two folders); the key in the file tells them apart, and a file of another
// permutation counts as stale.
// Only the #include lines at the top of the source are recorded (the scan stops at the first
// line that neither starts with '#', ' ' nor '/').
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rend {

class GLShader;

inline const char* const kShaderFolder = "$GAME_DATA/Shaders/glsl/";
constexpr std::size_t kMaxIncludePathLength = 179;
constexpr std::size_t kMaxShaderDefines = 31;

struct ShaderIncludeRecord {
    std::string path;
    std::uint32_t crc = 0;
};

struct ShaderCompileTask {
    std::string file;
    std::string entry;
    std::vector<std::string> defines;
    std::uint32_t stage = 0;
    GLShader* target = nullptr;
};

enum class ShaderPayload : std::uint32_t { Source = 0, Binary = 1 };

struct ShaderCompileResult {
    std::uint32_t stage = 0;
    GLShader* target = nullptr;
    std::string file;
    std::string entry;
    std::vector<std::string> defines;
    // False when the stage cannot be built (the reason was logged).
    bool ok = false;
    bool fromCache = false;
    ShaderPayload kind = ShaderPayload::Source;
    std::uint32_t binaryFormat = 0;
    std::string payload;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samplerSlots;
    std::vector<ShaderIncludeRecord> includes;
    std::uint32_t sourceCrc = 0;
    // Full path of the cache file; empty when the stage is not cached.
    std::string cachePath;
    // The permutation key a cache file was written for (set by readShaderCache).
    std::string permutation;
};

// The standard reflected CRC-32 of a file's bytes (a leading UTF-8 byte-order mark excluded);
// 0 for a missing or empty file.
std::uint32_t fileCrc32(const std::string& path);

// The source's file name without folder and extension, the entry, "PS" for stage 1 or "VS" for
// any other, every define in order and ".sco", with nothing between: sky.glsl, mainPS, stage 1,
// defines A and B give "skymainPSPSAB.sco". Empty when the entry or a define is not a plain
// identifier (they become part of a path), or when the name reaches kMaxShaderCacheNameLength.
constexpr std::size_t kMaxShaderCacheNameLength = 256;
std::string shaderCacheFileName(const std::string& file, const std::string& entry,
                                const std::vector<std::string>& defines, std::uint32_t stage);
// What a cache file records of the permutation it holds: source path, entry, stage and defines,
// then the program binary identity of the driver that made it when there is one.
std::string shaderPermutationKey(const std::string& file, const std::string& entry,
                                 const std::vector<std::string>& defines, std::uint32_t stage);
// The driver's program binary identity (GLDevice::programBinaryIdentity), set by the device when it
// starts and read by the compile tasks; empty while no device keeps binaries.
void setShaderBinaryIdentity(const std::string& identity);
std::string shaderBinaryIdentity();
// The cache folder (the game folder's "Cache/Shaders/Release/"), or empty when it is not set up.
std::string shaderCacheFolder();

bool isShaderIdentifier(const std::string& name);

// The include records of a source's top lines, CRCs taken now. Paths of 180 bytes or more are
// refused: false with the offending name in `error`.
bool scanShaderIncludes(const std::string& source, std::vector<ShaderIncludeRecord>& includes,
                        std::string& error);

// The file with every #include expanded (recursively, each file once) and the sampler
// annotations taken out. False with a reason when a file is missing or nests too deep.
bool expandShaderSource(const std::string& file, std::string& expanded,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>& samplerSlots,
                        std::string& error);

// The GLSL text handed to the compiler for one stage of a permutation.
std::string makeStageSource(const std::string& expanded, std::uint32_t stage, const std::string& entry,
                            const std::vector<std::string>& defines);

// Reads a cache file. False when it is missing, stale (source or include CRC differs) or
// damaged (short, impossible sizes): the caller compiles. The caller also compares the
// permutation key read into result.permutation with its own.
bool readShaderCache(const std::string& cachePath, std::uint32_t sourceCrc, ShaderCompileResult& result);
// Writes to a temporary file beside it and renames it over the old one. False (logged) on failure.
bool writeShaderCache(const ShaderCompileResult& result);

// The body of one background task: the cache when it is valid ("Loaded shader from cache: "),
// else the expanded source to compile.
ShaderCompileResult loadShader(const ShaderCompileTask& task);

}  // namespace rend
