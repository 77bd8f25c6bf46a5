/*
 * Loads shader stages from a cache on disk or prepares their source for compiling. loadShader
 * checks the task, computes the source checksum and tries the cache file, which is accepted only
 * if the source, the recorded includes and the permutation key all match. Otherwise it records the
 * includes and expands them into one text, which makeStageSource can complete with version, stage
 * and define lines. writeShaderCache stores a finished result in the layout that readShaderCache
 * expects, so the two must change together. The binary identity is shared under a mutex and forms
 * part of the key, so it should be set before shaders are loaded.
 */
#include "VorlixCommon/renderer/ShaderCompiler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"

namespace rend {
namespace {

// One include record is the 180-byte path field followed by a 4-byte checksum. The header size
// check in readShaderCache depends on this sum.
constexpr std::size_t kIncludeRecordSize = 184;
constexpr std::size_t kIncludePathField = 180;
constexpr int kMaxIncludeDepth = 16;
// A permutation key longer than this marks a damaged file.
constexpr std::uint32_t kMaxPermutationKeyLength = 16384;

// Starts from all ones and inverts the result. These checksums are stored in cache files, so
// another convention would make every existing file stale.
std::uint32_t crcOf(const std::string& bytes)
{
    return ~crc32Update(0xFFFFFFFFu, bytes.data(), bytes.size());
}

// Cuts at the last dot only, so "shaders/mesh.v2.glsl" gives "mesh.v2". Both kinds of slash count
// as separators.
std::string stemOf(const std::string& file)
{
    std::size_t slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string trimLeft(const std::string& line)
{
    std::size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
}

// The quoted name of an include line, or nothing when the line is not one.
bool includeName(const std::string& line, std::string& name)
{
    std::string text = trimLeft(line);
    if (text.rfind("#include", 0) != 0)
        return false;
    std::size_t first = text.find('"');
    std::size_t last = text.find_last_of('"');
    // Rejects a line without quotes, such as one with angle brackets, and a line with a single
    // quote mark, where both searches find the same position.
    if (first == std::string::npos || last == first)
        return false;
    name = text.substr(first + 1, last - first - 1);
    return true;
}

bool samplerAnnotation(const std::string& line, std::uint32_t& unit, std::uint32_t& slot)
{
    std::string text = trimLeft(line);
    if (text.rfind("#pragma sampler_state", 0) != 0)
        return false;
    unsigned first = 0;
    unsigned second = 0;
    if (std::sscanf(text.c_str(), "#pragma sampler_state ( %u , %u )", &first, &second) != 2)
        return false;
    unit = first;
    slot = second;
    return true;
}

// Writes the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
// readU32 reverses this.
void writeU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool readU32(const std::string& bytes, std::size_t& offset, std::uint32_t& value)
{
    // The first comparison keeps the subtraction from wrapping around when the offset is past the
    // end. On failure the offset does not move.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return false;
    value = 0;
    // Going through an unsigned byte matters where char is signed: 0xFF would otherwise widen to
    // -1 and set all the higher bits.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    offset += 4;
    return true;
}

// Appends a file to the output and replaces each include line with the text of the named file, by
// recursion. The sampler pairs are collected in the order in which the lines are met.
bool expandInto(const std::string& file, std::ostringstream& out, std::set<std::string>& seen, int depth,
                std::vector<std::pair<std::uint32_t, std::uint32_t>>& samplerSlots, std::string& error)
{
    if (depth > kMaxIncludeDepth) {
        error = "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " at '" + file + "'";
        return false;
    }
    // A file already seen adds nothing and counts as success. It is entered before its own
    // includes are followed, so files that include each other come to an end.
    if (!seen.insert(file).second)
        return true;
    std::string text = readTextFile(file);
    // An empty file cannot be told from an unreadable one here, so an include must hold some text.
    if (text.empty()) {
        error = "cannot read '" + file + "'";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string name;
        std::uint32_t unit = 0;
        std::uint32_t slot = 0;
        if (includeName(line, name)) {
            if (!expandInto(std::string(kShaderFolder) + name, out, seen, depth + 1, samplerSlots, error))
                return false;
            out << "\n";
        } else if (samplerAnnotation(line, unit, slot)) {
            // The annotation is taken out of the source, and the blank line in its place keeps the
            // following lines at their numbers.
            samplerSlots.emplace_back(unit, slot);
            out << "\n";
        } else {
            out << line << "\n";
        }
    }
    return true;
}

}  // namespace

std::uint32_t fileCrc32(const std::string& path) { return crcOf(readTextFile(path)); }

// Entry and define names end up in #define lines, in the cache file name and in the permutation
// key. Allowing only letters, digits and underscores keeps separators and line ends out of all
// three. "UV2" passes, "2D" does not, because a digit may not come first.
bool isShaderIdentifier(const std::string& name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// File "mesh.glsl" with entry "main", stage 0 and define "FOG" gives "meshmainVSFOG.sco". The
// parts are joined without separators, so defines "AB", "C" and "A", "BC" share a name; the
// permutation key stored in the file tells them apart. An empty result means that this stage
// cannot be cached.
std::string shaderCacheFileName(const std::string& file, const std::string& entry,
                                const std::vector<std::string>& defines, std::uint32_t stage)
{
    if (!isShaderIdentifier(entry))
        return {};
    std::string name = stemOf(file);
    // The stem comes from a data path; keep only characters that are safe in a file name.
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    }
    name += entry;
    name += stage == 1 ? "PS" : "VS";
    for (const std::string& define : defines) {
        if (!isShaderIdentifier(define))
            return {};
        name += define;
    }
    name += ".sco";
    if (name.size() >= kMaxShaderCacheNameLength)
        return {};
    return name;
}

// Defines enter in the order given, so the same set in another order is a different permutation.
std::string shaderPermutationKey(const std::string& file, const std::string& entry,
                                 const std::vector<std::string>& defines, std::uint32_t stage)
{
    // Paths, identifiers and the stage number hold no line end, so the parts cannot run together.
    std::string key = file + "\n" + entry + "\n" + std::to_string(stage);
    for (const std::string& define : defines)
        key += "\n" + define;
    // A binary is only good for the driver identity it was made under; a file of another counts
    // as stale, so it is compiled again and not handed to the driver to be refused.
    const std::string identity = shaderBinaryIdentity();
    // No identifier can start with "@", so the identity cannot be mistaken for one more define.
    if (!identity.empty())
        key += "\n@" + identity;
    return key;
}

namespace {
// Guards the identity string, which is copied out under the lock so that no caller holds a
// reference to it while it is replaced.
std::mutex g_binaryIdentityMutex;
std::string g_binaryIdentity;
}  // namespace

// Changing the identity makes cache files written under the former one fail the key comparison in
// loadShader. The key is built again when a result is written, so the identity should stay the
// same between compiling and writing.
void setShaderBinaryIdentity(const std::string& identity)
{
    const std::lock_guard<std::mutex> lock(g_binaryIdentityMutex);
    g_binaryIdentity = identity;
}

std::string shaderBinaryIdentity()
{
    const std::lock_guard<std::mutex> lock(g_binaryIdentityMutex);
    return g_binaryIdentity;
}

// Empty when no cache folder is set. loadShader then leaves the cache path empty, which turns off
// both reading and writing.
std::string shaderCacheFolder()
{
    if (g_cacheFolder.empty())
        return {};
    return g_cacheFolder + "/Shaders/Release/";
}

// Looks only at the block of lines at the top of the source, and records each include with the
// checksum of its current content so that a later start can notice a change.
bool scanShaderIncludes(const std::string& source, std::vector<ShaderIncludeRecord>& includes, std::string& error)
{
    includes.clear();
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A blank line ends the block, as does any line that starts with something other than a
        // space, a slash or "#". An include placed further down is not recorded.
        if (line.empty())
            break;
        if (line[0] == ' ' || line[0] == '/')
            continue;
        if (line[0] != '#')
            break;
        std::string name;
        // Other directives (#define, #pragma) at the top are not includes.
        if (!includeName(line, name))
            continue;
        ShaderIncludeRecord record;
        record.path = std::string(kShaderFolder) + name;
        // The cache stores paths in a field of fixed size. A shortened path would make the next
        // start check a different file, so a longer one is an error.
        if (record.path.size() > kMaxIncludePathLength) {
            error = "include path longer than " + std::to_string(kMaxIncludePathLength) + " bytes: '" + name + "'";
            return false;
        }
        record.crc = fileCrc32(record.path);
        includes.push_back(std::move(record));
    }
    return true;
}

// Starts with a fresh set of seen files, so each call expands every include once. The expanded
// text is assigned only on success, while the sampler list is cleared at the start and may be
// partly filled after a failure.
bool expandShaderSource(const std::string& file, std::string& expanded,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>& samplerSlots, std::string& error)
{
    std::ostringstream out;
    std::set<std::string> seen;
    samplerSlots.clear();
    if (!expandInto(file, out, seen, 0, samplerSlots, error))
        return false;
    expanded = out.str();
    return true;
}

// The version line has to be the first directive in GLSL. The define lines must come before the
// expanded source so that its conditionals can see them.
std::string makeStageSource(const std::string& expanded, std::uint32_t stage, const std::string& entry,
                            const std::vector<std::string>& defines)
{
    std::string source = "#version 450 core\n";
    if (stage == 0) {
        source += "#define VERTEX_STAGE 1\n";
        // Separable programs share gl_Position through a declared block.
        source += "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n";
    } else {
        source += "#define PIXEL_STAGE 1\n";
    }
    for (const std::string& define : defines)
        source += "#define " + define + " 1\n";
    // Renames the chosen entry function to main, which GLSL requires, so one file can hold several
    // entries. The #line directive restarts the count, so that messages do not count the lines
    // added above.
    source += "#define " + entry + " main\n#line 1\n";
    source += expanded;
    return source;
}

// The layout is source checksum, header size, include records, payload kind, binary format,
// sampler count and pairs, key length, key, and then the payload up to the end of the file. False
// means that the shader has to be compiled again. The permutation may already be set when false is
// returned, so the caller passes a copy.
bool readShaderCache(const std::string& cachePath, std::uint32_t sourceCrc, ShaderCompileResult& result)
{
    std::ifstream file(cachePath, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream stream;
    stream << file.rdbuf();
    const std::string bytes = stream.str();
    std::size_t offset = 0;
    std::uint32_t storedCrc = 0;
    std::uint32_t headerSize = 0;
    if (!readU32(bytes, offset, storedCrc) || storedCrc != sourceCrc || !readU32(bytes, offset, headerSize))
        return false;
    // The header covers the two leading numbers and the include records: two includes give 8 + 2 *
    // 184 = 376. Checking it against the file size also keeps the path fields read below inside
    // the buffer.
    if (headerSize < 8 || (headerSize - 8) % kIncludeRecordSize != 0 || headerSize > bytes.size())
        return false;
    const std::size_t count = (headerSize - 8) / kIncludeRecordSize;
    std::vector<ShaderIncludeRecord> includes;
    for (std::size_t i = 0; i < count; ++i) {
        const char* field = bytes.data() + offset;
        std::size_t length = 0;
        while (length < kIncludePathField && field[length] != '\0')
            ++length;
        // A path without a terminating zero cannot have come from writeShaderCache, which leaves
        // room for one.
        if (length == kIncludePathField)
            return false;
        ShaderIncludeRecord record;
        record.path.assign(field, length);
        offset += kIncludePathField;
        if (!readU32(bytes, offset, record.crc))
            return false;
        std::error_code missing;
        // An include that has been deleted or edited makes the file stale, even when the main
        // source is unchanged. The error code overload reports a failed lookup as a missing file
        // instead of throwing.
        if (!std::filesystem::exists(expandEnginePath(record.path), missing) || fileCrc32(record.path) != record.crc)
            return false;
        includes.push_back(std::move(record));
    }
    std::uint32_t kind = 0;
    std::uint32_t format = 0;
    std::uint32_t samplerCount = 0;
    // The limits on kind and sampler count are checked before the values are used, so damaged data
    // leads neither to an unknown payload kind nor to a very long loop.
    if (!readU32(bytes, offset, kind) || kind > 1 || !readU32(bytes, offset, format) ||
        !readU32(bytes, offset, samplerCount) || samplerCount > 64)
        return false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samplers;
    for (std::uint32_t i = 0; i < samplerCount; ++i) {
        std::uint32_t unit = 0;
        std::uint32_t slot = 0;
        if (!readU32(bytes, offset, unit) || !readU32(bytes, offset, slot))
            return false;
        samplers.emplace_back(unit, slot);
    }
    std::uint32_t keyLength = 0;
    if (!readU32(bytes, offset, keyLength) || keyLength > kMaxPermutationKeyLength || bytes.size() - offset < keyLength)
        return false;
    result.permutation = bytes.substr(offset, keyLength);
    offset += keyLength;
    // A file that ends right after the key has no program in it and is refused.
    if (offset >= bytes.size())
        return false;
    result.kind = static_cast<ShaderPayload>(kind);
    result.binaryFormat = format;
    result.samplerSlots = std::move(samplers);
    result.includes = std::move(includes);
    result.payload = bytes.substr(offset);
    return true;
}

// Returns false without logging when the result has no cache path, which is the normal case for a
// stage that is not cached.
bool writeShaderCache(const ShaderCompileResult& result)
{
    if (result.cachePath.empty())
        return false;
    std::string bytes;
    writeU32(bytes, result.sourceCrc);
    writeU32(bytes, static_cast<std::uint32_t>(8 + kIncludeRecordSize * result.includes.size()));
    for (const ShaderIncludeRecord& include : result.includes) {
        // Takes at most 179 bytes of the path, so the zero padding leaves at least one terminator
        // for the reader to find.
        std::string field = include.path.substr(0, kIncludePathField - 1);
        field.resize(kIncludePathField, '\0');
        bytes += field;
        writeU32(bytes, include.crc);
    }
    writeU32(bytes, static_cast<std::uint32_t>(result.kind));
    writeU32(bytes, result.binaryFormat);
    writeU32(bytes, static_cast<std::uint32_t>(result.samplerSlots.size()));
    for (const auto& [unit, slot] : result.samplerSlots) {
        writeU32(bytes, unit);
        writeU32(bytes, slot);
    }
    const std::string key = shaderPermutationKey(result.file, result.entry, result.defines, result.stage);
    writeU32(bytes, static_cast<std::uint32_t>(key.size()));
    bytes += key;
    bytes += result.payload;

    // The host and a joined game on one machine share the game folder's cache and build the same
    // permutations at the same moment, in the same order. A temporary named by a counter of each
    // process was one file to both: one truncated and rewrote what the other was renaming into
    // place, and later starts read a torn program that the driver refused. mkstemp gives every
    // write a file of its own, across processes and tasks alike.
    std::string temporary = result.cachePath + ".tmp-XXXXXX";
    // mkstemp replaces the six X characters in the string itself, so temporary holds the real name
    // from here on. It lies beside the target, which keeps the later rename within one directory.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        LOG_ERROR_CH(LogFlag::Shader, "Failed to write to: '", result.cachePath, "': ", std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; a cache is read by whoever runs the game next.
    ::fchmod(fd, 0644);
    bool written = true;
    // write may take fewer bytes than asked. If 600 of 1000 are accepted, the next round starts at
    // byte 600 with 400 left. An interrupted call is repeated, and a count of zero is treated as
    // failure so that the loop cannot spin forever.
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            done += static_cast<std::size_t>(count);
    }
    // close comes first in the expression so that the descriptor is released even after a failed
    // write. Its own result counts too, as an error may be reported only at that point.
    written = ::close(fd) == 0 && written;
    if (!written) {
        LOG_ERROR_CH(LogFlag::Shader, "Failed to write to: '", result.cachePath, "'");
        ::unlink(temporary.c_str());
        return false;
    }
    std::error_code error;
    // The rename swaps in the complete file in one step, so a reader sees either the old content
    // or the new, not a half-written one.
    std::filesystem::rename(temporary, result.cachePath, error);
    if (error) {
        LOG_ERROR_CH(LogFlag::Shader, "Failed to write to: '", result.cachePath, "': ", error.message());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// Returns either a cached payload or expanded source that is still to be compiled. The early
// returns leave ok unset, so callers must test it before using the payload. Nothing is written to
// the cache here.
ShaderCompileResult loadShader(const ShaderCompileTask& task)
{
    ShaderCompileResult result;
    result.stage = task.stage;
    result.target = task.target;
    result.file = task.file;
    result.entry = task.entry;
    result.defines = task.defines;
    if (task.stage > 1) {
        logWrite("Started compiling shader: '" + task.file + "'", LogColour::Warning, LogFlag::Shader);
        return result;
    }
    if (task.defines.size() > kMaxShaderDefines) {
        LOG_ERROR_CH(LogFlag::Shader, "Shader '", task.file, "' entry ", task.entry, ": more than ", kMaxShaderDefines,
                     " defines");
        return result;
    }
    // Checked before the names are used for a file name or placed in source text.
    bool identifiers = isShaderIdentifier(task.entry);
    for (const std::string& define : task.defines)
        identifiers = identifiers && isShaderIdentifier(define);
    if (!identifiers) {
        LOG_ERROR_CH(LogFlag::Shader, "Shader '", task.file, "': entry '", task.entry,
                     "' or a define is not a plain identifier");
        return result;
    }
    // Entry and defines have passed the identifier test by now, so an empty name can only come
    // from its length.
    const std::string name = shaderCacheFileName(task.file, task.entry, task.defines, task.stage);
    if (name.empty())
        LOG_WARNING_CH(LogFlag::Shader, "Shader '", task.file, "' entry ", task.entry,
                       ": the cache file name would be too long; the stage is compiled at every start");
    const std::string folder = shaderCacheFolder();
    result.cachePath = folder.empty() || name.empty() ? std::string() : folder + name;
    // Read before the cache is tried, because the cache file is compared with the checksum of the
    // current source.
    const std::string source = readTextFile(task.file);
    result.sourceCrc = crcOf(source);

    // The cache is read into a copy, so a file that turns out stale or belongs to another
    // permutation leaves result as it was for the compile path.
    ShaderCompileResult cached = result;
    // The order matters: the permutation is filled in by readShaderCache and can be compared only
    // after it has succeeded.
    if (!result.cachePath.empty() && readShaderCache(result.cachePath, result.sourceCrc, cached) &&
        cached.permutation == shaderPermutationKey(task.file, task.entry, task.defines, task.stage)) {
        result = std::move(cached);
        result.ok = true;
        result.fromCache = true;
        logWrite("Loaded shader from cache: " + result.cachePath, LogColour::Plain, LogFlag::Shader);
        return result;
    }

    logWrite("Started compiling shader: '" + task.file + "'", LogColour::Warning, LogFlag::Shader);
    std::string error;
    if (source.empty()) {
        LOG_ERROR_CH(LogFlag::Shader, "Shader source '", task.file, "' is missing or empty");
        return result;
    }
    // The scan reads the raw source, where the include lines still stand. The expansion then
    // replaces them, and the recorded includes remain in the result for writeShaderCache.
    if (!scanShaderIncludes(source, result.includes, error) ||
        !expandShaderSource(task.file, result.payload, result.samplerSlots, error)) {
        LOG_ERROR_CH(LogFlag::Shader, "Shader '", task.file, "': ", error);
        return result;
    }
    std::string text = "Compiling shader: " + task.file + "\n - Entry: " + task.entry + "\n - Defines:";
    for (const std::string& define : task.defines)
        text += " " + define;
    logWrite(text, LogColour::Warning, LogFlag::Shader);
    // The payload is the expanded text without version, stage or define lines; makeStageSource
    // adds those.
    result.kind = ShaderPayload::Source;
    result.ok = true;
    return result;
}

}  // namespace rend
