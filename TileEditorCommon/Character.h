#pragma once
// The life-size player figure the user drops into the tile to judge sizes: one object, never
// saved, hidden until it is placed and after it is removed. It is always drawn at a quarter scale.
#include <string>

#include "TileEditorCommon/ITileEditorSystem.h"

namespace tilebuilder {

class Character : public ITileEditorSystem {
public:
    static constexpr float kScale = 0.25f;
    // Names the figure; the model is drawn by the editor's renderer when there is one.
    void initialize();

    const std::string* getName(int) override { return &m_name; }
    Transform getTransform(int) override { return m_transform; }
    // Takes position and rotation; the scale is always the figure's own.
    void setTransform(int, const Transform& transform) override;
    void remove(int) override { m_bVisible = false; }
    TileEditorSystemType getSystemType() const override { return TileEditorSystemType::Character; }

    bool isVisible() const { return m_bVisible; }

private:
    std::string m_name;
    Transform m_transform;
    bool m_bVisible = false;
};

}  // namespace tilebuilder
