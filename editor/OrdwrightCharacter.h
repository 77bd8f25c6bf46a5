#pragma once
// The preview character (type 3): one figure at scale 0.25 to judge sizes by, drawn as the tile
// editor core's character is: the male player model skinned to its rest pose. Without a renderer
// it is placed and moved but has no model.
#include <memory>
#include <string>

#include "editor/OrdwrightInterface.h"

namespace tilebuilder {
class Character;
}

namespace ordwright {

class OrdwrightCharacter : public OrdwrightInterface {
public:
    static constexpr float kScale = 0.25f;

    OrdwrightCharacter();
    ~OrdwrightCharacter();

    // Loads the model (hidden until placed).
    void initialize();
    // Poses the figure under its placement for the coming frame.
    void preRender();
    // Drops the model: the renderer goes before the document that owns the character.
    void release();
    bool hasModel() const;

    const std::string& getName(int) override { return m_name; }
    Transform getTransform(int) override { return m_transform; }
    // Position and rotation are taken; the scale stays 0.25.
    void setTransform(int id, const Transform& transform) override;
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int) override { return Bounds{}; }
    void select(int) override {}
    void deselect(int) override {}
    void remove(int id) override;
    int getSystemType() override { return CharacterSystem; }

    bool isPlaced() const { return m_bPlaced; }

private:
    std::unique_ptr<tilebuilder::Character> m_figure;
    Transform m_transform = makeTransform(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(kScale));
    std::string m_name = "Character";
    bool m_bPlaced = false;
};

}  // namespace ordwright
