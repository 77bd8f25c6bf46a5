#pragma once
// The building grid (type 4): a plane of lines whose spacing is the transform's scale x (whole
// units, 16 at first) in quarter units. Drawing it with the grid shader belongs to the tile editor
// core's grid; until it is there the application draws its lines around the camera.
#include <string>

#include "editor/OrdwrightInterface.h"

namespace ordwright {

class OrdwrightGrid : public OrdwrightInterface {
public:
    void initialize() {}

    // The spacing in grid steps: scale x truncated to an integer.
    int spacing() const { return static_cast<int>(m_transform.m_scale.x); }
    bool isVisible() const { return m_bVisible; }
    void hide() { m_bVisible = false; }

    const std::string& getName(int) override { return m_name; }
    Transform getTransform(int) override { return m_transform; }
    void setTransform(int, const Transform& transform) override
    {
        m_transform = transform;
        m_bVisible = true;
    }
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int) override { return Bounds{}; }
    void select(int) override {}
    void deselect(int) override {}
    void remove(int) override { m_bVisible = false; }
    int getSystemType() override { return GridSystem; }

private:
    Transform m_transform = makeTransform(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(16.0f, 0.0f, 0.0f));
    std::string m_name = "Grid";
    bool m_bVisible = false;
};

}  // namespace ordwright
