#pragma once
// The menu's background: one scene of "$GAME_DATA/Menu/menuscenes.json" picked at random, with a
// camera drifting round an ellipse about its base while it looks at a fixed point. The tile and
// the character of the scene are kept for the terrain and the character to show.
#include <cstdint>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"
#include "game/States/GameState.h"

namespace Json {
class Value;
}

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
    void preRender(float dt) {}
    void unload() {}
    const Mat4f& view() const { return m_view; }
    const Vec3f& cameraPosition() const { return m_cameraPosition; }
    const MenuSceneDescription& scene() const { return m_scene; }

private:
    MenuSceneDescription m_scene;
    Vec3f m_cameraPosition;
    Mat4f m_view;
};

extern MenuScene* g_vorlixMenuScene;
