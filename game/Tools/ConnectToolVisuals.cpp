/*
 * Turns a connect state into four flat draw lists: bearing markers, connection points, number
 * labels and lines. A build empties the lists and then runs three passes that only append:
 * candidate bearings, candidate parts, and the drag line from the selected source. The passes
 * resolve ids to live objects as they go and skip whatever has disappeared, so a stale id costs
 * one element and not the build. Positions stay in a body's local space, paired with a slot that
 * says whose transform applies. The two validity checks at the end decide which target is
 * emphasised, and they read the same state.
 */
#include "game/Tools/ConnectToolVisuals.h"

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Tools/ConnectTool.h"

void ConnectVisuals::clear()
{
    markers.clear();
    points.clear();
    labels.clear();
    lines.clear();
}

// Takes the bytes from the top as alpha, red, green, blue but writes alpha last. For example
// 0xFFFF9430 gives r 1.0, g 148/255 = 0.58, b 48/255 = 0.19, a 1.0.
void connectvisuals::unpackColour(std::uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFFu) / 255.0f;
    out[1] = float((argb >> 8) & 0xFFu) / 255.0f;
    out[2] = float(argb & 0xFFu) / 255.0f;
    out[3] = float((argb >> 24) & 0xFFu) / 255.0f;
}

namespace {

std::shared_ptr<ControllerBase> visualController(std::int32_t id)
{
    if (g_vorlixGOMBase == nullptr || id == -1) return nullptr;
    auto controller = g_vorlixGOMBase->getController(id);
    // A part already marked for destruction counts as absent, so no point, line or highlight is
    // built for it while its id still lingers in the state.
    return controller && !controller->wantsDestruction() ? controller : nullptr;
}

std::shared_ptr<Joint> visualJoint(std::int32_t id)
{
    if (g_vorlixGOMBase == nullptr || id == -1) return nullptr;
    return g_vorlixGOMBase->getJoint(id);
}

// Free child slots the controller has for a connection type that its output and the mask share; 0
// when they share none.
std::int32_t visualCapacity(const ControllerBase& controller, std::uint32_t mask)
{
    const std::uint32_t shared = controller.getConnectionOutput() & mask;
    if (shared == 0) return 0;
    // Adding one to the complement isolates the lowest set bit, so only one type is queried even
    // if several match: shared 6 (binary 110) asks about 2. The false argument keeps this drawing
    // query from raising an alert.
    return controller.getFreeChildSlots(shared & (~shared + 1u), false);
}

// Swaps the byte order from end to end, as the marker's colour field expects: 0xFFFF7F00 becomes
// 0x007FFFFF.
std::uint32_t connectReversedBytes(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// A joint's bearing attachment point in body A's space.
btVector3 connectBearingPoint(const Joint& joint)
{
    // The offset runs along the joint frame's own z axis, so it turns with the bearing. With an
    // unrotated frame at (1, 2, 3) the point is (1, 2, 2.875).
    return joint.getLocalFrameA() * btVector3(0, 0, ConnectTool::kBearingAttachOffset);
}

// The part's connection point in its body's space.
btVector3 connectPointOf(const ControllerBase& controller)
{
    const auto host = controller.getHostChildShape();
    // A part without a host shape falls back to its body's origin, so callers get a usable point
    // without a check of their own.
    return host ? host->getLocalTransform().getOrigin() : btVector3(0, 0, 0);
}

// Lives for a single build. It holds references to the state, the output and the slot lookup, so
// all three must outlive it.
class ConnectVisualBuilder {
public:
    ConnectVisualBuilder(const ConnectState& state, ConnectVisuals& out, const connectvisuals::SlotLookup& slotOf)
        : m_state(state), m_out(out), m_slotOf(slotOf)
    {
    }

    void markers();
    void interactables();
    void dragLine();

private:
    std::uint32_t slot(const RigidBody& body) const
    {
        // A supplied lookup replaces the transform manager entirely and its result is used
        // unchecked. Only the manager path maps a missing manager or an unknown body to slot 1.
        if (m_slotOf) return m_slotOf(body.getId());
        if (g_vorlixTransformManager == nullptr) return 1;
        const std::uint32_t found = g_vorlixTransformManager->getSlot(static_cast<std::uint32_t>(body.getId()));
        return found == TransformManager::kInvalidSlot ? 1 : found;
    }
    void line(const btVector3& start, std::uint32_t startSlot, const btVector3& end, std::uint32_t endSlot,
              const float colour[4])
    {
        ConnectLine l;
        l.start = start;
        l.startSlot = startSlot;
        l.end = end;
        l.endSlot = endSlot;
        for (int i = 0; i < 4; ++i) l.colour[i] = colour[i];
        m_out.lines.push_back(l);
    }
    void label(const btVector3& at, std::int32_t index, float size, std::uint32_t where)
    {
        // Ten label textures: an index beyond them (a steering part drives up to 255) shows none.
        if (index < 0 || index >= connectvisuals::kLabelLayers) return;
        ConnectBillboard b;
        b.position = at;
        b.layer = index;
        b.size[0] = b.size[1] = size;
        b.slot = where;
        m_out.labels.push_back(b);
    }

    const ConnectState& m_state;
    ConnectVisuals& m_out;
    const connectvisuals::SlotLookup& m_slotOf;
};

// One marker per candidate bearing that is still alive, has a non-ghost body A and whose A-side
// shape sits on a rigid body. That shape's body supplies the slot.
void ConnectVisualBuilder::markers()
{
    for (const std::int32_t id : m_state.candidateJoints) {
        const auto joint = visualJoint(id);
        if (!joint || joint->getJointType() != JointType_Bearing) continue;
        const auto bodyA = joint->getBodyA();
        if (!bodyA || bodyA->isGhost()) continue;
        const auto shape = joint->getChildShapeA();
        const auto shapeBody = shape ? std::dynamic_pointer_cast<RigidBody>(shape->getParentBody()) : nullptr;
        if (!shapeBody) continue;
        const std::uint32_t where = slot(*shapeBody);
        btTransform frame = joint->getLocalFrameA();
        float scale = connectvisuals::kMarkerScale;
        bool highlighted = false;
        // The hovered bearing is emphasised only if the current source could connect to it. It
        // grows from 0.25 to 0.3125 and moves 0.03125 along its frame's z axis; the lift is
        // applied to the origin and is not scaled.
        if (id == m_state.targetJoint && isValidTargetBearing(m_state, id)) {
            highlighted = true;
            scale = connectvisuals::kTargetMarkerScale;
            frame.setOrigin(frame.getOrigin() + frame.getBasis().getColumn(2) * connectvisuals::kTargetMarkerLift);
        }
        std::uint32_t colour =
            (id == m_state.sourceJoint || highlighted) ? joint->getColorHighlight() : joint->getColorNormal();
        // Layer 0 is an undriven bearing, 1 and 2 a driven one in normal and reversed direction, 3
        // and 4 the same pair under a sequence.
        std::uint16_t layer = 0;
        if (const auto& driver = joint->getController()) {
            // The driver's colour replaces the highlight chosen above, so a driven bearing under
            // the crosshair stands out by size and lift alone.
            colour = driver->getColorNormal();
            const bool reversed = driver->isJointReversed(joint);
            if (driver->getControllerType() == ControllerType_Sequence) {
                layer = reversed ? 4 : 3;
                if (where > 0) {
                    const auto* sequence = dynamic_cast<const SequenceController*>(driver.get());
                    if (sequence != nullptr) label(connectBearingPoint(*joint), sequence->getJointIndex(joint), connectvisuals::kBearingLabelSize, where);
                }
            } else {
                layer = reversed ? 2 : 1;
            }
        }
        ConnectMarker marker;
        const btMatrix3x3& basis = frame.getBasis();
        // Bullet indexes its basis by row, while the output is column-major, hence the swapped
        // indices: row 2 of column 1 lands in element 6. Elements 3, 7 and 11 keep their zero
        // initial value.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row) marker.matrix[column * 4 + row] = basis[row][column] * scale;
        marker.matrix[12] = frame.getOrigin().x();
        marker.matrix[13] = frame.getOrigin().y();
        marker.matrix[14] = frame.getOrigin().z();
        marker.matrix[15] = 1.0f;
        marker.colour = connectReversedBytes(colour);
        marker.slot = static_cast<std::uint16_t>(where);
        marker.layer = layer;
        m_out.markers.push_back(marker);
    }
}

// For each candidate part, adds its point, its number under its driver, and lines to the children
// and joints it drives. Parts with neither input nor output connections are skipped.
void ConnectVisualBuilder::interactables()
{
    for (const std::int32_t id : m_state.candidateInteractables) {
        const auto controller = visualController(id);
        if (!controller || (controller->getConnectionInput() == 0 && controller->getConnectionOutput() == 0)) continue;
        const auto body = controller->getHostBody();
        if (!body) continue;
        const std::uint32_t where = slot(*body);
        const btVector3 point = connectPointOf(*controller);
        std::uint32_t colour = controller->getColorNormal();
        float size = controller->getConnectionPointScale() * connectvisuals::kPointSize;
        // A valid target grows by a quarter: a part with point scale 1 goes from 0.25 to 0.3125.
        if (id == m_state.targetInteractable && isValidTargetInteractable(m_state, id)) {
            colour = controller->getColorHighlight();
            size *= connectvisuals::kTargetPointFactor;
        }
        // The source keeps its highlight colour even when it is also the hovered target. The
        // validity check rejects that case, so its size stays normal.
        if (id == m_state.sourceInteractable) colour = controller->getColorHighlight();

        ConnectBillboard billboard;
        billboard.position = point;
        billboard.layer = 0;
        connectvisuals::unpackColour(colour, billboard.colour);
        billboard.size[0] = billboard.size[1] = size;
        billboard.slot = where;
        m_out.points.push_back(billboard);

        std::int32_t index = -1;
        if (!controller->getParents().empty()) {
            // Only the first parent is asked for a number, so a part with several parents shows
            // its place under that one.
            const auto& driver = controller->getParents().front();
            const ControllerType type = driver ? driver->getControllerType() : ControllerType_None;
            if (type == ControllerType_Steering || type == ControllerType_Seat) {
                if (const auto* seat = dynamic_cast<const SeatController*>(driver.get())) index = seat->getSeatedIndex(controller);
            } else if (type == ControllerType_Sequence) {
                if (const auto* sequence = dynamic_cast<const SequenceController*>(driver.get()))
                    index = sequence->getControllerIndex(controller);
            }
        }
        // The label reuses the point's size, including the target enlargement, so the two grow
        // together.
        label(point, index, size, where);

        for (const auto& child : controller->getChildren()) {
            const auto childBody = child ? child->getHostBody() : nullptr;
            if (!childBody) continue;
            // Lines take the point's colour, so highlighting a part highlights its outgoing lines
            // as well.
            line(point, where, connectPointOf(*child), slot(*childBody), billboard.colour);
        }
        for (const auto& linked : controller->getJoints()) {
            const auto joint = std::dynamic_pointer_cast<Joint>(linked);
            // The selected bearing's existing line is left out because the drag line starts from
            // its driver instead; drawing both would show the old connection beside the new one.
            if (!joint || joint->getId() == m_state.sourceJoint) continue;
            const auto bodyA = joint->getBodyA();
            if (!bodyA) continue;
            line(point, where, connectBearingPoint(*joint), slot(*bodyA), billboard.colour);
        }
    }
}

// Resolves the far end first, then draws at most one line, starting from the source part, the
// source bearing's driver or the free bearing itself.
void ConnectVisualBuilder::dragLine()
{
    // The far end: a target part (not the source itself), else a target bearing, else the point
    // the player looks at.
    btVector3 end(0, 0, 0);
    // With no target, the end stays at the zero vector in the view point's slot, which is the view
    // point itself.
    std::uint32_t endSlot = connectvisuals::kViewPointSlot;
    bool targetMissing = false;
    const bool partTarget = m_state.targetInteractable != -1 &&
                            !(m_state.sourceInteractable != -1 && m_state.targetInteractable == m_state.sourceInteractable);
    if (partTarget) {
        const auto target = visualController(m_state.targetInteractable);
        const auto body = target ? target->getHostBody() : nullptr;
        if (body) {
            end = connectPointOf(*target);
            endSlot = slot(*body);
        } else {
            // A target id that no longer resolves is different from no target: the line is dropped
            // and does not jump to the view point.
            targetMissing = true;
        }
    } else if (m_state.targetJoint != -1) {
        const auto target = visualJoint(m_state.targetJoint);
        const auto body = target ? target->getBodyA() : nullptr;
        if (body) {
            end = connectBearingPoint(*target);
            endSlot = slot(*body);
        } else {
            targetMissing = true;
        }
    }

    float colour[4];
    if (m_state.sourceInteractable != -1) {
        const auto source = visualController(m_state.sourceInteractable);
        const auto body = source ? source->getHostBody() : nullptr;
        if (!body || targetMissing) return;
        const std::uint32_t where = slot(*body);
        // Slot 0 as the start suppresses the line, here and in both bearing cases below.
        if (where == 0) return;
        connectvisuals::unpackColour(source->getColorHighlight(), colour);
        line(connectPointOf(*source), where, end, endSlot, colour);
        return;
    }
    if (m_state.sourceJoint == -1) return;
    const auto joint = visualJoint(m_state.sourceJoint);
    if (!joint || joint->getJointType() != JointType_Bearing) return;
    const auto bodyA = joint->getBodyA();
    if (!bodyA || bodyA->isGhost()) return;
    // Dragging a driven bearing moves its connection, so the line runs from the driving part, in
    // that part's normal colour, to the target.
    if (const auto& driver = joint->getController()) {
        const auto driverBody = driver->getHostBody();
        if (!driverBody || targetMissing) return;
        const std::uint32_t where = slot(*driverBody);
        if (where == 0) return;
        connectvisuals::unpackColour(driver->getColorNormal(), colour);
        line(connectPointOf(*driver), where, end, endSlot, colour);
        return;
    }
    const std::uint32_t where = slot(*bodyA);
    if (where == 0) return;
    // A free bearing reaches for a part or the view point, never another bearing.
    btVector3 freeEnd(0, 0, 0);
    // The end is resolved again because the shared one may be a bearing. A hovered bearing is
    // ignored here and the line goes to the view point.
    std::uint32_t freeSlot = connectvisuals::kViewPointSlot;
    if (m_state.targetInteractable != -1) {
        const auto target = visualController(m_state.targetInteractable);
        const auto body = target ? target->getHostBody() : nullptr;
        if (!body) return;
        freeEnd = connectPointOf(*target);
        freeSlot = slot(*body);
    }
    connectvisuals::unpackColour(joint->getColorHighlight(), colour);
    line(connectBearingPoint(*joint), where, freeEnd, freeSlot, colour);
}

}  // namespace

// Clearing first matters because the passes only append; reusing the same output also keeps the
// vectors' storage between builds.
void buildConnectVisuals(const ConnectState& state, ConnectVisuals& out, const connectvisuals::SlotLookup& slotOf)
{
    out.clear();
    ConnectVisualBuilder builder(state, out, slotOf);
    builder.markers();
    builder.interactables();
    builder.dragLine();
}

bool isValidTargetInteractable(const ConnectState& state, std::int32_t interactableId)
{
    if (state.sourceInteractable != -1 && state.sourceInteractable == state.targetInteractable) return false;
    const auto target = visualController(interactableId);
    if (state.sourceJoint != -1) {
        const auto joint = visualJoint(state.sourceJoint);
        if (!joint || !target) return false;
        // The part already driving the bearing stays valid even with no free slot, since the pair
        // needs no new capacity.
        if (joint->getController() == target) return true;
        return visualCapacity(*target, controllerLinks().getJointConnectionType(*joint)) > 0;
    }
    if (state.sourceInteractable != -1) {
        const auto source = visualController(state.sourceInteractable);
        if (!source || !target) return false;
        // An existing link in either direction is enough. Otherwise one side must have a free slot
        // for a type the other accepts, so the drag direction does not matter.
        return target->findController(source) || source->findController(target) ||
               visualCapacity(*source, target->getConnectionInput()) > 0 ||
               visualCapacity(*target, source->getConnectionInput()) > 0;
    }
    // Without a source, whatever is hovered may be emphasised as a possible start.
    return true;
}

bool isValidTargetBearing(const ConnectState& state, std::int32_t jointId)
{
    // Two bearings cannot be joined, so while a bearing is the source no other bearing is
    // emphasised.
    if (state.sourceJoint != -1) return false;
    if (state.sourceInteractable != -1) {
        const auto source = visualController(state.sourceInteractable);
        const auto joint = visualJoint(jointId);
        if (!source || !joint) return false;
        if (joint->getController() == source) return true;
        return visualCapacity(*source, controllerLinks().getJointConnectionType(*joint)) > 0;
    }
    return true;
}
