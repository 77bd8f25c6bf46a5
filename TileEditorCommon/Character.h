#pragma once
// The life-size player figure the user drops into the tile to judge sizes: one object, never
// saved, hidden until it is placed and after it is removed. It is always drawn at a quarter scale,
// as the male player model, skinned to its rest pose.
#include <memory>
#include <string>

#include "TileEditorCommon/ITileEditorSystem.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"

namespace tilebuilder {

class Character : public ITileEditorSystem {
public:
    static constexpr float kScale = 0.25f;
    static constexpr const char* kModel = "$GAME_DATA/Character/character_male.rend";
    static constexpr const char* kMaterials = "$GAME_DATA/Character/Materials/charactermaterials.json";
    static constexpr std::uint32_t kPassMask = 0x82;

    // Null services: the frame renderer's scene, when there is one.
    explicit Character(std::unique_ptr<AnimatedMesh::Services> services = nullptr);
    ~Character() override;

    // Names the figure and loads its model (hidden); without a renderer there is no model.
    void initialize();

    const std::string* getName(int) override { return &m_name; }
    Transform getTransform(int) override { return m_transform; }
    // Takes position and rotation; the scale is always the figure's own.
    void setTransform(int, const Transform& transform) override;
    void remove(int) override;
    TileEditorSystemType getSystemType() const override { return TileEditorSystemType::Character; }
    // Poses the skeleton under the current placement and hands its matrices to the renderer.
    void preRender();

    bool isVisible() const { return m_bVisible; }
    AnimatedMesh* mesh() const { return m_mesh.get(); }

private:
    std::string m_name;
    std::unique_ptr<AnimatedMesh::Services> m_services;
    std::unique_ptr<AnimatedMesh> m_mesh;
    Transform m_transform;
    bool m_bVisible = false;
};

}  // namespace tilebuilder
