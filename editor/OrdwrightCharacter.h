#pragma once
// The preview character (type 3): one figure at scale 0.25 to judge sizes by. Its animated mesh
// belongs to the tile editor core's character; until it is there the application draws its
// outline box.
#include <string>

#include "editor/OrdwrightInterface.h"

namespace ordwright {

class OrdwrightCharacter : public OrdwrightInterface {
public:
    static constexpr float kScale = 0.25f;
    // Standing height and width of the figure at scale 1.
    static constexpr float kHeight = 7.2f;
    static constexpr float kWidth = 2.4f;

    void initialize() {}

    const std::string& getName(int) override { return m_name; }
    Transform getTransform(int) override { return m_transform; }
    // Position and rotation are taken; the scale stays 0.25.
    void setTransform(int id, const Transform& transform) override;
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int) override { return Bounds{}; }
    void select(int) override {}
    void deselect(int) override {}
    void remove(int) override { m_bPlaced = false; }
    int getSystemType() override { return CharacterSystem; }

    bool isPlaced() const { return m_bPlaced; }

private:
    Transform m_transform = makeTransform(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(kScale));
    std::string m_name = "Character";
    bool m_bPlaced = false;
};

}  // namespace ordwright
