/*
 * Finds a block mod's files, checks them, gives the mod its directory key and answers questions
 * about its items. addDirectoryKey has to run before hasRequiredFiles, which builds most of its
 * paths from the key and records them in members. load then reads the shape sets and the GUI file
 * through those members and reports the first problem, while prepare writes the preview and
 * collects the item uuids. The conflict checks work on that uuid list, so they find nothing until
 * prepare has run.
 */
#include "game/Content/UserGeneratedContentBlockMod.h"

#include <MyGUI_XmlDocument.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Constants/InteractableKindNames.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/Content/ContentFiles.h"
#include "game/Services/PopUpManager.h"

namespace fs = std::filesystem;

namespace {

// A block mod names at most this many items; the rest of a larger list is ignored with a line.
constexpr std::size_t kMaxModItems = 65536;
// A mod whose description holds this id gets a random one in addDirectoryKey. Without that, two
// such mods would ask for the same "$MOD_" key and prefix their names alike.
constexpr const char* kTemplateLocalId = "cdcdcdcd-cdcd-cdcd-cdcd-cdcdcdcdcdcd";

// Uses the uuid parser itself as the test, so whatever passes here can later be converted without
// BadUuidCast.
bool isUuidText(const Json::Value& value)
{
    // The type is tested first because asString would turn a number into text and throw for an
    // array or object.
    if (!value.isString()) return false;
    try {
        uuidFromString(value.asString());
        return true;
    } catch (const BadUuidCast&) {
        return false;
    }
}

// Text of a member for a message: strings as written, other values in their JSON form.
std::string textOf(const Json::Value& value)
{
    // asString throws for arrays and objects, so values that are not strings go through the styled
    // writer, which takes every kind.
    if (value.isString()) return value.asString();
    // An absent member gives an empty text, so the message ends after its label instead of showing
    // the word null.
    if (value.isNull()) return {};
    // The styled form ends with a line end, which would break up the lines that callers append.
    std::string text = value.toStyledString();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The text starts with a line end because load puts it straight after the mod's name. For
// "lodList", "an array" and uuid "ab" the lines are "Wrong value type!", "lodList is not an
// array!" and "Shape: ab". Checks made before a uuid is known pass an empty one.
std::string wrongType(const std::string& key, const char* kind, const std::string& uuid)
{
    return "\nWrong value type!\n" + key + " is not " + kind + "!\nShape: " + uuid;
}

// A path that the mod's data names, as validation sees it: problem set when it may not be read.
std::string checkedPath(const Json::Value& value, const std::string& key, ModPathRule rule, std::string& problem)
{
    if (!value.isString()) {
        problem = "\nWrong value type!\nA path is not a text!\nPath: " + textOf(value);
        return {};
    }
    // A path is refused either when it does not resolve at all or when the resolved file counts as
    // outside. A file that is merely missing passes, so callers that need it must test for Present
    // themselves.
    const std::string resolved = resolveModPath(value.asString(), key, rule);
    if (resolved.empty() || modFileState(resolved) == ModFileState::Outside) {
        problem = "\nPath outside the mod:\n" + value.asString();
        return {};
    }
    return resolved;
}

}  // namespace

// Null is returned both for a failed read and for a document that is just null; the parsed flag
// tells the two apart.
Json::Value readModJson(const std::string& path, bool* parsed)
{
    const std::string text = readTextFile(path);
    Json::Value root;
    std::string errors;
    // An empty text counts as a failure before the parser sees it.
    const bool ok = !text.empty() && parseJsonText(text, root, errors);
    if (parsed != nullptr) *parsed = ok;
    // A failed parse may leave part of the document in root, so a fresh null is returned instead.
    return ok ? root : Json::Value();
}

UserGeneratedContentBlockMod::UserGeneratedContentBlockMod(const std::string& folder) : UserGeneratedContentBase(folder)
{
    // The kind is a member of the base class, so it can be set in the body but not in this
    // constructor's initialiser list.
    m_contentKind = EContentKind::BlockMod;
}

// Reads the description on each call, so a caller after addDirectoryKey sees the replaced id. A
// value that is not text gives an empty id here, where getContentId would throw.
std::string UserGeneratedContentBlockMod::localId() const
{
    const Json::Value value = getDescriptionValue("localId");
    return value.isString() ? value.asString() : std::string();
}

// Settles the local id first, then registers the folder under "$MOD_" plus that id. The order
// matters: the key and the prefix of the mod's registered names must come from the same id.
bool UserGeneratedContentBlockMod::addDirectoryKey()
{
    // The key must still be empty on entry, so a second call needs the earlier key removed first.
    VORLIX_ASSERT(m_directoryKey == "");
    if (localId() == kTemplateLocalId) {
        // Written back once for the user's own mods, so that the key and the mod's registered
        // names stay the same from one start to the next; a workshop copy is not ours to change.
        const std::string fresh = Uuid::generateRandom().toString();
        // A failed write is logged and does not stop the mod from being registered.
        if (isInUserFolder()) {
            if (const WriteResult written = setDescriptionString("localId", fresh); !written)
                LOG_WARNING("The mod's new local id was not written to '", printablePath(written.path()), "': ", written.reason());
        } else {
            // This changes the description in memory and leaves the file alone, so the new id
            // lasts as long as this object.
            m_description["localId"] = fresh;
        }
    }
    return registerDirectoryKey(m_directoryKey, "$MOD_" + localId(), m_folder);
}

// Records where the mod's files are, and leaves a member empty for a file that is absent. Nothing
// is refused here: even a mod without a preview gives true, and load does the judging.
bool UserGeneratedContentBlockMod::hasRequiredFiles()
{
    const std::string name = folderNameOf(m_folder);
    m_iconCacheFolder = g_workshopIconsFolder + "/" + name;

    // The previous preview is cleared first, so a repeated call does not keep a file that has
    // since gone.
    const std::vector<std::string> previews = listContentFiles(m_folder, "preview.");
    m_previewSourcePath.clear();
    m_previewFileName.clear();
    if (previews.empty()) {
        LOG_WARNING("No preview image found for block mod: ", getName());
    } else {
        if (previews.size() > 1) LOG_WARNING("Multiple matches found for 'preview.' Block mod: ", getName());
        m_previewSourcePath = previews.front();
        const std::size_t dot = m_previewSourcePath.rfind('.');
        // The folder name keeps previews of different mods apart in the shared icon folder:
        // "preview.png" in folder "123" becomes "123_preview.png".
        m_previewFileName = name + "_preview" + m_previewSourcePath.substr(dot);
    }

    std::error_code error;
    const std::string language = m_folder + "/Gui/Language";
    // symlink_status does not follow links, so a link named Language does not count as the folder.
    // A failed lookup also leaves the member empty.
    m_languageFolder = fs::is_directory(fs::symlink_status(expandEnginePath(language), error)) ? language : std::string();

    const std::vector<std::string> guiFiles = listContentFiles(m_folder + "/Gui", ".xml");
    VORLIX_ASSERT(guiFiles.size() <= 1);
    // The path is kept when exactly one GUI file is found; an empty path makes both the check and
    // the loading of GUI resources skip their work.
    m_guiResourcePath = guiFiles.size() == 1 ? guiFiles.front() : std::string();

    // From here the paths start with the directory key instead of the folder, which is why the key
    // must be registered by now. validateShapeSet relies on that when it cuts the key off for its
    // message.
    m_vecShapeSetFiles = listContentFiles(m_directoryKey + "/Objects/Database/ShapeSets", ".json");
    m_vecEffectSetFiles = listContentFiles(m_directoryKey + "/Effects/Database/EffectSets", ".json");
    m_vecAudioBankFiles = listContentFiles(m_directoryKey + "/Effects/Audio/Banks", ".bank");

    // An optional file that is not present gives an empty path, which the loading methods take as
    // nothing to load.
    const auto fileOrEmpty = [this](const std::string& relative) {
        const std::string path = m_directoryKey + relative;
        return modFileState(path) == ModFileState::Present ? path : std::string();
    };
    m_audioDatabasePath = fileOrEmpty("/Effects/Audio/audio_database.json");
    m_particlesPath = fileOrEmpty("/Effects/Particles/particles.json");
    m_rotationSetsPath = fileOrEmpty("/Objects/Database/rotationsets.json");
    return true;
}

// The problem text doubles as the result: empty means that nothing was found. The checks stop at
// the first problem, so the pop-up shows one fault at a time, and the GUI file is looked at after
// the shape sets have passed.
bool UserGeneratedContentBlockMod::load()
{
    std::string problem;
    for (const std::string& file : m_vecShapeSetFiles) {
        if (!validateShapeSet(file, problem)) break;
    }
    if (problem.empty()) validateGuiResource(problem);
    if (problem.empty()) return true;
    pushErrorPopUp(std::string(ErrorKind::ErrorMessage), std::string(getTypeName()) + ": " + getName() + problem);
    return false;
}

// The icon set's texture is copied into the workshop icon folder, which the GUI serves by file
// name: only a file of the mod's own Gui folder may be named.
bool UserGeneratedContentBlockMod::validateGuiResource(std::string& problem) const
{
    // A mod without a GUI file is valid, as is one whose file has no Resource or no Group element.
    if (m_guiResourcePath.empty()) return true;
    MyGUI::xml::Document document;
    if (!document.open(expandEnginePath(m_guiResourcePath)) || document.getRoot() == nullptr) {
        problem = "\nUnable to parse GUI resource:\n" + folderNameOf(m_guiResourcePath);
        return false;
    }
    MyGUI::xml::ElementEnumerator resources = document.getRoot()->getElementEnumerator();
    // The first Resource and its first Group are checked, the same two elements that
    // loadGuiResources later edits and copies the texture from. The two methods must keep choosing
    // alike.
    if (!resources.next("Resource")) return true;
    MyGUI::xml::ElementEnumerator groups = resources.current()->getElementEnumerator();
    if (!groups.next("Group")) return true;
    for (const auto& [key, value] : groups.current()->getAttributes()) {
        if (key != "texture") continue;
        const std::string path = m_directoryKey + "/Gui/" + value;
        // Outside is tested before Present so that a forbidden path gets its own message and is
        // not reported as a missing file.
        if (!isBareFileName(value) || modFileState(path) == ModFileState::Outside) {
            problem = "\nPath outside the mod:\n" + value;
            return false;
        }
        if (modFileState(path) != ModFileState::Present) {
            problem = "\nUnable to locate texture:\n" + value;
            return false;
        }
    }
    return true;
}

// Checks one shape set file, entry by entry. The lookups go through a const value, so an absent
// list reads as null and is skipped, and nothing is added to the document.
bool UserGeneratedContentBlockMod::validateShapeSet(const std::string& file, std::string& problem) const
{
    bool parsed = false;
    const Json::Value root = readModJson(file, &parsed);
    if (!parsed || !root.isObject()) {
        // Shows the path below the mod. A key of "$MOD_" plus a 36-character uuid has 41
        // characters, so the text from index 42 on drops the key and the slash after it.
        const std::string inside = file.size() > m_directoryKey.size() ? file.substr(m_directoryKey.size() + 1) : file;
        problem = "\nUnable to parse shape database:\n" + inside;
        return false;
    }
    for (const char* list : {"partList", "blockList"}) {
        const Json::Value& entries = root[list];
        if (entries.isNull()) continue;
        if (!entries.isArray()) {
            problem = wrongType(list, "an array", "");
            return false;
        }
        for (const Json::Value& entry : entries) {
            // The first letter of the list's name tells parts from blocks and picks both the
            // wording and the validator.
            const bool part = list[0] == 'p';
            if (!entry.isObject()) {
                problem = wrongType(part ? "A part" : "A block", "an object", "");
                return false;
            }
            if (!(part ? validatePart(entry, problem) : validateBlock(entry, problem))) return false;
        }
    }
    return true;
}

// The uuid is checked first because later messages use it to say which part is meant. After that
// come the lods with their meshes, poses and textures, and last the interactable definition.
bool UserGeneratedContentBlockMod::validatePart(const Json::Value& part, std::string& problem) const
{
    if (!part.isMember("uuid")) {
        problem = "\nShape without uuid";
        return false;
    }
    const std::string uuid = textOf(part["uuid"]);
    if (!isUuidText(part["uuid"])) {
        problem = "\nInvalid uuid: " + uuid;
        return false;
    }
    const Json::Value& renderable = part["renderable"];
    if (!renderable.isNull() && !renderable.isObject()) {
        problem = wrongType("renderable", "an object", uuid);
        return false;
    }
    // A part without a renderable reads as one with a null lod list, which the loop below skips,
    // so it passes this step.
    const Json::Value& lods = renderable.isObject() ? renderable["lodList"] : Json::Value::nullSingleton();
    if (!lods.isNull() && !lods.isArray()) {
        problem = wrongType("lodList", "an array", uuid);
        return false;
    }
    for (Json::ArrayIndex j = 0; lods.isArray() && j < lods.size(); ++j) {
        const Json::Value& lod = lods[j];
        if (!lod.isObject()) {
            problem = wrongType("A lod", "an object", uuid);
            return false;
        }
        if (!lod.isMember("mesh")) {
            problem = "\nRenderable without mesh\nShape: " + uuid;
            return false;
        }
        // checkedPath reports through the problem text, so that text must be empty on entry; a
        // leftover from an earlier check would make a good path look bad.
        const std::string mesh = checkedPath(lod["mesh"], m_directoryKey, ModPathRule::ModOrGameData, problem);
        if (!problem.empty()) {
            problem += "\nShape: " + uuid;
            return false;
        }
        if (modFileState(mesh) != ModFileState::Present) {
            // The message gives the path as the mod wrote it, with the lod counted from 0.
            problem = "\nUnable to locate mesh:\n" + lod["mesh"].asString() + "\nShape: " + uuid + ", Lod: " + std::to_string(j);
            return false;
        }
        // Poses are optional. For one that is given, the path is checked but not whether the file
        // exists. A pose key holding null counts as given and is refused as not being a text.
        for (const char* pose : {"pose0", "pose1", "pose2"}) {
            if (!lod.isMember(pose)) continue;
            checkedPath(lod[pose], m_directoryKey, ModPathRule::ModOrGameData, problem);
            if (!problem.empty()) {
                problem += "\nShape: " + uuid;
                return false;
            }
        }
        const Json::Value& subMeshes = lod["subMeshList"];
        if (!subMeshes.isNull() && !subMeshes.isArray()) {
            problem = wrongType("subMeshList", "an array", uuid);
            return false;
        }
        for (Json::ArrayIndex k = 0; subMeshes.isArray() && k < subMeshes.size(); ++k) {
            // An entry that is not an object is replaced by null here, since a member lookup on it
            // would throw; the next condition then refuses it.
            const Json::Value& textures = subMeshes[k].isObject() ? subMeshes[k]["textureList"] : Json::Value::nullSingleton();
            if (!subMeshes[k].isObject() || (!textures.isNull() && !textures.isArray())) {
                problem = wrongType("textureList", "an array", uuid);
                return false;
            }
            // Looping over a null list runs zero times, so a submesh without textures passes.
            for (const Json::Value& texture : textures) {
                // An empty name is allowed and leaves that texture slot unused, unlike in
                // validateBlock, where it is an error.
                if (texture.isString() && texture.asString().empty()) continue;
                const std::string path = checkedPath(texture, m_directoryKey, ModPathRule::ModOrGameData, problem);
                if (!problem.empty()) {
                    problem += "\nShape: " + uuid;
                    return false;
                }
                if (modFileState(path) != ModFileState::Present) {
                    problem = "\nUnable to locate texture:\n" + texture.asString() + "\nShape: " + uuid + ", Lod: " + std::to_string(j) +
                              ", Submesh: " + std::to_string(k);
                    return false;
                }
            }
        }
    }
    // A part may have no interactable kind or one, but not two. isMember counts a key whose value
    // is null, so such a key uses up the one allowed definition.
    bool found = false;
    for (const std::string& kind : interactableKindNames) {
        if (!part.isMember(kind)) continue;
        if (found) {
            problem = "\nMore than one interactable definition found!\nShape: " + uuid;
            return false;
        }
        found = true;
        const Json::Value& definition = part[kind];
        if (!definition.isNull() && !definition.isObject()) {
            problem = "\nWrong value type!\n" + kind + " is not an object!\nShape: " + uuid;
            return false;
        }
        // Scripts and ragdolls are read by their loaders; they must be the mod's (or the game's).
        for (const char* file : {"filename", "ragdollFile"}) {
            // The object test comes first because a null definition is allowed and has no members
            // to look up.
            if (!definition.isObject() || !definition.isMember(file)) continue;
            checkedPath(definition[file], m_directoryKey, ModPathRule::ModOrGameData, problem);
            if (!problem.empty()) {
                problem += "\nShape: " + uuid;
                return false;
            }
        }
    }
    return true;
}

// Unlike the textures of a part, the three textures of a block are required. An absent uuid reads
// as null and is refused with an empty text after "Invalid uuid: ".
bool UserGeneratedContentBlockMod::validateBlock(const Json::Value& block, std::string& problem) const
{
    const std::string uuid = textOf(block["uuid"]);
    if (!isUuidText(block["uuid"])) {
        problem = "\nInvalid uuid: " + uuid;
        return false;
    }
    for (const char* key : {"dif", "asg", "nor"}) {
        const Json::Value& texture = block[key];
        if (!texture.isNull() && !texture.isString()) {
            problem = "\nWrong value type!\n" + std::string(key) + " is not a text!\nBasic material: " + uuid;
            return false;
        }
        const std::string text = texture.isString() ? texture.asString() : std::string();
        // An absent texture is reported as a missing one, by its empty name.
        const std::string path = text.empty() ? std::string() : resolveModPath(text, m_directoryKey, ModPathRule::ModOrGameData);
        // An empty text is set to Missing without asking for a file state, so it ends in the
        // "Unable to locate texture" message and not in the one about paths outside the mod.
        const ModFileState state = text.empty() ? ModFileState::Missing : modFileState(path);
        if (!text.empty() && state == ModFileState::Outside) {
            problem = "\nPath outside the mod:\n" + text + "\nBasic material: " + uuid;
            return false;
        }
        if (state != ModFileState::Present) {
            problem = "\nUnable to locate texture:\n" + text + "\nBasic material: " + uuid;
            return false;
        }
    }
    return true;
}

// Depends on hasRequiredFiles for the preview names and the shape set list. The items are
// collected even when the preview could not be written.
void UserGeneratedContentBlockMod::prepare()
{
    if (!g_workshopIconsFolder.empty() && !m_previewFileName.empty()) {
        // The old preview stays whole; the mod is shown with it (or none) until a later try lands.
        const std::string preview = g_workshopIconsFolder + "/" + m_previewFileName;
        if (const WriteResult written = rescalePreviewImage(m_previewSourcePath, preview); !written)
            LOG_WARNING("The preview of the block mod '", getName(), "' could not be written to '", printablePath(preview),
                        "': ", written.reason());
    }
    collectItemUuids();
}

// Reads the shape sets again and rebuilds the list from nothing, so repeated calls do not add
// items twice. The order is that of the files, with the parts of a file before its blocks.
void UserGeneratedContentBlockMod::collectItemUuids()
{
    m_vecItemUuids.clear();
    for (const std::string& file : m_vecShapeSetFiles) {
        const Json::Value root = readModJson(file);
        if (!root.isObject()) {
            LOG_WARNING("Skipped shape set ", printablePath(file), ": not a JSON object");
            continue;
        }
        for (const char* list : {"partList", "blockList"}) {
            const Json::Value& entries = root[list];
            if (!entries.isArray()) continue;
            for (const Json::Value& entry : entries) {
                // The test comes before the entry is added, so the list holds at most 65536
                // entries and the next one ends the whole collection, including the files still to
                // come.
                if (m_vecItemUuids.size() >= kMaxModItems) {
                    LOG_WARNING("Mod ", printablePath(m_folder), " names more than ", kMaxModItems, " items; the rest are ignored");
                    return;
                }
                const Json::Value uuid = entry.isObject() ? entry["uuid"] : Json::Value();
                // An entry without a uuid text is kept as an empty string, so the list's size
                // still counts it; findItemConflict steps over such entries.
                m_vecItemUuids.push_back(uuid.isString() ? uuid.asString() : std::string());
            }
        }
    }
}

// A linear search that compares the uuids as text, just as the shape sets wrote them.
bool UserGeneratedContentBlockMod::hasItem(const std::string& itemUuid) const
{
    return std::find(m_vecItemUuids.begin(), m_vecItemUuids.end(), itemUuid) != m_vecItemUuids.end();
}

// Gives the first uuid, in this mod's order, that the other mod has too, or an empty text. Empty
// entries are skipped, or two mods with an entry lacking a uuid would seem to clash. Two mods of
// 1000 items can need a million comparisons.
std::string UserGeneratedContentBlockMod::findItemConflict(const UserGeneratedContentBlockMod& other) const
{
    for (const std::string& uuid : m_vecItemUuids) {
        if (!uuid.empty() && other.hasItem(uuid)) return uuid;
    }
    return {};
}

// Without a shape manager there is nothing to compare with, so no conflict is reported. The text
// is returned as the mod wrote it.
std::string UserGeneratedContentBlockMod::findCoreItemConflict() const
{
    if (g_vorlixShapeManager == nullptr) return {};
    for (const std::string& text : m_vecItemUuids) {
        Uuid uuid;
        try {
            uuid = uuidFromString(text);
        } catch (const BadUuidCast&) {
            // Validation refuses such a mod; one that slipped through defines no game item.
            continue;
        }
        // An entry whose flags are 0 does not count as a conflict either.
        const ShapeEntry* entry = g_vorlixShapeManager->findShapeEntry(uuid);
        // Mods loaded before this one are compared by their item lists, not here.
        if (entry != nullptr && entry->m_flags != 0 && entry->m_source != ShapeSource_BlockMod) return text;
    }
    return {};
}

bool UserGeneratedContentBlockMod::removeFromSession()
{
    // loadAudio loads no banks without an audio manager, so there is nothing to release in that
    // case. Otherwise the same list of banks is used for loading and unloading.
    if (g_vorlixAudioManagerInterface == nullptr) return true;
    for (const std::string& bank : m_vecAudioBankFiles) g_vorlixAudioManagerInterface->unloadBank(bank);
    return true;
}
