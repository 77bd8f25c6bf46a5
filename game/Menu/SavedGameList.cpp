/*
 * Reads the save folder afresh on each call and keeps no state between calls. File system errors
 * come back as an empty or shortened list, or as false, through the error_code overloads used
 * here. A new save is meant to pass saveFileNameTaken first, which also finds names differing in
 * case, and then createSaveFileExclusively, which settles the matter on disk.
 */
#include "game/Menu/SavedGameList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "VorlixCommon/Framework/Console.h"

namespace fs = std::filesystem;

namespace {
// Changes only A to Z, so the bytes of multi-byte UTF-8 characters stay as they are, whatever the
// locale.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
}  // namespace

// Takes the length from the lead byte, then gathers six bits from each following byte. For example
// C3 A9 starts with 3 and ends as (3 << 6) | 0x29 = 0xE9.
bool isUtf8(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Over-long forms, surrogates and values past the last code point.
        if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

std::vector<SavedGameEntry> scanSavedGames(const std::string& folder)
{
    std::vector<SavedGameEntry> found;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        // The comparison is case-sensitive, so "World.DB" is passed over, and so is a file named
        // just ".db", which has no extension for std::filesystem.
        if (!it->is_regular_file(typeError) || path.extension().string() != ".db") continue;
        const std::string fileName = path.filename().string();
        if (!isUtf8(fileName)) {
            LOG_WARNING("Skipping a save whose file name is not UTF-8 in '", folder, "'");
            continue;
        }
        struct stat info {};
        // A file that went away since it was listed is left out.
        if (::stat(path.c_str(), &info) != 0) continue;
        SavedGameEntry entry;
        entry.path = path.generic_string();
        // Only the last suffix goes: "my.world.db" becomes "my.world".
        entry.name = fileName.substr(0, fileName.rfind('.'));
        entry.modificationTime = static_cast<std::int64_t>(info.st_mtime);
        const std::time_t time = static_cast<std::time_t>(entry.modificationTime);
        localtime_r(&time, &entry.localTime);
        // localtime_r counts months from 0 and years from 1900; after this shift the value no
        // longer suits mktime or strftime.
        entry.localTime.tm_mon += 1;
        entry.localTime.tm_year += 1900;
        found.push_back(std::move(entry));
    }
    // Repeatedly the newest of those left; only a strictly newer one replaces the candidate.
    std::vector<SavedGameEntry> ordered;
    ordered.reserve(found.size());
    while (!found.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < found.size(); ++i)
            if (found[i].modificationTime > found[best].modificationTime) best = i;
        ordered.push_back(std::move(found[best]));
        // Erasing keeps the rest in listing order, which the tie rule relies on: times 5, 9, 9
        // come out as second, third, first.
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return ordered;
}

bool saveFileNameTaken(const std::string& folder, const std::string& fileName)
{
    std::error_code error;
    // The exact name is tried first; the scan then catches "world.db" when "World.db" is wanted.
    // Any kind of entry counts, folders included.
    if (fs::exists(fs::path(folder) / fileName, error)) return true;
    const std::string wanted = lowerAscii(fileName);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (lowerAscii(it->path().filename().string()) == wanted) return true;
    }
    return false;
}

bool createSaveFileExclusively(const std::string& path, std::string& error)
{
    std::error_code folderError;
    // A failure here is not reported by itself: the open below then fails and supplies the reason.
    fs::create_directories(fs::path(path).parent_path(), folderError);
    // O_EXCL makes the check and the creation one step, so a file that appeared after an earlier
    // name check is refused, not opened.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}
