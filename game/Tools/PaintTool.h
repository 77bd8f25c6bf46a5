#pragma once
// The paint tool. A click on a part or a joint paints it at once; a drag over a block face paints
// the dragged rectangle (at most 16 cells per axis) on release. The Create input paints with the
// tool's colour, the Attack input erases (colour 0). The tool never changes shapes: it queues
// paint records (148, 149) for the server and puffs "paint_smoke" over what it painted. The toggle
// opens the colour picker; the chosen colour travels in the tool's network data.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Network/RequestRecords.h"
#include "game/Building/BuildGrid.h"
#include "game/Tools/ClientToolBase.h"

class ColorPickerGui;
class PaintToolNetworkData;
class RigidBody;

class PaintTool : public ClientToolBase {
public:
    static constexpr std::uint32_t kDefaultColour = 0xFFEEEEEEu;
    // The model keeps the old colour this long after a change, then blends over 0.45 s.
    static constexpr float kFadeHold = 0.3f;
    static constexpr float kFadeRate = 2.2222223f;

    struct Services {
        std::function<void(const std::string&)> playSound;
        // Particle system name, world position, colour.
        std::function<void(const std::string&, const btVector3&, std::uint32_t)> playEffect;
        // The session's colour picker; null while there is none.
        std::function<ColorPickerGui*()> picker;
        std::function<void(const PaintRecord&)> sendPaint;
        std::function<void(const JointPaintRecord&)> sendPaintJoint;
    };

    PaintTool();
    explicit PaintTool(Services services);

    void initialize(const std::shared_ptr<Tool>& tool) override;
    void synchronizedUpdate(float dt) override;
    void update(float dt) override;
    void synchronize() override;
    bool onToolStateEvent(const ToolStateEvent& event) override;
    bool onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float dt) override;
    bool onToggle(bool reverse) override;
    bool onReload() override;

    // The picker's callback: the grid's chosen colour becomes the tool's.
    void pick();

    // The colour the models show: the previous colour, then a smoothstep to the target.
    static std::uint32_t blendColour(std::uint32_t previous, std::uint32_t target, float fadeTime);
    std::uint32_t displayedColour() const { return blendColour(m_uPreviousColour, m_uTargetColour, m_fColourFadeTime); }
    // Puff counts per axis over the cells [a, b).
    static Vec3i smokeCounts(const Vec3i& a, const Vec3i& b);

    std::uint32_t currentColour() const { return m_uCurrentColour; }
    float colourFadeTime() const { return m_fColourFadeTime; }
    const BlockFaceSelection& paintSelection() const { return m_paintSelection; }
    const BlockFaceSelection& eraseSelection() const { return m_eraseSelection; }
    std::int32_t hoverBodyId() const { return m_iHoverBodyId; }
    const Vec3i& hoverCell() const { return m_hoverCell; }

private:
    bool runSelection(std::int32_t state, BlockFaceSelection& selection, const btTransform& selectionTransform,
                      std::uint32_t colour, const RaycastResult& ray, const char* useState, bool announceSelect);
    bool directPaint(const RaycastResult& ray, std::uint32_t colour);
    bool areaPaint(const BlockFaceSelection& selection, std::uint32_t colour);
    void paintSmoke(std::int32_t bodyId, const Vec3i& a, const Vec3i& b, std::uint32_t colour);
    void onColourChanged();
    void playSound(const std::string& name) const;
    ColorPickerGui* picker() const;
    std::uint32_t networkColour() const;

    Services m_services;
    std::uint32_t m_uCurrentColour = kDefaultColour;
    std::int32_t m_iPaintInput = 0;
    std::int32_t m_iEraseInput = 0;
    BlockFaceSelection m_paintSelection;
    BlockFaceSelection m_eraseSelection;
    btTransform m_paintSelectionTransform = btTransform::getIdentity();
    btTransform m_eraseSelectionTransform = btTransform::getIdentity();
    bool m_bHoverVisible = false;
    std::int32_t m_iHoverBodyId = -1;
    Vec3i m_hoverCell;
    btTransform m_hoverTransform = btTransform::getIdentity();
    float m_fColourFadeTime = 1.0f;
    std::uint32_t m_uPreviousColour = kDefaultColour;
    std::uint32_t m_uTargetColour = kDefaultColour;
    PaintToolNetworkData* m_pNetworkData = nullptr;
};
