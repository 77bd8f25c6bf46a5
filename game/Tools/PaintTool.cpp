/*
 * Turns button states and the look ray into paint records, animation states and markers. onUse()
 * feeds two independent selections, one for painting and one for erasing, through runSelection(),
 * which tries directPaint() first and otherwise drags a box that areaPaint() sends on release.
 * synchronize() refreshes the body transforms of these selections; the next onUse() and the
 * markers in synchronizedUpdate() rely on them. The tool's colour is held in its network data, and
 * a change from there or from pick() restarts the fade that displayedColour() evaluates.
 */
#include "game/Tools/PaintTool.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Gui/ColorPickerGui.h"
#include "game/Gui/GuiManager.h"

namespace {

const std::vector<std::string> kPaintTpRenderables = {
    "$GAME_DATA/Character/Char_Male/Animations/char_male_tp_painttool.rend",
    "$GAME_DATA/Character/Char_Tools/Char_painttool/char_painttool_tp_animlist.rend",
    "$GAME_DATA/Character/Char_Tools/Char_painttool/char_painttool.rend"};
const std::vector<std::string> kPaintFpRenderables = {
    "$GAME_DATA/Character/Char_Tools/Char_painttool/char_painttool_fp_animlist.rend",
    "$GAME_DATA/Character/Char_Tools/Char_painttool/char_painttool.rend"};

// Role names double as tool states: onToolStateEvent() looks up event.state among them. A state
// sent with sendToolState(), such as "idle_select" or "reload", therefore needs a row of the same
// name here.
const std::vector<ToolAnimationRow> kPaintRoles = {
    {"equip", "painttool_pickup", "idle", 0.2f, false, true},
    {"idle", "painttool_idle", "", 0.2f, true},
    {"idle_select", "painttool_idle_select", "", 0.2f, true},
    {"paint", "painttool_paint", "idle"},
    {"erase", "painttool_erase", "idle"},
    {"reload", "painttool_reload", "idle"},
    {"open", "painttool_colorpick_idle", "", 0.2f, true},
    {"pick", "painttool_colorpick", "idle", 0.0f},
    {"unequip", "painttool_putdown"},
};

constexpr const char* kPaintMovementClips[][2] = {
    {"idle", "painttool_idle"},           {"idleRelaxed", "painttool_idle_relaxed"},
    {"runFwd", "painttool_run_fwd"},      {"runBwd", "painttool_run_bwd"},
    {"sprint", "painttool_sprint"},       {"jump", "painttool_jump"},
    {"jumpUp", "painttool_jump_up"},      {"jumpDown", "painttool_jump_down"},
    {"land", "painttool_jump_land"},      {"landFwd", "painttool_jump_land_fwd"},
    {"landBwd", "painttool_jump_land_bwd"}, {"crouchIdle", "painttool_crouch_idle"},
    {"crouchFwd", "painttool_crouch_fwd"}, {"crouchBwd", "painttool_crouch_bwd"}};

// Bullet writes 16 floats in column-major order, which is also how glm stores a mat4, so no
// transpose is needed.
glm::mat4 paintGlmMatrix(const btTransform& t)
{
    glm::mat4 m;
    t.getOpenGLMatrix(glm::value_ptr(m));
    return m;
}

// Falls back to identity when the body has no proxy, so callers get a usable transform even for a
// body that has just gone.
btTransform bodyWorldTransform(std::int32_t bodyId)
{
    const std::shared_ptr<BodyPhysicsProxy> proxy =
        g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBodyProxy(bodyId) : nullptr;
    return proxy ? proxy->getInterpolatedWorldTransform() : btTransform::getIdentity();
}

// The cells the body's shapes span, [low, high); false for a body without shapes.
bool paintBodyBounds(const RigidBody& body, Vec3i& low, Vec3i& high)
{
    if (body.getShapes().empty()) return false;
    // The bounds start inside out so that the first shape replaces both. Shapes spanning [0, 2)
    // and [1, 5) on an axis give 0 and 5. Without the test for no shapes above, these extremes
    // would reach the caller.
    low = Vec3i(INT_MAX, INT_MAX, INT_MAX);
    high = Vec3i(INT_MIN, INT_MIN, INT_MIN);
    for (const auto& shape : body.getShapes()) {
        Vec3i a, b;
        cellBoxExtent(shape->getCellBox(), shape->getPosition(), a, b);
        low = Vec3i::min(low, a);
        high = Vec3i::max(high, b);
    }
    return true;
}

// Index 0 is the lowest byte: for 0xFFEEEEEE it yields 238 / 255, about 0.933, and index 3 yields
// 1.0.
float channel(std::uint32_t colour, int index) { return float((colour >> (8 * index)) & 0xFFu) / 255.0f; }

}  // namespace

PaintTool::PaintTool() : PaintTool(Services{}) {}

PaintTool::PaintTool(Services services) : m_services(std::move(services))
{
    // Only the effect gets its default here; the other services are tested where they are used and
    // fall back to the globals there.
    if (!m_services.playEffect)
        m_services.playEffect = [](const std::string& name, const btVector3& position, std::uint32_t colour) {
            if (g_vorlixParticleSystemManager == nullptr) return;
            // The shape colour word tints systems that take "Color".
            g_vorlixParticleSystemManager->createParticleSystem(name, glm::vec3(position.x(), position.y(), position.z()),
                                                                glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                                                {{hashName64("Color"), makeColourValue(colour)}});
        };
}

void PaintTool::initialize(const std::shared_ptr<Tool>& tool)
{
    ClientToolBase::initialize(tool);
    IToolNetworkData* data = tool ? tool->getNetworkData() : nullptr;
    if (data == nullptr) {
        assertFailed("networkData != nullptr", "PaintTool", __LINE__);
        return;
    }
    m_pNetworkData = dynamic_cast<PaintToolNetworkData*>(data);
    // Data of another type leaves the pointer null without an assertion; networkColour() then
    // answers with m_uCurrentColour.
    if (m_pNetworkData == nullptr) return;
    m_pNetworkData->setColorChangedCallback([this] { onColourChanged(); });
    m_uCurrentColour = m_uPreviousColour = m_uTargetColour = m_pNetworkData->getColor();
    // The fade is over after 0.3 + 0.45 = 0.75 s, so starting at 1.0 shows the initial colour
    // without a blend.
    m_fColourFadeTime = 1.0f;
}

void PaintTool::onColourChanged()
{
    // The old colour has to be saved before m_uCurrentColour is overwritten below, or the fade
    // would run from the new colour to itself.
    m_uPreviousColour = m_uCurrentColour;
    m_uTargetColour = networkColour();
    m_fColourFadeTime = 0.0f;
    m_uCurrentColour = networkColour();
}

std::uint32_t PaintTool::networkColour() const
{
    return m_pNetworkData != nullptr ? m_pNetworkData->getColor() : m_uCurrentColour;
}

void PaintTool::playSound(const std::string& name) const
{
    // A supplied service replaces the audio event altogether; without one, a hook that returns no
    // event means silence.
    if (m_services.playSound) {
        m_services.playSound(name);
    } else if (const std::shared_ptr<AudioEventInterface> event = controllerCreateAudioEventHook(name)) {
        event->start();
        event->release(true);
    }
}

ColorPickerGui* PaintTool::picker() const
{
    if (m_services.picker) return m_services.picker();
    return g_vorlixGuiManager != nullptr ? g_vorlixGuiManager->getColorPickerGui().get() : nullptr;
}

bool PaintTool::onToolStateEvent(const ToolStateEvent& event)
{
    const std::string& s = event.state;
    ClientToolBase::onToolStateEvent(event);
    // The roles are entered before the state is played further down, because the lookup for
    // "equip" has to find its row.
    if (s == "equip") {
        setTpRenderables(kPaintTpRenderables);
        // The third-person controller is rebuilt on every equip, while the first-person one is
        // filled only when it has no animations yet.
        thirdPerson() = ToolAnimationController(ToolAnimationController::View::ThirdPerson);
        enterAnimations(thirdPerson(), kPaintRoles);
        for (const auto& [movement, clip] : kPaintMovementClips) thirdPerson().setMovementAnimation(movement, clip);
        if (isLocal()) {
            setFpRenderables(kPaintFpRenderables);
            if (firstPerson().animations().empty()) {
                enterAnimations(firstPerson(), kPaintRoles);
                enterAnimations(firstPerson(), {
                                                   {"sprint_into", "painttool_sprint_into", "sprint_idle"},
                                                   {"sprint_idle", "painttool_sprint_idle", "", 0.2f, true},
                                                   {"sprint_exit", "painttool_sprint_exit", "idle"},
                                               });
            }
        }
    }
    // States without a third-person row are skipped here; the sprint states, for example, are
    // entered above for the first-person view only.
    if (thirdPerson().find(s) != nullptr) thirdPerson().setAnimation(s, 0.2f);
    if (isLocal()) {
        ToolAnimationController& fp = firstPerson();
        // Sprint and equip states fade against their opposite, so that one can take over from the
        // other midway. The remaining states are simply set, "pick" without a blend time and the
        // others with 0.2.
        if (s == "sprint_into") fp.crossFade("sprint_into", "sprint_exit", 0.2f);
        else if (s == "sprint_exit") fp.crossFade("sprint_exit", "sprint_into", 0.2f);
        else if (s == "equip") fp.crossFade("equip", "unequip", 0.0f);
        else if (s == "unequip") fp.crossFade("unequip", "equip", 0.0f);
        else fp.setAnimation(s, s == "pick" ? 0.0f : 0.2f);
    }
    return false;
}

void PaintTool::update(float dt)
{
    updateFpAnimations(dt);
    updateTpAnimations(dt);
}

// Returns true on every path, so the removal and build previews get no turn while this tool is
// held.
bool PaintTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& ray, float)
{
    // Pressing both buttons cancels: both inputs become 0, and the two tests below then clear any
    // drag in progress without painting.
    if (attackState != 0 && createState != 0) {
        m_iPaintInput = m_iEraseInput = 0;
    } else {
        m_iPaintInput = createState;
        m_iEraseInput = attackState;
    }
    if (m_iPaintInput == 0) m_paintSelection.clear();
    if (m_iEraseInput == 0) m_eraseSelection.clear();

    // Painting goes first; erasing is looked at only when the paint input had nothing to do.
    if (runSelection(m_iPaintInput, m_paintSelection, m_paintSelectionTransform, networkColour(), ray, "paint", true))
        return true;
    if (runSelection(m_iEraseInput, m_eraseSelection, m_eraseSelectionTransform, 0, ray, "erase", false)) return true;

    // Reached only when neither input acted. The hover is reset first, so looking away from a
    // block leaves no old body id behind.
    m_iHoverBodyId = -1;
    if (ray.valid && ray.type == PhysicsProxyType::Body && g_vorlixGOMBase != nullptr) {
        const auto body = g_vorlixGOMBase->getBody(ray.id);
        // ray.extra is used as an index into the body's shapes, and is checked against the current
        // count before the access.
        const auto shape = body && ray.extra >= 0 && ray.extra < body->getShapeCount() ? body->getShape(ray.extra) : nullptr;
        if (shape && shape->isBlock()) {
            m_iHoverBodyId = ray.id;
            // Steps back from the cell in front of the face to the block's own cell: with the
            // normal along +x, a neighbour at (5, 2, 1) gives (4, 2, 1).
            m_hoverCell = adjacentGridCell(ray.pointLocal, ray.normalLocal) - closestAxisDirection(ray.normalLocal);
        }
    }
    return true;
}

// State 1 starts an action, 2 continues a drag and 3 finishes it. On a block face, 1 begins the
// selection and announces "idle_select" when painting, each 2 moves its corner, and 3 sends the
// box and clears it. True means the input was used up; any other course ends the drag at the
// bottom.
bool PaintTool::runSelection(std::int32_t state, BlockFaceSelection& selection, const btTransform& selectionTransform,
                             std::uint32_t colour, const RaycastResult& ray, const char* useState, bool announceSelect)
{
    if (state == 1) {
        // directPaint() refuses blocks, which is what lets a click on one go on to begin a
        // selection.
        if (directPaint(ray, colour)) {
            sendToolState(useState);
            return true;
        }
        if (selection.begin(ray)) {
            if (announceSelect) sendToolState("idle_select");
            return true;
        }
    } else if ((state == 2 || state == 3) && selection.active != 0 && selection.bodyId > 0) {
        // The inverse takes the ray from world space into the body's space. The transform is the
        // one synchronize() stored, so a synchronize() has to run between the begin and the first
        // update, or that of an earlier body would be used.
        if (selection.update(ray, selectionTransform.inverse())) {
            if (state == 3) {
                // A box that paints nothing announces no use, but the selection is cleared all the
                // same.
                if (areaPaint(selection, colour)) sendToolState(useState);
                selection.clear();
            }
            return true;
        }
    }
    // Leaves the selecting pose when a drag ends without painting. Testing the current role keeps
    // "idle" from being sent again on each idle call.
    if (announceSelect && firstPerson().getCurrentRole() == "idle_select") sendToolState("idle");
    selection.clear();
    return false;
}

bool PaintTool::directPaint(const RaycastResult& ray, std::uint32_t colour)
{
    if (!ray.valid || g_vorlixGOMBase == nullptr) return false;
    if (ray.type == PhysicsProxyType::Body) {
        const auto body = g_vorlixGOMBase->getBody(ray.id);
        if (!body || ray.extra < 0 || ray.extra >= body->getShapeCount()) return false;
        const auto shape = body->getShape(ray.extra);
        // Blocks are painted by area, so false here hands them back to the selection.
        if (!shape || shape->isBlock()) return false;
        PaintRecord record;
        record.bodyId = body->getId();
        // A single part is named by its shape id; areaPaint() instead sends id 0 together with a
        // cell region.
        record.childShapeId = shape->getId();
        record.targetType = 4;
        record.color = colour;
        if (m_services.sendPaint) m_services.sendPaint(record);
        else if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_paint.push_back(record);
        // Colour 0 erases, and erasing makes no smoke.
        if (colour != 0) {
            Vec3i low, high;
            cellBoxExtent(shape->getCellBox(), shape->getPosition(), low, high);
            paintSmoke(body->getId(), low, high, colour);
        }
        return true;
    }
    if (ray.type == PhysicsProxyType::Joint) {
        const auto joint = g_vorlixGOMBase->getJoint(ray.id);
        // The smoke is placed in the space of body A, so a joint without one is left unpainted.
        const auto bodyA = joint ? joint->getBodyA() : nullptr;
        if (!bodyA) return false;
        const JointPaintRecord record{static_cast<std::uint32_t>(joint->getId()), colour};
        if (m_services.sendPaintJoint) m_services.sendPaintJoint(record);
        else if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_paintJoint.push_back(record);
        if (colour != 0) {
            const float length = float(joint->getLength());
            const btTransform frame = joint->getLocalFrameA();
            // The corners are built in the joint's frame at 0.25 per cell, and the factor 4 turns
            // them into cells. For length 3, z runs from -0.125 to 0.625. With an identity frame
            // this gives -0.5 to 2.5, rounded away from zero to -1 and 3.
            const btVector3 a = frame * btVector3(-0.125f, -0.125f, -0.125f) * 4.0f;
            const btVector3 b = frame * btVector3(0.125f, 0.125f, (length - 0.5f) * 0.25f) * 4.0f;
            auto round = [](const btVector3& v) {
                return Vec3i(roundHalfAway(v.x()), roundHalfAway(v.y()), roundHalfAway(v.z()));
            };
            paintSmoke(bodyA->getId(), round(a), round(b), colour);
        }
        return true;
    }
    return false;
}

bool PaintTool::areaPaint(const BlockFaceSelection& selection, std::uint32_t colour)
{
    if (selection.bodyId < 1 || g_vorlixGOMBase == nullptr) return false;
    const auto body = g_vorlixGOMBase->getBody(selection.bodyId);
    Vec3i bodyLow, bodyHigh;
    if (!body || !paintBodyBounds(*body, bodyLow, bodyHigh)) return false;
    // Clips the dragged box to the cells the body spans, with the high end exclusive. A selection
    // from 2 with size 5 covers [2, 7); on a body spanning [0, 4) it is cut to [2, 4).
    const Vec3i low = Vec3i::max(selection.minimumCorner(), bodyLow);
    const Vec3i high = Vec3i::min(selection.minimumCorner() + selection.size(), bodyHigh);
    // A box that misses the body paints nothing, so it is not sent.
    if (low.x >= high.x || low.y >= high.y || low.z >= high.z) return false;
    PaintRecord record;
    record.bodyId = selection.bodyId;
    record.childShapeId = 0;
    record.targetType = 4;
    record.regionMin = {low.x, low.y, low.z};
    record.regionMax = {high.x, high.y, high.z};
    record.color = colour;
    if (m_services.sendPaint) m_services.sendPaint(record);
    else if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_paint.push_back(record);
    if (colour != 0) paintSmoke(selection.bodyId, low, high, colour);
    return true;
}

Vec3i PaintTool::smokeCounts(const Vec3i& a, const Vec3i& b)
{
    Vec3i n;
    // About one puff for every two cells, but at least two: 1 cell gives 2, 4 give 3 and 16 give
    // 9. The minimum also covers a turned joint frame, where b can lie below a and the quotient is
    // negative.
    for (int i = 0; i < 3; ++i) n[i] = std::max(2, (b[i] - a[i]) / 2 + 1);
    return n;
}

void PaintTool::paintSmoke(std::int32_t bodyId, const Vec3i& a, const Vec3i& b, std::uint32_t colour)
{
    if (!m_services.playEffect) return;
    const Vec3i n = smokeCounts(a, b);
    btVector3 step, start;
    for (int i = 0; i < 3; ++i) {
        // Spreads the puffs evenly over the span: 16 cells are 4.0 long, so 9 puffs lie about
        // 0.444 apart. A negative span gives a negative step and still fills the box.
        step[i] = float(b[i] - a[i]) * 0.25f / float(n[i]);
        start[i] = float(a[i]) * 0.25f;
    }
    const btTransform world = bodyWorldTransform(bodyId);
    for (int i = 0; i < n.x; ++i)
        for (int j = 0; j < n.y; ++j)
            for (int k = 0; k < n.z; ++k) {
                // Bullet multiplies two vectors component by component, and the added 0.5 puts
                // each puff in the middle of its share. A box of one cell gets 2 * 2 * 2 = 8
                // puffs.
                const btVector3 local = start + step * btVector3(i + 0.5f, j + 0.5f, k + 0.5f);
                m_services.playEffect("paint_smoke", world * local, colour);
            }
}

bool PaintTool::onToggle(bool)
{
    // While a button is held the toggle is swallowed, so the picker cannot open in the middle of a
    // drag.
    if (m_iPaintInput != 0 || m_iEraseInput != 0) return true;
    ColorPickerGui* gui = picker();
    if (gui == nullptr) return true;
    if (!gui->isVisible()) {
        sendToolState("open");
        // The current colour is selected before the picker is shown, so closing it without a new
        // choice picks the same colour again.
        gui->selectColour(networkColour());
        gui->show();
        gui->setPickCallback([this] { pick(); });
        playSound("PaintTool - Open");
    } else {
        // The pick operation announces "pick" itself: one state for one choice.
        gui->hide();
        // The callback has to run before it is cleared below, since running it is what takes over
        // the chosen colour.
        gui->runPickCallback();
        gui->setPickCallback({});
        playSound("PaintTool - Close");
    }
    return true;
}

void PaintTool::pick()
{
    ColorPickerGui* gui = picker();
    if (gui != nullptr && m_pNetworkData != nullptr) {
        const std::uint32_t colour = gui->selectedColour();
        m_pNetworkData->setColor(colour);
        // Choosing the colour already in use plays no sound, starts no fade and does not mark the
        // data dirty.
        if (colour != m_uCurrentColour) {
            m_pNetworkData->setDirty(true);
            playSound("PaintTool - ColorPick");
            m_uPreviousColour = m_uCurrentColour;
            m_uTargetColour = colour;
            m_fColourFadeTime = 0.0f;
            m_uCurrentColour = colour;
        }
    }
    // Sent even when no colour could be taken over, because "pick" leads the animation from the
    // looping "open" pose back to "idle".
    sendToolState("pick");
}

bool PaintTool::onReload()
{
    // Ignored while painting or erasing, so the reload animation does not interrupt a drag; the
    // key still counts as handled.
    if (m_iPaintInput == 0 && m_iEraseInput == 0) {
        sendToolState("reload");
        playSound("PaintTool - Reload");
    }
    return true;
}

std::uint32_t PaintTool::blendColour(std::uint32_t previous, std::uint32_t target, float fadeTime)
{
    // Clamping gives the hold and the end: at 0.2 s the value is 0 and the previous colour stays,
    // at 0.525 s it is about 0.5, and from about 0.75 s it is 1.
    const float s = std::clamp((fadeTime - kFadeHold) * kFadeRate, 0.0f, 1.0f);
    const float w = 3.0f * s * s - 2.0f * s * s * s;
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const float c = channel(previous, i) * (1.0f - w) + channel(target, i) * w;
        // Each byte is blended on its own, so nothing carries into its neighbour. Rounding matters
        // even without a blend: 238 / 255 * 255 may fall just below 238, and truncation would then
        // return 237.
        out |= std::uint32_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)) << (8 * i);
    }
    return out;
}

void PaintTool::synchronizedUpdate(float dt)
{
    Visualization* visualization = g_vorlixVisualization;
    if (isLocal() && visualization != nullptr) {
        auto box = [&](BoxMarker& marker, const BlockFaceSelection& selection, const btTransform& transform) {
            if (selection.bodyId >= 1 && selection.active != 0) {
                const Vec3i size = selection.size();
                // The middle of the box in body space: a minimum of 2 and a size of 4 put the
                // centre at cell coordinate 4, which is then scaled by the cell size.
                const btVector3 centre =
                    (toVector(selection.minimumCorner()) + toVector(size) * 0.5f) * buildgrid::kCellSize;
                // Keeps the body's rotation and moves the origin to the centre, so the marker
                // turns with the body.
                marker.set(1, size, paintGlmMatrix(btTransform(transform.getBasis(), transform * centre)));
            } else {
                // Sent on every call without a selection, so a marker from an earlier drag does
                // not stay on screen.
                marker.set(0, Vec3i(), glm::mat4(1.0f));
            }
        };
        box(visualization->m_paintAreaMarker, m_paintSelection, m_paintSelectionTransform);
        // The erase selection is drawn with m_paintShapeMarker, the paint selection with
        // m_paintAreaMarker.
        box(visualization->m_paintShapeMarker, m_eraseSelection, m_eraseSelectionTransform);
        if (m_bHoverVisible) {
            const btVector3 centre = (toVector(m_hoverCell) + btVector3(0.5f, 0.5f, 0.5f)) * buildgrid::kCellSize;
            visualization->setPaintMarkerTransform(
                true, paintGlmMatrix(btTransform(m_hoverTransform.getBasis(), m_hoverTransform * centre)));
        } else {
            visualization->setPaintMarkerTransform(false, glm::mat4(1.0f));
        }
    }
    // Outside the test for the local player, so the colour fade also advances on tools held by
    // others.
    m_fColourFadeTime += dt;
}

void PaintTool::synchronize()
{
    ClientToolBase::synchronize();
    // Putting the tool away drops both drags and the hover, and the next synchronizedUpdate() then
    // switches the markers off.
    if (!isEquipped()) {
        m_paintSelection.clear();
        m_eraseSelection.clear();
        m_bHoverVisible = false;
        return;
    }
    // Fetched again on each call because the body may move during a drag; both the markers and the
    // ray conversion have to follow it.
    if (m_paintSelection.bodyId >= 1) m_paintSelectionTransform = bodyWorldTransform(m_paintSelection.bodyId);
    if (m_eraseSelection.bodyId >= 1) m_eraseSelectionTransform = bodyWorldTransform(m_eraseSelection.bodyId);
    // The hover marker gives way to a drag: it shows only while neither selection has a body.
    m_bHoverVisible = m_paintSelection.bodyId < 1 && m_eraseSelection.bodyId < 1 && m_iHoverBodyId >= 1;
    if (m_bHoverVisible) m_hoverTransform = bodyWorldTransform(m_iHoverBodyId);
}
