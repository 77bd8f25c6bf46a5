/*
 * Keeps a content item's JSON description in memory and reads, checks, edits and rewrites it. Text
 * is parsed first and then adopted, which also records the path that later saves go to. Each
 * setter changes the document and writes the whole file at once, so a path must be known before
 * any of them is used. The typed getters throw on values of the wrong kind, and checkDescription
 * finds such values beforehand. The loading steps refuse by default, so a concrete kind of content
 * has to override them.
 */
#include "game/Content/UserGeneratedContentBase.h"

#include <filesystem>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"

namespace fs = std::filesystem;

namespace {

// The value should have passed isText, since converting a list or an object to a string throws.
std::string textOfLocalId(const Json::Value& description)
{
    const Json::Value& value = description["localId"];
    return value.isNull() ? std::string() : value.asString();
}

// Works on the text of the path, so the path need not exist. "/a/b/../c/" becomes "/a/c".
fs::path normalisedAbsolute(const std::string& path)
{
    std::error_code error;
    fs::path result = fs::absolute(fs::path(path), error);
    if (error) result = fs::path(path);
    result = result.lexically_normal();
    // A trailing slash leaves an empty last part. Kept, "/a/c/" would have one part more than
    // "/a/c" and pathIsWithin would not match "/a/c/d" against it. The root has no name to fall
    // back to and stays as it is.
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path()) result = result.parent_path();
    return result;
}

// Null and booleans pass because jsoncpp converts them to 0 or 1; negative and fractional numbers
// do not.
bool isUnsignedNumber(const Json::Value& value) { return value.isNull() || value.isBool() || value.isUInt64(); }
// Booleans pass because getDescriptionString turns them into "true" or "false".
bool isText(const Json::Value& value) { return value.isNull() || value.isString() || value.isBool(); }

}  // namespace

// This writer also puts out the comments that the reader collected, so they survive a save.
std::string writeDescriptionText(const Json::Value& description)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(description);
#pragma GCC diagnostic pop
}

// Compares whole path parts and not characters, so "/data/mods2" is not within "/data/mods". A
// folder counts as within itself, and an empty argument gives false.
bool pathIsWithin(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty()) return false;
    const fs::path inner = normalisedAbsolute(path);
    const fs::path outer = normalisedAbsolute(folder);
    auto innerIt = inner.begin();
    for (auto outerIt = outer.begin(); outerIt != outer.end(); ++outerIt, ++innerIt) {
        // The end test comes first: a path with fewer parts than the folder cannot be inside it
        // and must not be read past its end.
        if (innerIt == inner.end() || *innerIt != *outerIt) return false;
    }
    return true;
}

UserGeneratedContentBase::UserGeneratedContentBase(std::string folder) : m_folder(std::move(folder)) {}

UserGeneratedContentBase::~UserGeneratedContentBase() = default;

// Does nothing for content that has no key or when the directory manager is gone.
void UserGeneratedContentBase::removeDirectoryKey()
{
    if (g_vorlixDirectoryManager != nullptr && !m_directoryKey.empty()) g_vorlixDirectoryManager->removePathVariable(m_directoryKey);
}

// This step, addDirectoryKey and load fail unless overridden, while the session hooks below
// succeed, so content without session data need not define them.
bool UserGeneratedContentBase::hasRequiredFiles() { return false; }
void UserGeneratedContentBase::prepare() {}
bool UserGeneratedContentBase::addDirectoryKey() { return false; }
bool UserGeneratedContentBase::load() { return false; }
bool UserGeneratedContentBase::addToSession() { return true; }
bool UserGeneratedContentBase::removeFromSession() { return true; }
std::uint64_t UserGeneratedContentBase::getLatestVersion() const { return 0; }

bool UserGeneratedContentBase::readDescription(const std::string& path) { return readDescriptionText(path, readTextFile(path)); }

bool UserGeneratedContentBase::readDescriptionText(const std::string& path, const std::string& text)
{
    // Set even when the read fails: createDescription relies on it to know where to write a new
    // file.
    m_descriptionPath = path;
    // Empty text is refused without a log entry, unlike text that does not parse.
    if (text.empty()) return false;
    Json::Value description;
    if (!parseDescriptionText(text, description)) {
        LOG_ERROR("Failed to parse UGC description file: ", printablePath(path));
        return false;
    }
    adoptDescription(path, std::move(description));
    return true;
}

bool UserGeneratedContentBase::parseDescriptionText(const std::string& text, Json::Value& description)
{
    // One reader per thread for every description: making one builds a whole settings document.
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        // Needed so that comments in a description are still there when it is written back.
        builder["collectComments"] = true;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    std::string errors;
    // The reader throws on text nested deeper than its stack limit: that is text that does not parse.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &description, &errors);
    } catch (const std::exception&) {
        // Clears whatever was filled in before the exception, so the caller gets null and not half
        // a document.
        description = Json::Value();
        return false;
    }
}

void UserGeneratedContentBase::adoptDescription(const std::string& path, Json::Value&& description)
{
    m_descriptionPath = path;
    m_description = std::move(description);
    // A version held as text would make getDescriptionUInt64 throw, so "1.2" becomes 0. Only the
    // copy in memory changes; the file follows at the next save.
    if (m_description.isObject() && m_description.isMember("version") && m_description["version"].isString()) {
        m_description["version"] = 0;
    }
}

// Rewrites the complete file at the path last read or adopted. Failure is only returned, so the
// caller has to look at the result.
WriteResult UserGeneratedContentBase::saveDescription()
{
    return writeStringToFile(expandEnginePath(m_descriptionPath), writeDescriptionText(m_description));
}

bool UserGeneratedContentBase::createDescription(const std::string& type, std::uint64_t version, const Uuid& localId)
{
    createDirectories(expandEnginePath(m_folder));
    // Keeps the other keys of a description already in the folder. The result is ignored, because
    // a new folder has none and the path is recorded either way.
    readDescription(m_folder + "/description.json");
    if (!m_description.isObject()) m_description = Json::Value(Json::objectValue);
    m_description["type"] = type;
    m_description["version"] = Json::UInt64(version);
    m_description["localId"] = localId.toString();
    // Every caller writes the description again with its own keys and tells the user if that fails.
    if (const WriteResult written = saveDescription(); !written)
        LOG_WARNING("The first description of '", printablePath(written.path()), "' was not written: ", written.reason());
    // Comes last because an override may build the key from the localId set above, as asset mods
    // do.
    return addDirectoryKey();
}

// Without a localId the whole id is empty, even if a fileId is present. A localId that is not a
// uuid throws.
ContentId UserGeneratedContentBase::getContentId() const
{
    const std::string local = getDescriptionString("localId");
    if (local.empty()) return {};
    return ContentId{getDescriptionUInt64("fileId"), uuidFromString(local)};
}

std::string UserGeneratedContentBase::getDescriptionString(const std::string& key) const
{
    if (!m_description.isObject()) return {};
    const Json::Value& value = m_description[key];
    if (value.isNull()) return {};
    if (value.isBool()) return value.asBool() ? "true" : "false";
    // jsoncpp would convert a number to text silently; here it throws, so a wrong type is noticed.
    if (!value.isString()) throw Json::LogicError("Value is not convertible to string: " + key);
    return value.asString();
}

// An absent value or a description that is not an object gives 0; text or a negative number
// throws.
std::uint64_t UserGeneratedContentBase::getDescriptionUInt64(const std::string& key) const
{
    if (!m_description.isObject()) return 0;
    const Json::Value& value = m_description[key];
    if (value.isNull()) return 0;
    return value.asUInt64();
}

Json::Value UserGeneratedContentBase::getDescriptionValue(const std::string& key) const
{
    if (!m_description.isObject() || !m_description.isMember(key)) return Json::Value();
    return m_description[key];
}

// Replaces a description that is not an object with a new one. If the write fails, the new value
// still stays in memory.
WriteResult UserGeneratedContentBase::setDescriptionString(const std::string& key, const std::string& value)
{
    if (!m_description.isObject()) m_description = Json::Value(Json::objectValue);
    m_description[key] = value;
    return saveDescription();
}

WriteResult UserGeneratedContentBase::setDescriptionUInt64(const std::string& key, std::uint64_t value)
{
    if (!m_description.isObject()) m_description = Json::Value(Json::objectValue);
    m_description[key] = Json::UInt64(value);
    return saveDescription();
}

// One malformed entry makes the whole call throw, so there is no partial list; callers that cannot
// rule this out catch it. An entry without a fileId gets 0, which findUnpublishedDependency reads
// as not published.
std::vector<ContentId> UserGeneratedContentBase::getDependencies() const
{
    std::vector<ContentId> result;
    const Json::Value dependencies = getDescriptionValue("dependencies");
    if (!dependencies.isArray()) return result;
    for (const Json::Value& entry : dependencies) {
        const std::uint64_t fileId = entry.get("fileId", 0).asUInt64();
        const std::string local = entry.get("localId", "").asString();
        result.push_back({fileId, uuidFromString(local)});
    }
    return result;
}

// Shared by both overloads below. A vector keeps its order and duplicates, while a set is written
// in its own order.
template <typename Range>
WriteResult UserGeneratedContentBase::storeDependencies(const Range& dependencies)
{
    Json::Value list(Json::arrayValue);
    for (const ContentId& id : dependencies) {
        Json::Value entry(Json::objectValue);
        entry["fileId"] = Json::UInt64(id.fileId);
        entry["localId"] = id.localId.toString();
        list.append(entry);
    }
    if (!m_description.isObject()) m_description = Json::Value(Json::objectValue);
    // An empty list is stored as null, which getDependencies reads as no dependencies and
    // checkDescription accepts.
    m_description["dependencies"] = list.empty() ? Json::Value() : list;
    return saveDescription();
}

WriteResult UserGeneratedContentBase::setDependencies(const std::vector<ContentId>& dependencies)
{
    return storeDependencies(dependencies);
}

WriteResult UserGeneratedContentBase::setDependencies(const std::set<ContentId, ContentIdLess>& dependencies)
{
    return storeDependencies(dependencies);
}

bool UserGeneratedContentBase::isInUserFolder() const
{
    // The folder may start with a path variable, so it is expanded before the comparison. Without
    // a user folder the answer is false.
    return !g_userFolder.empty() && pathIsWithin(expandEnginePath(m_folder), g_userFolder);
}

// Returns the first problem found, or an empty string when the getters can read these keys without
// throwing. Absent keys read as null and pass, except inside a dependency.
std::string UserGeneratedContentBase::checkDescription() const
{
    if (!m_description.isObject()) return "the description is not an object";
    for (const char* key : {"type", "name", "description"}) {
        if (!isText(m_description[key])) return std::string("\"") + key + "\" is not text";
    }
    const Json::Value& version = m_description["version"];
    if (!isUnsignedNumber(version) && !version.isString()) return "\"version\" is not an unsigned number";
    if (!isUnsignedNumber(m_description["fileId"])) return "\"fileId\" is not an unsigned number";
    const Json::Value& local = m_description["localId"];
    // isText lets booleans through, but "true" could not be a uuid, so they are excluded here.
    if (!isText(local) || local.isBool()) return "\"localId\" is not text";
    const std::string localText = textOfLocalId(m_description);
    if (!localText.empty() && !tryUuidFromString(localText)) return "\"localId\" is not a uuid";
    const Json::Value& dependencies = m_description["dependencies"];
    if (!dependencies.isNull() && !dependencies.isArray()) return "\"dependencies\" is not a list";
    // A null list has no elements, so the loop needs no separate test for it.
    for (const Json::Value& entry : dependencies) {
        if (!entry.isObject()) return "a dependency is not an object";
        if (!isUnsignedNumber(entry["fileId"])) return "a dependency's \"fileId\" is not an unsigned number";
        const Json::Value& id = entry["localId"];
        // Stricter than the item's own localId, which may be missing: getDependencies converts
        // this one without a test.
        if (!id.isString() || !tryUuidFromString(id.asString())) return "a dependency's \"localId\" is not a uuid";
    }
    return {};
}
