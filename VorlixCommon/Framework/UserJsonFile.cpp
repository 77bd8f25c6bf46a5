#include "VorlixCommon/Framework/UserJsonFile.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"

#include <json/reader.h>
#include <json/writer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// 0, or the system error of the write that failed (a short write counts as a full disk).
int writeAll(int fd, const std::string& contents)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

int syncFolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // A folder this process cannot open for reading it cannot sync either; that was never asked
    // of the writes into it, so it is no failure of theirs.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    // A file system that cannot sync folders at all keeps its entries its own way.
    if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP) error = 0;
    return error;
}

WriteResult writeStringToFile(const std::string& path, const std::string& contents)
{
    const std::string expanded = expandEnginePath(path);
    if (expanded.empty()) return WriteResult::failure(path, "the path names no folder the game knows");
    std::string temporary = expanded + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return WriteResult::systemFailure(path, errno);
    // mkstemp makes the file private; the settings files keep the usual permissions.
    ::fchmod(fd, 0644);
    int error = writeAll(fd, contents);
    // A file system that allocates late reports a full disk only here.
    if (::fsync(fd) != 0 && error == 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), expanded.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return WriteResult::systemFailure(path, error);
    }
    // The new contents are in place, but a save the disk did not confirm is not called done.
    if (const int synced = syncFolderOf(expanded); synced != 0) return WriteResult::failure(path, folderSyncFailureReason(synced));
    return WriteResult::success();
}

bool parseJsonText(const std::string& text, Json::Value& root, std::string& errors)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    errors.clear();
    // The reader throws on some inputs instead of reporting them (text nested deeper than its
    // stack limit); they are errors like any other.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& error) {
        errors = std::string("* ") + error.what() + "\n";
        root = Json::Value();
        return false;
    }
}

bool parseUserJsonFile(const std::string& text, Json::Value& root, std::string& errors)
{
    errors.clear();
    root = Json::Value();
    if (text.empty()) {
        errors = "* the file is missing or empty\n";
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    // Without this the reader stops after the first value and calls the rest fine, so binary
    // garbage that happens to start with a digit would read as a number without a word.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& error) {
        errors = std::string("* ") + error.what() + "\n";
        root = Json::Value();
    }
    if (parsed && root.isObject()) return true;
    if (parsed) errors = "* the file holds no JSON object\n";
    return false;
}

void keepDamagedUserFile(const std::string& path, const std::string& text)
{
    if (text.empty()) return;
    // The bytes as stored (a byte-order mark included); the text stands in should the file have
    // gone since it was read.
    std::ifstream file(expandEnginePath(path), std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) stored.clear();
    if (stored.empty()) stored = text;
    const std::string aside = path + ".bad";
    const WriteResult kept = writeStringToFile(aside, stored);
    if (kept) {
        LOG_WARNING("Kept the damaged file '", path, "' as '", aside, "'");
    } else {
        LOG_ERROR("Could not keep the damaged file '", path, "' as '", aside, "': ", kept.reason());
    }
}

bool loadCharacterJson(std::string& text)
{
    Json::Value root;
    std::string errors;
    const std::string contents = readTextFile(g_characterFilePath);
    if (!parseUserJsonFile(contents, root, errors)) {
        if (contents.empty()) return false;
        LOG_ERROR("Failed to parse '", g_characterFilePath, "':\n", errors);
        keepDamagedUserFile(g_characterFilePath, contents);
        return false;
    }
    const Json::Value& version = root["version"];
    if (!version.isInt() || version.asInt() != 1) return false;

    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["commentStyle"] = "None";
    text = Json::writeString(writer, root) + "\n";
    return true;
}

WriteResult saveCharacterJson(const std::string& contents)
{
    return writeStringToFile(g_characterFilePath, contents);
}
