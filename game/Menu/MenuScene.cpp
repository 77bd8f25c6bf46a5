/*
 * Runs the menu's background: it picks a scene from JSON, drifts a camera through it, and owns the
 * ground tile and the character shown on it. Loading fills the scene description first, because
 * the camera, the ground and the character's place are all taken from it. After that, update moves
 * the camera and the ground, while preRender applies finished terrain work and prepares the
 * character. The JSON readers turn missing or mistyped values into zeros or empty strings, so only
 * an unusable file or scene list throws. One instance at a time is reachable through the global
 * pointer.
 */
#include "game/Menu/MenuScene.h"

#include <algorithm>
#include <cmath>

#include <json/json.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/Terrain/Client/Terrain3.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/FirstPersonHands.h"
#include "game/Character/ThirdPersonAnimation.h"
#include "game/Menu/MenuTerrainGenerator.h"
#include "game/Services/PopUpManager.h"

MenuScene* g_vorlixMenuScene = nullptr;

namespace {
// The drift's angle lives for the whole run: a new scene goes on where the last one left off.
float g_menuPanAngle = 0.0f;
// Radians per unit of dt: a full turn takes 2π / 0.02, about 314 units.
constexpr float kPanSpeed = 0.02f;

Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f cross(const Vec3f& a, const Vec3f& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f normalize(const Vec3f& v)
{
    const float length = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged instead of being divided by zero.
    if (length <= 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}
float memberFloat(const Json::Value& object, const char* name)
{
    // JsonCpp's member lookup is only meant for objects (or null), so the type is checked before
    // indexing, here and in the readers below.
    if (!object.isObject()) return 0.0f;
    const Json::Value& value = object[name];
    return value.isNumeric() ? value.asFloat() : 0.0f;
}
std::int32_t memberInt(const Json::Value& object, const char* name)
{
    if (!object.isObject()) return 0;
    const Json::Value& value = object[name];
    // Out-of-range numbers read as 0 rather than throwing from the JSON library.
    return value.isInt() ? value.asInt() : 0;
}
std::string memberString(const Json::Value& object, const char* name)
{
    if (!object.isObject()) return {};
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}
// Returns a reference into the given object, or to a shared null value, so lookups can be chained
// through missing sections. The result must not outlive the JSON it came from.
const Json::Value& member(const Json::Value& object, const char* name)
{
    static const Json::Value null;
    return object.isObject() ? object[name] : null;
}
}  // namespace

Vec3f readVec3FromJson(const Json::Value& value)
{
    if (!value.isObject()) return {};
    return {memberFloat(value, "x"), memberFloat(value, "y"), memberFloat(value, "z")};
}

// Darkens toward black; t is expected within 0 to 1, as a negative t could push a byte past 255,
// where the mask would wrap it. With t = 0.5, 0xFF804020 becomes 0xFF402010.
std::uint32_t blendPackedColour(std::uint32_t colour, float t)
{
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float byte = static_cast<float>((colour >> shift) & 0xFFu);
        out |= (static_cast<std::uint32_t>(byte * (1.0f - t)) & 0xFFu) << shift;
    }
    return out;
}

MenuSceneDescription readMenuScene(const Json::Value& scene)
{
    MenuSceneDescription d;
    const Json::Value& terrain = member(scene, "terrain");
    const std::string tile = memberString(terrain, "tile");
    d.tilePath = g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->expandPath(tile) : tile;
    d.sizeX = memberInt(terrain, "sizeX");
    d.sizeY = memberInt(terrain, "sizeY");
    // JSON positions count from the tile's corner. For a 512 x 512 tile a camera at (300, 200, 40)
    // becomes (44, -56, 40); height is not shifted. The pan radius is an extent, not a position,
    // so it is read without the shift.
    const Vec3f half{static_cast<float>(d.sizeX) * 0.5f, static_cast<float>(d.sizeY) * 0.5f, 0.0f};
    const Json::Value& camera = member(scene, "camera");
    d.cameraBase = sub(readVec3FromJson(member(camera, "pos")), half);
    d.lookAt = sub(readVec3FromJson(member(camera, "lookAt")), half);
    d.panRadius = readVec3FromJson(member(camera, "panRadius"));
    const Json::Value& character = member(scene, "character");
    d.characterPosition = sub(readVec3FromJson(member(character, "pos")), half);
    d.characterAngle = memberFloat(character, "angle");
    d.animation = memberString(character, "animation");
    return d;
}

MenuSceneDescription chooseMenuScene(const std::string& text, std::uint32_t pick)
{
    Json::Value root;
    std::string errors;
    if (!parseJsonText(text, root, errors) || !root.isObject()) throw VorlixException("Could not parse menuscenes.json");
    const Json::Value& scenes = root["menuScenes"];
    // The empty check also protects the modulo below from a zero divisor. With three scenes a pick
    // of 7 takes scene 1.
    if (!scenes.isArray() || scenes.empty()) throw VorlixException("menuscenes.json has no scenes");
    return readMenuScene(scenes[static_cast<Json::ArrayIndex>(pick % scenes.size())]);
}

Vec3f menuCameraPosition(const Vec3f& base, const Vec3f& r, float t)
{
    const float s = std::sin(t);
    const float c = std::cos(t);
    // The camera rises only in the half turn where the sine is negative. Squaring makes the rise
    // start and end without a jerk. At t = 3π/2 the sine is -1, so the camera is at base.y - r.y
    // and the full r.z above the base.
    const float h = std::max(0.0f, -s) * std::max(0.0f, -s);
    return {base.x + r.x * c, base.y + r.y * s, base.z + r.z * h};
}

Mat4f menuLookAt(const Vec3f& eye, const Vec3f& target)
{
    const Vec3f f = normalize(sub(target, eye));
    // This double cross product is the part of world up perpendicular to the view direction.
    // Looking along +Y it gives (0, 0, 1), and the side vector below becomes (1, 0, 0). A vertical
    // view direction has no such part, so the side and up axes would collapse to zero: the target
    // must not lie straight above or below the eye.
    const Vec3f up = cross(f, cross(Vec3f{0, 0, 1}, f));
    const Vec3f s = normalize(cross(f, up));
    const Vec3f u = cross(s, f);
    Mat4f m;
    // Written column by column: each of the first three columns holds one component of side, up
    // and negated forward, and the last moves the eye to the origin.
    m.m = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, -dot(s, eye), -dot(u, eye), dot(f, eye), 1};
    return m;
}

// Shifts a cell around the origin to one counted from the tile's corner. With 8 cells on an axis,
// -4 to 3 are accepted and become 0 to 7. The outputs are written only on success.
bool menuTileCell(std::int32_t cellsX, std::int32_t cellsY, std::int32_t x, std::int32_t y, std::int32_t& localX,
                  std::int32_t& localY)
{
    const std::int32_t hx = cellsX / 2;
    const std::int32_t hy = cellsY / 2;
    if (x < -hx || x >= hx || y < -hy || y >= hy) return false;
    localX = x + hx;
    localY = y + hy;
    return true;
}

MenuScene::MenuScene()
{
    VORLIX_ASSERT(g_vorlixMenuScene == nullptr);
    g_vorlixMenuScene = this;
}

MenuScene::~MenuScene()
{
    // The terrain uses the generator as its source, so it is released before the generator is
    // dropped.
    unload();
    m_generator.reset();
    if (g_vorlixMenuScene == this) g_vorlixMenuScene = nullptr;
}

void MenuScene::load(const std::string& path)
{
    const std::string expanded = g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->expandPath(path) : path;
    // If reading the scene throws, the assignment does not happen and the previous description
    // stays.
    m_scene = chooseMenuScene(readTextFile(expanded), static_cast<std::uint32_t>(std::rand()));
    // A step of zero sets the camera and view for the new scene without advancing the drift.
    update(0.0f);
    createTerrain();

    // The order matters: the index chosen below from the player's own file refers to these two
    // entries.
    m_characterDescriptions = {defaultCharacterCustomizationJson(false), defaultCharacterCustomizationJson(true)};
    m_iCharacterIndex = 0;
    std::string description = m_characterDescriptions[0];
    std::string own;
    if (loadCharacterJson(own)) {
        description = own;
        // The player's own description need not match a built-in one; the index only records which
        // kind it is, so that the next click moves to the other.
        m_iCharacterIndex = own.find("char_male") != std::string::npos ? 0 : 1;
    } else {
        // Loading failed: text in the file means it was refused, while an empty read means there
        // is nothing to keep.
        m_bUserCharacterRefused = !readTextFile(g_characterFilePath).empty();
    }
    showCharacter(description);
}

void MenuScene::createTerrain()
{
    m_generator = std::make_shared<terrain::MenuTerrainGenerator>();
    m_generator->setTile(m_scene.tilePath, m_scene.sizeX, m_scene.sizeY);
    // Only a process with a frame draws ground.
    if (rend::g_vorlixRenderStateManager == nullptr) return;
    m_terrain = std::make_shared<terrain::Terrain3>();
    terrain::ClutterTable clutterTable;
    // The table passes through init before it is moved into the generator, so these two calls
    // cannot change places.
    m_terrain->init(true, true, true, clutterTable);
    m_generator->setClutterTable(std::move(clutterTable));
    m_terrain->setSharedSource(m_generator);
    // The first picture has its ground: the tile is small enough to load at once.
    m_terrain->loadNow(7, -64);
}

void MenuScene::update(float dt)
{
    g_menuPanAngle += dt * kPanSpeed;
    // The position comes before the view, which is built from it.
    m_cameraPosition = menuCameraPosition(m_scene.cameraBase, m_scene.panRadius, g_menuPanAngle);
    m_view = menuLookAt(m_cameraPosition, m_scene.lookAt);
    if (m_terrain) m_terrain->update(dt);
}

void MenuScene::preRender(float dt)
{
    if (m_terrain) m_terrain->applyResults(dt);
    if (m_character) m_character->preRender(dt);
}

// The generator and scene description stay; a second call finds nothing left to release.
void MenuScene::unload()
{
    if (m_terrain) {
        m_terrain->release();
        m_terrain.reset();
    }
    releaseCharacter();
}

void MenuScene::releaseCharacter()
{
    if (!m_character) return;
    // character() exposes the shared pointer, so another holder may keep the object alive past the
    // reset. The ragdoll and the running animations are therefore let go explicitly.
    m_character->releaseRagDoll();
    if (m_character->getThirdPersonAnimation()) m_character->getThirdPersonAnimation()->activeAnimations.clear();
    m_character.reset();
}

void MenuScene::showCharacter(const std::string& description)
{
    releaseCharacter();
    // Stored before the renderer check, so characterDescription() is right even when no model is
    // built.
    m_characterDescription = description;
    const AnimatedMesh::Services services = FirstPersonHands::gameServices();
    // Without a renderer nothing is drawn: the choice is still kept.
    if (!services.loadRenderable || services.processor == nullptr) return;
    m_character = std::make_shared<AnimatedCharacter>();
    m_character->initialize(services, description, false, false);
    m_character->position = glm::vec3(m_scene.characterPosition.x, m_scene.characterPosition.y, m_scene.characterPosition.z);
    m_character->yaw = m_scene.characterAngle;
    m_character->pitch = 0.0f;
    m_character->visible = true;
}

// The character on screen changes first, so it does so even if the write fails.
void MenuScene::setCharacter(const std::string& description)
{
    showCharacter(description);
    // The player's refused file is kept aside rather than lost under the new one.
    if (m_bUserCharacterRefused) {
        // The file is read again because load kept only the fact of the refusal, not the text.
        keepDamagedUserFile(g_characterFilePath, readTextFile(g_characterFilePath));
        m_bUserCharacterRefused = false;
    }
    tellUserFileWrite("character", saveCharacterJson(description), m_bCharacterWriteFailureTold);
}

void MenuScene::nextCharacter()
{
    // The list is empty until load has run, and the modulo needs a nonzero size. With two entries
    // the index goes 0, 1, 0.
    if (m_characterDescriptions.empty()) return;
    m_iCharacterIndex = (m_iCharacterIndex + 1) % static_cast<std::int32_t>(m_characterDescriptions.size());
    setCharacter(m_characterDescriptions[static_cast<std::size_t>(m_iCharacterIndex)]);
}
