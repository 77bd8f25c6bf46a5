/*
 * Keeps the registry of user content: finds it on disk, hands it out by id, path, item, name or
 * kind, and tells listeners about changes. initialize reads the name cache and scans the content
 * folders, and each accepted folder passes through loadContentFolder into addContent. addContent
 * and removeContent change the list at once but only queue the news, which the dispatch methods
 * deliver later in batches. m_mutex covers the content list, with shared locks for lookups and a
 * unique lock for changes.
 */
#include "game/Content/UserGeneratedContentManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <locale>
#include <mutex>

#include <json/reader.h>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Content/ContentFolderRemoval.h"
#include "game/Content/UserGeneratedContentBlockMod.h"
#include "game/Services/PopUpManager.h"

namespace fs = std::filesystem;

UserGeneratedContentManager* g_vorlixUserGeneratedContentManager = nullptr;

namespace {

// Converts one char at a time by the current global locale. Both sides of a comparison have to
// pass through it.
std::string lowerCase(std::string text)
{
    const std::locale locale;
    for (char& c : text) c = std::tolower(c, locale);
    return text;
}

// Uses the constructor that takes just the folder, because loadContentFolder supplies the
// description afterwards through adoptDescription. The createLocal methods use the one that also
// takes an id.
template <typename Kind>
std::shared_ptr<Kind> makeKind(const std::string& folder)
{
    return std::make_shared<Kind>(folder);
}

}  // namespace

// Turns a throwing getContentId into the empty id, so that one item without a readable id cannot
// abort a search through the whole list. Callers have to treat the empty id as no identity.
ContentId contentIdOf(const UserGeneratedContentBase& content)
{
    try {
        return content.getContentId();
    } catch (const std::exception&) {
        return {};
    }
}

UserGeneratedContentManager::UserGeneratedContentManager()
{
    // One registry exists at a time, and other code reaches it through this global.
    VORLIX_ASSERT(g_vorlixUserGeneratedContentManager == nullptr);
    g_vorlixUserGeneratedContentManager = this;
}

UserGeneratedContentManager::~UserGeneratedContentManager()
{
    // Cleared only while it points here, so destroying one instance never unhooks another.
    if (g_vorlixUserGeneratedContentManager == this) g_vorlixUserGeneratedContentManager = nullptr;
}

// The cache is read before the scan because addContent writes names into it; read afterwards, the
// stored object would replace the names just gathered.
void UserGeneratedContentManager::initialize()
{
    std::error_code error;
    if (!g_contentCacheFilePath.empty() && fs::exists(g_contentCacheFilePath, error) && !error) {
        Json::Value cache;
        std::string errors;
        // A damaged cache only costs the names of content that is not present.
        if (parseJsonText(readTextFile(g_contentCacheFilePath), cache, errors) && cache.isObject()) {
            m_nameCache = cache;
        } else {
            LOG_WARNING("Ignored ", printablePath(g_contentCacheFilePath), ": not a JSON object");
        }
    }
    // An empty setting skips its folder. This order is also the order of registration, so it
    // decides which of two matching items a lookup meets first.
    for (const std::string* folder : {&g_blueprintsFolder, &g_modsFolder, &g_tilesFolder, &g_worldsFolder}) {
        if (!folder->empty()) scanContentFolder(*folder);
    }
}

void UserGeneratedContentManager::shutdown()
{
    // Kind None selects all content. The list is a copy, so no lock is held while the keys are
    // removed.
    for (const ContentPtr& content : getContentOfKind(EContentKind::None)) content->removeDirectoryKey();
    // Entries read at start-up for content that is no longer present are still in the cache, so
    // their names carry over to the next run.
    if (m_nameCache.isObject() && !m_nameCache.empty() && !g_contentCacheFilePath.empty()) {
        if (const WriteResult written = writeStringToFile(g_contentCacheFilePath, writeDescriptionText(m_nameCache)); !written)
            LOG_WARNING("Failed to write the content name cache '", printablePath(g_contentCacheFilePath), "': ", written.reason());
    }
}

void UserGeneratedContentManager::scanContentFolder(const std::string& folder)
{
    const fs::path path = expandEnginePath(folder);
    std::error_code error;
    // A missing folder ends the scan without a message.
    if (!fs::is_directory(path, error)) return;
    // All names are collected before the first load, so the order can be settled and nothing is
    // loaded while the directory is being walked. Plain files are left out.
    std::vector<std::string> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) entries.push_back(it->path().generic_string());
    }
    // By name, so that which of two items with one id comes first does not depend on the disk. All
    // share the folder, so their texts sort as their names do.
    std::sort(entries.begin(), entries.end());
    for (const std::string& text : entries) {
        if (hasControlCharacter(text)) {
            LOG_WARNING("Skipped the content folder ", printablePath(text), ": its name holds a control character");
            continue;
        }
        loadContentFolder(text);
    }
}

// Turns one folder into registered content, or returns null. The steps build on each other: the
// description picks the class and is checked before its fields are used, the folder key has to
// exist before files are looked up through it, and addContent comes last so that lookups never
// meet content refused here.
UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::loadContentFolder(const std::string& folder)
{
    const std::string descriptionPath = folder + "/description.json";
    // Read and parsed once: the kind is taken from the description the content keeps (a missing
    // file reads as empty and is passed over, as is text that does not parse).
    Json::Value description;
    const std::string text = readTextFile(descriptionPath);
    if (text.empty() || !UserGeneratedContentBase::parseDescriptionText(text, description)) return {};
    try {
        ContentPtr content = createContentOfDescription(description, folder);
        if (!content) return {};
        // The description is given away here and must not be read from the local variable
        // afterwards; the kind has already been taken from it.
        content->adoptDescription(descriptionPath, std::move(description));
        if (const std::string problem = content->checkDescription(); !problem.empty()) {
            LOG_ERROR("Refused the content in ", printablePath(folder), ": invalid description (", problem, ")");
            return {};
        }
        // An equal version is accepted: if the latest were 3, content of version 3 would load and
        // version 4 would be refused.
        if (content->getVersion() > content->getLatestVersion()) {
            pushErrorPopUp(std::string(ErrorKind::ErrorMessage), std::string(contentKindTypeName(content->getContentKind())) +
                                                                     ": " + content->getName() +
                                                                     "\nThe content is created for a later version of the game");
            return {};
        }
        if (!content->addDirectoryKey()) {
            // Two folders with one key would make the second one's paths resolve into the first.
            const std::string& key = content->getDirectoryKey();
            // The folder that already holds the key, for the two messages below; empty text when
            // there is no directory manager.
            const std::string other = g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->getPathVariable(key) : "";
            LOG_ERROR("Refused the content in ", printablePath(folder), ": its folder key ", key, " is taken by ",
                      printablePath(other));
            pushErrorPopUp(std::string(ErrorKind::ErrorMessage),
                           "The content in " + printablePath(folder) + " has the same id as the content in " + printablePath(other));
            return {};
        }
        // The result is not tested here. For a blueprint the check leaves its findings for load,
        // which makes the decision and shows the pop-up, so nothing should come between the two
        // calls.
        content->hasRequiredFiles();
        if (!content->load()) {
            // The key was registered above; left in place, it would stay taken by a folder that is
            // not in the registry.
            content->removeDirectoryKey();
            return {};
        }
        content->prepare();
        addContent(content);
        return content;
    } catch (const std::exception& exception) {
        // Description readers can throw, for instance on a member of the wrong type. Catching here
        // refuses this one folder and lets the scan go on to the next.
        LOG_ERROR("Refused the content in ", printablePath(folder), ": invalid description (", exception.what(), ")");
        return {};
    }
}

// Builds the object that a description file asks for, without registering it or handing it the
// description. The file need not lie in the content's folder, as the two paths are separate. An
// empty or unparsable file gives null.
UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::createContent(const std::string& descriptionPath,
                                                                                   const std::string& folder)
{
    const std::string text = readTextFile(descriptionPath);
    Json::Value root;
    std::string errors;
    if (text.empty() || !parseJsonText(text, root, errors)) return {};
    return createContentOfDescription(root, folder);
}

UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::createContentOfDescription(const Json::Value& root,
                                                                                                const std::string& folder)
{
    if (!root.isObject()) return {};
    const Json::Value& member = root["type"];
    // Reading an absent member of a const value gives null, so null covers both a missing "type"
    // and an explicit null.
    if (!member.isNull() && !member.isString()) {
        LOG_ERROR("Refused the content in ", printablePath(folder), ": invalid description (\"type\" is not text)");
        return {};
    }
    // A description without a type counts as a blueprint: {} gives a blueprint, {"type": "Tile"} a
    // tile, and {"type": 5} was refused above.
    const std::string type = member.isNull() ? std::string(UserGeneratedContentBlueprint::getTypeName()) : member.asString();
    if (type == UserGeneratedContentBlueprint::getTypeName()) return makeKind<UserGeneratedContentBlueprint>(folder);
    if (type == UserGeneratedContentBlockMod::getTypeName()) return makeKind<UserGeneratedContentBlockMod>(folder);
    if (type == UserGeneratedContentTile::getTypeName()) return makeKind<UserGeneratedContentTile>(folder);
    if (type == UserGeneratedContentWorld::getTypeName()) return makeKind<UserGeneratedContentWorld>(folder);
    if (type == UserGeneratedContentAssetMod::getTypeName()) return makeKind<UserGeneratedContentAssetMod>(folder);
    // The comparisons are exact, so "tile" in lower case ends here just like an invented name.
    LOG_ERROR("Unknown UGC type: ", printablePath(type));
    return {};
}

// Registers content and queues it for dispatchContentAdded; listeners hear nothing before that
// call. Null is ignored, which keeps the list free of null pointers for the loops that dereference
// its entries. There is no test for duplicates, so a pointer added twice is listed twice.
void UserGeneratedContentManager::addContent(ContentPtr content)
{
    if (!content) return;
    {
        std::unique_lock lock(m_mutex);
        m_vecContent.push_back(content);
    }
    const ContentId id = contentIdOf(*content);
    // The name cache is keyed by local id, so content without one is registered but gets no entry.
    if (!id.localId.isNil()) {
        if (!m_nameCache.isObject()) m_nameCache = Json::Value(Json::objectValue);
        Json::Value& entry = m_nameCache[id.localId.toString()];
        // A cache read from disk can hold any JSON value under this id, while the member
        // assignment below needs an object.
        if (!entry.isObject()) entry = Json::Value(Json::objectValue);
        try {
            entry["name"] = content->getName();
        } catch (const std::exception&) {
            entry["name"] = "";
        }
    }
    // Counts queued items, not registered ones; dispatch uses it to return early and to reserve
    // space.
    ++m_uAddedCount;
    m_mapAddedContent[content->getContentKind()].push_back(content);
}

// Takes content off the list and queues it; its folder stays on disk until dispatchContentRemoved.
// Null or unregistered content returns before the counter, so it is neither counted nor announced.
void UserGeneratedContentManager::removeContent(ContentPtr content)
{
    {
        std::unique_lock lock(m_mutex);
        auto found = std::find(m_vecContent.begin(), m_vecContent.end(), content);
        if (found == m_vecContent.end()) return;
        // The order is kept: the screens list content as it was registered.
        m_vecContent.erase(found);
    }
    ++m_uRemovedCount;
    m_mapRemovedContent[content->getContentKind()].push_back(content);
}

bool UserGeneratedContentManager::hasContent(const ContentPtr& content) const
{
    std::shared_lock lock(m_mutex);
    return content && std::find(m_vecContent.begin(), m_vecContent.end(), content) != m_vecContent.end();
}

std::shared_ptr<UserGeneratedContentBlueprint> UserGeneratedContentManager::createLocalBlueprint()
{
    // One random id serves as both the folder name and the local id. The new object is not
    // registered: lookups find it only after addContent.
    const Uuid id = Uuid::generateRandom();
    return std::make_shared<UserGeneratedContentBlueprint>(g_blueprintsFolder + "/" + id.toString(), id);
}

std::shared_ptr<UserGeneratedContentTile> UserGeneratedContentManager::createLocalTile()
{
    const Uuid id = Uuid::generateRandom();
    return std::make_shared<UserGeneratedContentTile>(g_tilesFolder + "/" + id.toString(), id);
}

std::shared_ptr<UserGeneratedContentWorld> UserGeneratedContentManager::createLocalWorld()
{
    const Uuid id = Uuid::generateRandom();
    return std::make_shared<UserGeneratedContentWorld>(g_worldsFolder + "/" + id.toString(), id);
}

// The caller must already hold m_mutex. Locking again here would lock a shared mutex twice in one
// thread, which the standard does not allow.
UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::findLocked(const ContentId& id) const
{
    for (const ContentPtr& content : m_vecContent) {
        const ContentId own = contentIdOf(*content);
        // Content with no id at all is passed over; otherwise a search for the empty id would
        // return it.
        if (own == ContentId{}) continue;
        // File id 0 means no workshop item, so two zeros do not match. A search with file id 7
        // accepts content with file id 7 whatever its local id; failing that, equal local ids
        // decide. The first match in list order wins.
        if ((id.fileId != 0 && id.fileId == own.fileId) || id.localId == own.localId) return content;
    }
    return {};
}

UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::getContent(const ContentId& id) const
{
    std::shared_lock lock(m_mutex);
    return findLocked(id);
}

UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::getContentOfPath(const std::string& path) const
{
    // Both sides are expanded before they are compared, so a path written with a folder key still
    // matches content whose folder is a plain path.
    const std::string expanded = expandEnginePath(path);
    std::shared_lock lock(m_mutex);
    for (const ContentPtr& content : m_vecContent) {
        if (pathIsWithin(expanded, expandEnginePath(content->getFolder()))) return content;
    }
    return {};
}

// Session mods are asked first, so an item found both there and in registered content resolves to
// the session's mod.
std::shared_ptr<UserGeneratedContentBlockMod> UserGeneratedContentManager::getContentOfItem(const std::string& itemUuid) const
{
    std::shared_lock lock(m_mutex);
    for (const auto& mod : m_vecSessionBlockMods) {
        if (mod->hasItem(itemUuid)) return mod;
    }
    for (const ContentPtr& content : m_vecContent) {
        if (content->getContentKind() != EContentKind::BlockMod) continue;
        // The kind test above is what makes this unchecked cast valid.
        auto mod = std::static_pointer_cast<UserGeneratedContentBlockMod>(content);
        if (mod->hasItem(itemUuid)) return mod;
    }
    return {};
}

// Compares the whole description text stored under key, not a part of it. With exact false, "My
// Tower" finds "my tower" but not "my tower 2". The first match in list order is returned, or
// null.
UserGeneratedContentManager::ContentPtr UserGeneratedContentManager::findLocalContentByName(std::int32_t kind, const std::string& key,
                                                                                            const std::string& value, bool exact) const
{
    const std::string wanted = exact ? value : lowerCase(value);
    std::shared_lock lock(m_mutex);
    for (const ContentPtr& content : m_vecContent) {
        if (content->getContentKind() != kind) continue;
        std::string text;
        try {
            text = content->getDescriptionString(key);
        } catch (const std::exception&) {
            // Content whose text cannot be read counts as no match and does not end the search.
            continue;
        }
        if ((exact ? text : lowerCase(text)) == wanted) return content;
    }
    return {};
}

UserGeneratedContentManager::ContentList UserGeneratedContentManager::getContentOfKind(std::int32_t kind) const
{
    std::shared_lock lock(m_mutex);
    // This returns a copy, so a caller may add or remove content while walking the result.
    if (kind == EContentKind::None) return m_vecContent;
    ContentList found;
    for (const ContentPtr& content : m_vecContent) {
        if (content->getContentKind() == kind) found.push_back(content);
    }
    return found;
}

// The number passed must be the one that belongs to Kind. The cast is not checked, so a wrong pair
// would yield pointers to the wrong class.
template <typename Kind>
std::vector<std::shared_ptr<Kind>> UserGeneratedContentManager::ofKind(std::int32_t kind) const
{
    std::vector<std::shared_ptr<Kind>> found;
    for (const ContentPtr& content : getContentOfKind(kind)) found.push_back(std::static_pointer_cast<Kind>(content));
    return found;
}

std::vector<std::shared_ptr<UserGeneratedContentBlueprint>> UserGeneratedContentManager::getBlueprints() const
{
    return ofKind<UserGeneratedContentBlueprint>(EContentKind::Blueprint);
}

std::vector<std::shared_ptr<UserGeneratedContentBlockMod>> UserGeneratedContentManager::getBlockMods() const
{
    return ofKind<UserGeneratedContentBlockMod>(EContentKind::BlockMod);
}

std::vector<std::shared_ptr<UserGeneratedContentTile>> UserGeneratedContentManager::getTiles() const
{
    return ofKind<UserGeneratedContentTile>(EContentKind::Tile);
}

std::vector<std::shared_ptr<UserGeneratedContentWorld>> UserGeneratedContentManager::getWorlds() const
{
    return ofKind<UserGeneratedContentWorld>(EContentKind::World);
}

// Looks up by local id alone, so it can also name content that is no longer registered, as long as
// the cache has an entry. Unknown ids and malformed entries give empty text.
std::string UserGeneratedContentManager::getCachedName(const ContentId& id) const
{
    if (!m_nameCache.isObject()) return {};
    const std::string key = id.localId.toString();
    // find leaves the cache unchanged for an unknown id and returns null, where the non-const []
    // used in addContent would create an entry.
    const Json::Value* entry = m_nameCache.find(key.data(), key.data() + key.size());
    if (entry == nullptr || !entry->isObject()) return {};
    const Json::Value& name = (*entry)["name"];
    return name.isString() ? name.asString() : std::string();
}

UserGeneratedContentManager::ListenerToken UserGeneratedContentManager::addListener(ListenerMap& listeners, std::int32_t kind,
                                                                                    const ContentListener& listener)
{
    // One counter serves added and removed listeners of all kinds. A token is therefore found
    // again only through the matching remove method and with the kind it was registered under.
    const ListenerToken token = m_nextToken++;
    listeners[kind].push_back({token, listener});
    return token;
}

// The last entry takes the place of the removed one, so the calling order can change: removing A
// from A, B, C leaves C, B. An unknown token removes nothing.
void UserGeneratedContentManager::removeListener(ListenerMap& listeners, std::int32_t kind, ListenerToken token)
{
    std::vector<Listener>& list = listeners[kind];
    auto found = std::find_if(list.begin(), list.end(), [token](const Listener& entry) { return entry.token == token; });
    if (found == list.end()) return;
    *found = std::move(list.back());
    list.pop_back();
}

UserGeneratedContentManager::ListenerToken UserGeneratedContentManager::addContentAddedListener(std::int32_t kind,
                                                                                                const ContentListener& listener)
{
    return addListener(m_mapAddedListeners, kind, listener);
}

void UserGeneratedContentManager::removeContentAddedListener(std::int32_t kind, ListenerToken token)
{
    removeListener(m_mapAddedListeners, kind, token);
}

UserGeneratedContentManager::ListenerToken UserGeneratedContentManager::addContentRemovedListener(std::int32_t kind,
                                                                                                  const ContentListener& listener)
{
    return addListener(m_mapRemovedListeners, kind, listener);
}

void UserGeneratedContentManager::removeContentRemovedListener(std::int32_t kind, ListenerToken token)
{
    removeListener(m_mapRemovedListeners, kind, token);
}

// Delivers queued content in two rounds: first each kind's batch to that kind's listeners, then
// everything together to the listeners of kind None. With two blueprints and one tile queued,
// blueprint listeners get a list of two, tile listeners a list of one, and None listeners a single
// list of three. With nothing queued, no listener is called.
UserGeneratedContentManager::ContentList UserGeneratedContentManager::dispatch(std::uint32_t& count, PendingMap& pending,
                                                                               ListenerMap& listeners)
{
    ContentList combined;
    if (count == 0) return combined;
    combined.reserve(count);
    for (auto& [kind, items] : pending) {
        if (items.empty()) continue;
        ContentList batch;
        // Swapping empties the queue before the callbacks run, so the batch they receive is
        // separate from the queue.
        batch.swap(items);
        combined.insert(combined.end(), batch.begin(), batch.end());
        // Listeners of kind None are served once after the loop; without this skip they would
        // receive such items twice.
        if (kind == EContentKind::None) continue;
        // A copy: a listener may add or remove listeners while it is called.
        const std::vector<Listener> called = listeners[kind];
        for (const Listener& listener : called) listener.callback(batch);
    }
    const std::vector<Listener> everyKind = listeners[EContentKind::None];
    for (const Listener& listener : everyKind) listener.callback(combined);
    count = 0;
    return combined;
}

void UserGeneratedContentManager::dispatchContentAdded() { dispatch(m_uAddedCount, m_mapAddedContent, m_mapAddedListeners); }

void UserGeneratedContentManager::dispatchContentRemoved()
{
    // Listeners run to the end before any folder is deleted, so a callback can still read the
    // files of the content it is told about.
    const ContentList removed = dispatch(m_uRemovedCount, m_mapRemovedContent, m_mapRemovedListeners);
    if (removed.empty()) return;
    const std::vector<std::string> roots = currentUserContentFolders();
    for (const ContentPtr& content : removed) {
        // Content outside the user folder leaves the registry but keeps its files.
        if (content->isInUserFolder()) removeContentFolder(content->getFolder(), roots);
    }
}

namespace {

// Registered content passed its description check, so its readers do not throw.
ContentManager::ItemInfo itemInfoOf(const UserGeneratedContentBase& content)
{
    ContentManager::ItemInfo info;
    info.id = contentIdOf(content);
    info.kind = content.getContentKind();
    info.name = content.getName();
    info.workshopItem = info.id.fileId != 0;
    info.dependencies = content.getDependencies();
    // A block mod's preview is shown from its scaled copy in the icon cache, which the GUI serves
    // by file name; the picture in the mod's folder is not among the GUI's files.
    if (const auto* mod = dynamic_cast<const UserGeneratedContentBlockMod*>(&content); mod != nullptr &&
        !mod->getPreviewPath().empty() && !g_workshopIconsFolder.empty()) {
        // A mod whose cached copy does not exist falls through to the pictures in its own folder.
        const std::string cached = g_workshopIconsFolder + "/" + mod->getPreviewPath();
        std::error_code error;
        if (fs::is_regular_file(cached, error)) {
            info.previewTexture = cached;
            return info;
        }
    }
    // The .png is tried first and wins when both exist. The file test needs the expanded path,
    // while the info keeps the path as built from getFolder.
    for (const char* preview : {"preview.png", "preview.jpg"}) {
        const std::string path = content.getFolder() + "/" + preview;
        std::error_code error;
        if (fs::is_regular_file(expandEnginePath(path), error)) {
            info.previewTexture = path;
            break;
        }
    }
    return info;
}

}  // namespace

// Works on the copy from getBlockMods, so the file checks in itemInfoOf run without the lock. Mods
// held only in m_vecSessionBlockMods are not listed.
std::vector<ContentManager::ItemInfo> UserGeneratedContentManager::blockModInfos() const
{
    std::vector<ItemInfo> infos;
    for (const std::shared_ptr<UserGeneratedContentBlockMod>& mod : getBlockMods()) infos.push_back(itemInfoOf(*mod));
    return infos;
}

// On false, info is left as the caller passed it.
bool UserGeneratedContentManager::contentInfo(const ContentId& id, ItemInfo& info) const
{
    const ContentPtr content = getContent(id);
    // A folder deleted behind the registry's back (by the user, while the game runs) no longer
    // holds the content: a game that needs it cannot load it.
    if (!content || !pathExists(content->getFolder() + "/description.json")) return false;
    info = itemInfoOf(*content);
    return true;
}

// Answers from the registry alone: unlike contentInfo, it does not test that the description file
// still exists.
bool UserGeneratedContentManager::contentInfoOfPath(const std::string& path, ItemInfo& info) const
{
    const ContentPtr content = getContentOfPath(path);
    if (!content) return false;
    info = itemInfoOf(*content);
    return true;
}
