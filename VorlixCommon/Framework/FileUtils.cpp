/*
 * Reads whole files, directly or through g_fileCache, and builds path checks, checksums and base64
 * conversion around them. readWholeFile does the disk work for both readFileToMemory and
 * readTextFile and expects a path that is already expanded. computeFolderChecksum collects paths
 * first, then reads them through readFileToMemory, so its flags decide whether the scan also fills
 * the cache. Failures come back as null data, false or empty results.
 */
#include "VorlixCommon/Framework/FileUtils.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/AllocationCounters.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kFolderChecksumColour = 13;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifferenceSeconds = 11644473600ull;

// Built once, on the first call. Each entry is its index after eight shift-and-xor steps: 128
// shifts down to 1 in seven steps and the eighth turns it into 0xEDB88320.
const std::array<std::uint32_t, 256>& crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> values{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[i] = c;
        }
        return values;
    }();
    return table;
}

// Reads the regular file at an expanded path into a fresh buffer; false leaves file untouched.
bool readWholeFile(const std::string& path, FileRead& file)
{
    // c_str() ends at the first NUL, so open would otherwise act on a shorter name than the one
    // given.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // The size has to fit FileRead's 32-bit field and leave room for the terminating byte.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<std::uint64_t>(info.st_size) < 0xFFFFFFFFull;
    char* buffer = nullptr;
    std::size_t size = 0;
    if (ok) {
        size = static_cast<std::size_t>(info.st_size);
        // The extra byte also means an empty file gets a non-null buffer, which sets it apart from
        // a failed read.
        buffer = static_cast<char*>(std::malloc(size + 1));
        ok = buffer != nullptr;
    }
    std::size_t done = 0;
    while (ok && done < size) {
        // read may deliver less than asked, so the loop continues from done. A signal before any
        // data is retried; reaching the end early, as when the file shrinks meanwhile, counts as a
        // failure.
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (!ok) {
        std::free(buffer);
        return false;
    }
    buffer[size] = 0;
    countAllocation();
    // The old pointer is overwritten without being freed, so file must be a fresh FileRead. Its
    // destructor frees the buffer from here on.
    file.data = buffer;
    file.size = static_cast<std::uint32_t>(size);
    return true;
}

}  // namespace

std::shared_ptr<FileRead> readFileToMemory(const std::string& path, std::uint32_t flags)
{
    FileCache* cache = g_fileCache;
    std::shared_ptr<FileRead> result;
    if ((flags & FileReadFlag::UseCache) && cache) result = cache->find(path);
    if (!result) {
        result = std::make_shared<FileRead>();
        readWholeFile(expandEnginePath(path), *result);
        // Failed reads are not stored, so a later call tries the disk again. The cache expands the
        // path itself and is given the original text.
        if ((flags & FileReadFlag::Store) && result->data && cache) cache->insert(path, result);
    }
    // The mark is set however the read went. The returned pointer stays usable after releaseMarked
    // because it shares ownership.
    if ((flags & FileReadFlag::MarkForRelease) && cache) cache->markForRelease(path);
    return result;
}

bool hasControlCharacter(std::string_view text)
{
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // count as control characters.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string printablePath(std::string_view path)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : path) {
        if (!hasControlCharacter(std::string_view(&c, 1))) {
            text.push_back(c);
            continue;
        }
        // The two hex digits are the byte's high and low halves, so a line feed becomes \x0A.
        const auto byte = static_cast<unsigned char>(c);
        text += "\\x";
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

std::string readTextFile(const std::string& path)
{
    FileRead file;
    if (!readWholeFile(expandEnginePath(path), file)) return {};
    // Passing the size keeps NUL bytes inside the text; building from the pointer alone would stop
    // at the first one.
    std::string text(file.data, file.size);
    if (text.compare(0, 3, kByteOrderMark) == 0) text.erase(0, 3);
    return text;
}

bool pathExistsFind(const std::string& path, std::uint64_t& lastWriteTime)
{
    const std::string expanded = expandEnginePath(path);
    glob_t matches{};
    // With GLOB_NOSORT the matches come in no particular order, so a pattern that fits several
    // files may report the time of any of them.
    const int result = ::glob(expanded.c_str(), GLOB_NOSORT, nullptr, &matches);
    bool found = false;
    if (result == 0 && matches.gl_pathc > 0) {
        struct stat info {};
        if (::stat(matches.gl_pathv[0], &info) == 0) {
            const std::uint64_t seconds =
                static_cast<std::uint64_t>(info.st_mtim.tv_sec) + kEpochDifferenceSeconds;
            // One second and 500 ns after the start of 1970 gives 11644473601 * 10000000 + 5 =
            // 116444736010000005.
            lastWriteTime = seconds * 10000000ull + static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
            found = true;
        }
    }
    ::globfree(&matches);
    return found;
}

bool pathExists(const std::string& path)
{
    const std::string expanded = expandEnginePath(path);
    struct stat info {};
    return !expanded.empty() && ::stat(expanded.c_str(), &info) == 0;
}

bool isPathInsideFolder(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path realFolder = fs::weakly_canonical(fs::path(folder), error);
    if (error || realFolder.empty())
        return false;
    const fs::path realPath = fs::weakly_canonical(fs::path(path), error);
    if (error)
        return false;
    const std::string inside = realPath.generic_string();
    const std::string base = realFolder.generic_string();
    // The slash test keeps "/data/mods2/x" out of "/data/mods", although the text begins the same.
    // The length test comes first so that the index is in range and something follows the slash.
    return inside.size() > base.size() + 1 && inside.compare(0, base.size(), base) == 0 && inside[base.size()] == '/';
}

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto& table = crcTable();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The running value is neither preset nor complemented here, so data fed in several pieces
    // gives the same result as one call over all of it.
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

bool computeFolderChecksum(const std::string& folder, std::uint32_t& crc, std::uint32_t flags)
{
    // Subfolders join a queue instead of being visited by recursion, so nesting depth does not use
    // up the stack.
    std::deque<std::string> folders{folder};
    std::vector<std::string> files;
    while (!folders.empty()) {
        const std::string current = expandEnginePath(folders.front());
        folders.pop_front();
        std::error_code error;
        fs::directory_iterator entries(fs::path(current), error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            // Links are not followed: a link to a folder could lead back up the tree forever.
            std::error_code statusError;
            const fs::file_status status = entries->symlink_status(statusError);
            if (statusError) continue;
            const std::string path = entries->path().generic_string();
            if (fs::is_directory(status))
                folders.push_back(path);
            else if (fs::is_regular_file(status))
                files.push_back(path);
        }
        // A failed open or increment ends the loop above just as a normal finish does; only this
        // test tells them apart.
        if (error) {
            logErrorAt("Util", __LINE__, 0, "Failed to list folder ", current, ": ", error.message());
            return false;
        }
    }
    // The checksum depends on the order of the bytes, and directory order is not fixed. Paths are
    // not folded in themselves; they matter only through this order.
    std::sort(files.begin(), files.end());
    logWithColour(kFolderChecksumColour, "Found files: ", files.size());
    for (const std::string& path : files) {
        const std::shared_ptr<FileRead> file = readFileToMemory(path, flags);
        if (!file->data) {
            logErrorAt("Util", __LINE__, 0, "Failed to read file ", path);
            return false;
        }
        // An empty file has data but no bytes, so it leaves crc unchanged.
        crc = crc32Update(crc, file->data, file->size);
    }
    return true;
}

std::string base64Encode(const std::string& bytes)
{
    std::string text;
    text.reserve((bytes.size() * 8 + 5) / 6);
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        // Bits already written are shifted out at the top and never cleared; the mask below picks
        // only the six that are wanted.
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text.push_back(kBase64Alphabet[(bits >> count) & 0x3F]);
        }
    }
    // Two or four bits can remain and are filled up with zeros on the right: "Hi" leaves 1001,
    // which becomes 100100 and ends "SGk".
    if (count > 0) text.push_back(kBase64Alphabet[(bits << (6 - count)) & 0x3F]);
    return text;
}

std::optional<std::string> base64Decode(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 6 / 8);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        std::uint32_t value = 0;
        if (c >= 'A' && c <= 'Z') value = static_cast<std::uint32_t>(c - 'A');
        else if (c >= 'a' && c <= 'z') value = static_cast<std::uint32_t>(c - 'a' + 26);
        else if (c >= '0' && c <= '9') value = static_cast<std::uint32_t>(c - '0' + 52);
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        else if (c == '=') value = 0;
        else return std::nullopt;
        // At most 12 bits are pending at this point, so keeping 24 loses nothing still needed.
        bits = ((bits << 6) | value) & 0xFFFFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            // "SGk" carries 18 bits and gives the two bytes of "Hi". With padding, "SGk=" carries
            // 24 and gives a third byte of zero.
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

glm::mat4 makeMat4FromValues(float m00, float m01, float m02, float m03, float m10, float m11,
                             float m12, float m13, float m20, float m21, float m22, float m23,
                             float m30, float m31, float m32, float m33)
{
    // glm takes its values column by column, so m10 is column 1, row 0. Values listed by rows
    // would come out transposed; makeMatrix4FromRows takes those.
    return glm::mat4(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}
