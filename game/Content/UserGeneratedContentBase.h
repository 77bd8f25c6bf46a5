#pragma once
// A content folder (blueprint, block and part mod, tile, world, terrain asset mod) and its
// "description.json": the common base of every content kind.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "VorlixCommon/Framework/WriteResult.h"
#include "game/Application/ContentIdRef.h"

// Kinds of content; 0 stands for every kind in the registry's filters and listeners.
namespace EContentKind {
enum : std::int32_t {
    None = 0,
    Blueprint = 1,
    BlockMod = 2,
    Tile = 3,
    World = 4,
    AssetMod = 5,
};
}

// A strict order of content ids (file id, then local id), for sorted sets of dependencies.
struct ContentIdLess {
    bool operator()(const ContentId& a, const ContentId& b) const
    {
        if (a.fileId != b.fileId) return a.fileId < b.fileId;
        return a.localId < b.localId;
    }
};

class UserGeneratedContentBase {
public:
    explicit UserGeneratedContentBase(std::string folder);
    virtual ~UserGeneratedContentBase();

    virtual void removeDirectoryKey();
    virtual bool hasRequiredFiles();
    virtual void prepare();
    virtual bool addDirectoryKey();
    virtual bool load();
    virtual bool addToSession();
    virtual bool removeFromSession();
    virtual std::uint64_t getLatestVersion() const;

    // False for a missing, unreadable or empty file (silently) and for text that does not parse.
    bool readDescription(const std::string& path);
    // The same with the file's text already read.
    bool readDescriptionText(const std::string& path, const std::string& text);
    // Parses description text as readDescription does (comments kept); false when it does not parse.
    static bool parseDescriptionText(const std::string& text, Json::Value& description);
    // Takes a parsed description read from the path.
    void adoptDescription(const std::string& path, Json::Value&& description);
    // Failed writes leave the old file in place (the writer replaces it atomically) and give false.
    WriteResult saveDescription();
    bool createDescription(const std::string& type, std::uint64_t version, const Uuid& localId);

    // These follow the JSON library: a member of the wrong type throws Json::LogicError, and
    // a "localId" that is not uuid text throws BadUuidCast. Content that passed
    // checkDescription never throws.
    ContentId getContentId() const;
    std::string getDescriptionString(const std::string& key) const;
    std::uint64_t getDescriptionUInt64(const std::string& key) const;
    std::uint64_t getVersion() const { return getDescriptionUInt64("version"); }
    std::string getName() const { return getDescriptionString("name"); }
    Json::Value getDescriptionValue(const std::string& key) const;
    // Both save the file at once; false when it could not be written.
    // Set one key and write the description: the write's result, with its reason.
    WriteResult setDescriptionString(const std::string& key, const std::string& value);
    WriteResult setDescriptionUInt64(const std::string& key, std::uint64_t value);
    std::vector<ContentId> getDependencies() const;
    WriteResult setDependencies(const std::vector<ContentId>& dependencies);
    WriteResult setDependencies(const std::set<ContentId, ContentIdLess>& dependencies);

    // Whether the folder lies in the current user's folder, compared by whole path components
    // ("User_12" does not hold "User_123/...").
    bool isInUserFolder() const;

    // Empty when every member the game reads has the type it is read as; otherwise the first
    // problem found, in words.
    std::string checkDescription() const;

    std::int32_t getContentKind() const { return m_contentKind; }
    const std::string& getFolder() const { return m_folder; }
    const std::string& getDirectoryKey() const { return m_directoryKey; }
    const std::string& getDescriptionPath() const { return m_descriptionPath; }
    const Json::Value& getDescription() const { return m_description; }

protected:
    template <typename Range>
    WriteResult storeDependencies(const Range& dependencies);

    std::int32_t m_contentKind = EContentKind::None;
    std::string m_folder;
    std::string m_directoryKey;
    std::string m_descriptionPath;
    Json::Value m_description;
};

// The description document as the styled writer lays it out: 3-space indents, members in key
// order, a line end after the document.
std::string writeDescriptionText(const Json::Value& description);

// Whether `path` is `folder` or lies below it, comparing whole components of the lexically
// normalised paths.
bool pathIsWithin(const std::string& path, const std::string& folder);
