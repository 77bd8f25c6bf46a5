#pragma once
// The menu's background: one scene of "$GAME_DATA/Menu/menuscenes.json" picked at random, with a
// camera drifting round an ellipse about its base while it looks at a fixed point, the scene's
// tile as the ground and the player's character standing on it in its idle loop. Without a frame
// renderer (tests, a process that draws nothing) only the camera and the character choice run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "game/States/GameState.h"

namespace Json {
class Value;
}
namespace terrain {
class MenuTerrainGenerator;
class Terrain3;
}  // namespace terrain
class AnimatedCharacter;

struct MenuSceneDescription {
    std::string tilePath;
    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;
    // World coordinates: the tile's centre is the origin.
    Vec3f cameraBase;
    Vec3f lookAt;
    Vec3f panRadius;
    Vec3f characterPosition;
    float characterAngle = 0.0f;
    std::string animation;
};

// Scene `index` of a parsed menuscenes.json; positions are shifted by half the tile.
MenuSceneDescription readMenuScene(const Json::Value& scene);
// Parses the file's text and picks a scene by pick % count. Throws VorlixException "Could not
// parse menuscenes.json" for text that is not a JSON object, and "menuscenes.json has no scenes"
// when "menuScenes" is missing, not an array or empty.
MenuSceneDescription chooseMenuScene(const std::string& text, std::uint32_t pick);

// A vector {"x", "y", "z"}; missing members and a missing vector read as 0.
Vec3f readVec3FromJson(const Json::Value& value);
// Each of the three low bytes times (1 - t), truncated; the top byte kept.
std::uint32_t blendPackedColour(std::uint32_t colour, float t);
// The camera of the drift at pan angle t.
Vec3f menuCameraPosition(const Vec3f& base, const Vec3f& panRadius, float t);
// Right-handed look-at with world up (0, 0, 1), column-major.
Mat4f menuLookAt(const Vec3f& eye, const Vec3f& target);
// The single tile covers the cells around the origin: false outside it.
bool menuTileCell(std::int32_t cellsX, std::int32_t cellsY, std::int32_t x, std::int32_t y, std::int32_t& localX,
                  std::int32_t& localY);

class MenuScene {
public:
    MenuScene();
    ~MenuScene();
    MenuScene(const MenuScene&) = delete;
    MenuScene& operator=(const MenuScene&) = delete;

    // Reads the scenes file (path variables expanded) and picks one; throws as chooseMenuScene
    // does (an unreadable file is text that does not parse).
    void load(const std::string& path = "$GAME_DATA/Menu/menuscenes.json");
    void update(float dt);
    void preRender(float dt);
    // Takes the ground and the character out of the frame; waits for the ground's background load.
    void unload();

    // The next built-in character (wrapping), which also becomes the player's character file.
    void nextCharacter();
    // Shows the description. Only a change of character writes the player's file: the one shown
    // at load is the file's own or the default for a player who has none.
    void setCharacter(const std::string& description);

    const Mat4f& view() const { return m_view; }
    const Vec3f& cameraPosition() const { return m_cameraPosition; }
    const MenuSceneDescription& scene() const { return m_scene; }
    const std::string& characterDescription() const { return m_characterDescription; }
    std::int32_t characterIndex() const { return m_iCharacterIndex; }
    const std::shared_ptr<terrain::Terrain3>& terrain() const { return m_terrain; }
    const std::shared_ptr<AnimatedCharacter>& character() const { return m_character; }

private:
    void createTerrain();
    void showCharacter(const std::string& description);
    void releaseCharacter();

    std::shared_ptr<terrain::MenuTerrainGenerator> m_generator;
    std::shared_ptr<terrain::Terrain3> m_terrain;
    MenuSceneDescription m_scene;
    Vec3f m_cameraPosition;
    Mat4f m_view;
    std::vector<std::string> m_characterDescriptions;
    std::int32_t m_iCharacterIndex = 0;
    std::string m_characterDescription;
    // The player's file was there but refused (damaged, another version): it is copied aside
    // before the first write replaces it.
    bool m_bUserCharacterRefused = false;
    // A failed save of the character was shown; cleared by the next save that lands.
    bool m_bCharacterWriteFailureTold = false;
    std::shared_ptr<AnimatedCharacter> m_character;
};

extern MenuScene* g_vorlixMenuScene;
