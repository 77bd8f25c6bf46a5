// The connection lists of ControllerBase: connecting and disconnecting in both directions, the
// server's legality checks and clean-ups, and the reconciliation of replicated lists.
#include <algorithm>
#include <set>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

// Keeps each controller link as two halves, an entry in the parent's child list and one in the
// child's parent list, while a joint link pairs a joint list entry with the controller recorded
// for that joint through controllerLinks(). Connecting goes through the child's addParent first
// and disconnecting ends in its removeParent, so both halves change within one call. The
// canConnect methods only answer whether a link is allowed; the connect methods do not call them.
// Clean-up by mask, parent limit or joint group, and the reading of replicated lists, end in these
// same connect and disconnect calls. Each successful change calls markChanged on the object whose
// list changed.
#define CONTROLLER_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

namespace {

// Compares shared pointers by identity, so an empty item matches only an empty entry.
template <typename List, typename Item>
bool contains(const List& list, const Item& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Lowest set bit: the type a capacity is counted for when two kinds share several.
std::uint32_t lowestBit(std::uint32_t mask)
{
    // Adding one to the complement gives the two's complement negative, which shares only the
    // lowest set bit with the mask: 6 (binary 110) gives 2, and 0 stays 0.
    return mask & (~mask + 1u);
}

// A missing body counts as outside the group, so a linked controller without a host body is
// dropped by clearConnectionsOutsideGroup.
bool inGroup(const std::shared_ptr<RigidBody>& body, std::uint32_t group)
{
    return body && static_cast<std::uint32_t>(body->getJointGroupId()) == group;
}

}  // namespace

bool ControllerBase::connectController(ControllerPtr child)
{
    if (!child) return false;
    // The update state counts children in one byte.
    if (m_controllerList.size() >= kMaxControllerLinks) return false;
    // The child may refuse, so it is asked before this list is touched; a refusal then leaves
    // nothing to undo on either side.
    if (!child->addParent(self())) return false;
    CONTROLLER_ASSERT_TEXT(findController(child) == false, "findController( c ) == false");
    m_controllerList.push_back(std::move(child));
    markChanged();
    return true;
}

bool ControllerBase::disconnectController(ControllerPtr child)
{
    auto it = std::find(m_controllerList.begin(), m_controllerList.end(), child);
    if (it == m_controllerList.end()) return false;
    m_controllerList.erase(it);
    // The child is held by value, so it outlives the erase even when the caller passed an element
    // of this very list.
    if (child) child->removeParent(self());
    markChanged();
    return true;
}

bool ControllerBase::findController(const ControllerPtr& child) const
{
    return contains(m_controllerList, child);
}

void ControllerBase::disconnectAllControllers()
{
    const ControllerPtr me = self();
    // The list is emptied before the children are told, so the loop runs over a private copy.
    // Entries need no null check because connectController refuses empty pointers.
    const ControllerList children = std::move(m_controllerList);
    m_controllerList.clear();
    for (const ControllerPtr& child : children) child->removeParent(me);
    markChanged();
}

bool ControllerBase::connectJoint(JointPtr joint)
{
    if (!joint) return false;
    if (findJoint(joint)) {
        CONTROLLER_ASSERT_TEXT(false, "findJoint(j) == false");
        return false;
    }
    // The update state counts joints in one byte.
    if (m_jointList.size() >= kMaxControllerLinks) return false;
    m_jointList.push_back(joint);
    controllerLinks().setJointController(*joint, self());
    markChanged();
    return true;
}

bool ControllerBase::disconnectJoint(JointPtr joint)
{
    auto it = std::find(m_jointList.begin(), m_jointList.end(), joint);
    if (it == m_jointList.end()) return false;
    m_jointList.erase(it);
    // An empty controller clears the joint's side of the link, undoing what connectJoint recorded.
    if (joint) controllerLinks().setJointController(*joint, nullptr);
    markChanged();
    return true;
}

bool ControllerBase::findJoint(const JointPtr& joint) const
{
    return contains(m_jointList, joint);
}

void ControllerBase::disconnectAllJoints()
{
    const JointList joints = std::move(m_jointList);
    m_jointList.clear();
    for (const JointPtr& joint : joints) controllerLinks().setJointController(*joint, nullptr);
    markChanged();
}

// Adds only the child's half of a link; connectController adds the other half after this succeeds.
// Calling it alone leaves a parent that does not list this controller as its child.
bool ControllerBase::addParent(ControllerPtr parent)
{
    if (!parent) return false;
    if (m_parentList.size() >= m_maxParentCount) return false;
    if (hasParent(parent)) return false;
    // Two controllers never feed each other directly.
    if (findController(parent)) return false;
    m_parentList.push_back(std::move(parent));
    markChanged();
    return true;
}

bool ControllerBase::removeParent(ControllerPtr parent)
{
    auto it = std::find(m_parentList.begin(), m_parentList.end(), parent);
    if (it == m_parentList.end()) return false;
    m_parentList.erase(it);
    markChanged();
    return true;
}

bool ControllerBase::hasParent(const ControllerPtr& parent) const
{
    return contains(m_parentList, parent);
}

bool ControllerBase::canConnectController(const ControllerPtr& child, bool alert) const
{
    if (!child || child.get() == this) return false;
    const std::uint32_t shared = getConnectionOutput() & child->getConnectionInput();
    if (shared == 0) return false;
    const ControllerPtr me = self();
    if (!me || findController(child)) return false;
    // Repeats the refusals of addParent without changing anything, so a request can be turned down
    // before a connection is attempted.
    if (child->m_parentList.size() >= child->m_maxParentCount || child->hasParent(me) || child->findController(me))
        return false;
    // The slot query comes after the other link checks because it may show an alert. With output 3
    // and input 3 the shared mask is 3, and the capacity asked for is that of type 1.
    return getFreeChildSlots(lowestBit(shared), alert) > 0 && m_controllerList.size() < kMaxControllerLinks;
}

bool ControllerBase::canConnectJoint(const JointPtr& joint, bool alert) const
{
    if (!joint || findJoint(joint)) return false;
    // A joint whose mask is none fails here whatever this controller outputs.
    if ((getConnectionOutput() & controllerLinks().getJointConnectionType(*joint)) == 0) return false;
    return getFreeChildSlots(ConnectionType_Bearing, alert) > 0 && m_jointList.size() < kMaxControllerLinks;
}

// With the base masks of 0 a kind passes neither canConnect check, and removeIllegalConnections
// treats every link it has as illegal.
std::uint32_t ControllerBase::getConnectionOutput() const { return 0; }
std::uint32_t ControllerBase::getConnectionInput() const { return 0; }

bool ControllerBase::hasConnectionOutput(std::uint32_t connectionType) const
{
    return (getConnectionOutput() & connectionType) != 0;
}

// No free slots by default, so a kind must override this as well as its output mask before
// canConnectController or canConnectJoint can succeed.
std::int32_t ControllerBase::getFreeChildSlots(std::uint32_t, bool) const { return 0; }

void ControllerBase::removeIllegalConnections()
{
    const ControllerPtr me = self();
    while (m_parentList.size() > m_maxParentCount) {
        // Parents are appended, so the newest go first: with a limit of 1 and three parents, the
        // last two are removed. The pointer is copied because the disconnect erases the list
        // entry.
        const ControllerPtr parent = m_parentList.back();
        if (parent->disconnectController(me))
            LOG_WARNING("Removed illegal connection: ", parent->getId(), " -> ", getId());
        // A parent that did not list this controller as its child would otherwise stay forever.
        removeParent(parent);
    }

    const std::uint32_t output = getConnectionOutput();
    const std::uint32_t input = getConnectionInput();
    // Offenders are collected first because disconnecting erases from the lists being walked.
    // These copies also keep the objects alive for the log lines after the disconnect.
    ControllerList badParents, badChildren;
    JointList badJoints;
    for (const ControllerPtr& parent : m_parentList) {
        if ((parent->getConnectionOutput() & input) == 0) badParents.push_back(parent);
    }
    for (const ControllerPtr& child : m_controllerList) {
        if ((child->getConnectionInput() & output) == 0) badChildren.push_back(child);
    }
    for (const JointPtr& joint : m_jointList) {
        if ((controllerLinks().getJointConnectionType(*joint) & output) == 0) badJoints.push_back(joint);
    }
    for (const ControllerPtr& parent : badParents) {
        if (parent->disconnectController(me)) {
            LOG_WARNING("Removed illegal connection: ", parent->getId(), " (", parent->getConnectionOutput(), ") -> ",
                        getId(), " (", input, ")");
        }
    }
    for (const ControllerPtr& child : badChildren) {
        if (disconnectController(child)) {
            LOG_WARNING("Removed illegal connection: ", getId(), " (", output, ") -> ", child->getId(), " (",
                        child->getConnectionInput(), ")");
        }
    }
    for (const JointPtr& joint : badJoints) {
        const std::uint32_t type = controllerLinks().getJointConnectionType(*joint);
        if (disconnectJoint(joint))
            LOG_WARNING("Removed illegal joint connection: ", getId(), " (", output, ") -> ", joint->getId(), " (", type, ")");
    }
}

void ControllerBase::updateJointGroup()
{
    if (!SharedCore::isServer()) return;
    std::shared_ptr<RigidBody> body = getHostBody();
    if (!body) return;
    const auto group = static_cast<std::uint32_t>(body->getJointGroupId());
    // Links are examined only when the group differs from the one last seen, which keeps the call
    // cheap on every tick. If the group goes from 5 to 9, partners whose bodies now report 9 stay
    // and those still on 5 are dropped.
    if (group == m_jointGroup) return;
    clearConnectionsOutsideGroup(group);
    m_jointGroup = group;
}

void ControllerBase::clearConnectionsOutsideGroup(std::uint32_t group)
{
    ControllerList parents, children;
    JointList joints;
    for (const ControllerPtr& parent : m_parentList) {
        if (!inGroup(parent->getHostBody(), group)) parents.push_back(parent);
    }
    for (const ControllerPtr& child : m_controllerList) {
        if (!inGroup(child->getHostBody(), group)) children.push_back(child);
    }
    for (const JointPtr& joint : m_jointList) {
        if (!inGroup(controllerLinks().getJointBodyA(*joint), group)) joints.push_back(joint);
    }
    const ControllerPtr me = self();
    for (const ControllerPtr& parent : parents) {
        // When the parent does not list this controller, its disconnect changes nothing, so this
        // side's entry is removed directly.
        if (!parent->disconnectController(me)) removeParent(parent);
    }
    for (const ControllerPtr& child : children) disconnectController(child);
    for (const JointPtr& joint : joints) disconnectJoint(joint);
}

// Must consume fields in exactly the order writeUpdateState documents. A false return keeps the
// links made so far, and the stale entries of the section being read are not removed.
bool ControllerBase::readConnections(BitStream& stream)
{
    ControllerLinks& links = controllerLinks();

    std::uint8_t childCount = 0;
    if (!stream.read(childCount)) return false;
    // Starts with every child held now; each listed id is struck off, and what remains is
    // disconnected. Holding 4 and 7 and receiving 7 and 9 keeps 7, connects 9 and drops 4.
    std::set<std::int32_t> stale;
    for (const ControllerPtr& child : m_controllerList) stale.insert(child->getId());
    for (std::uint8_t i = 0; i < childCount; ++i) {
        std::uint32_t id = 0;
        if (!stream.read(id)) return false;
        ControllerPtr child = links.getController(static_cast<std::int32_t>(id));
        CONTROLLER_ASSERT_TEXT(child != nullptr, "cont != nullptr");
        // An erase count of 0 means the child was not linked yet. Connecting comes before the link
        // data is read, so an override can already find the child in the list.
        if (child && stale.erase(child->getId()) == 0) connectController(child);
        // An unknown child's link data is still read, so the rest of the record stays aligned.
        readControllerLinkData(child, stream);
    }
    for (std::int32_t id : stale) {
        auto it = std::find_if(m_controllerList.begin(), m_controllerList.end(),
                               [id](const ControllerPtr& c) { return c->getId() == id; });
        // The pointer is passed by value, so erasing the entry it came from does not invalidate
        // the argument.
        if (it != m_controllerList.end()) disconnectController(*it);
    }

    std::uint8_t jointCount = 0;
    if (!stream.read(jointCount)) return false;
    std::set<std::int32_t> staleJoints;
    for (const JointPtr& joint : m_jointList) staleJoints.insert(joint->getId());
    for (std::uint8_t i = 0; i < jointCount; ++i) {
        std::uint32_t id = 0;
        if (!stream.read(id)) return false;
        JointPtr joint = links.getJoint(static_cast<std::int32_t>(id));
        CONTROLLER_ASSERT_TEXT(joint != nullptr, "joint != nullptr");
        // Same bookkeeping as for the children: a joint already held is only struck off, because
        // connectJoint asserts on a joint it already has.
        if (joint && staleJoints.erase(joint->getId()) == 0) connectJoint(joint);
        readJointLinkData(joint, stream);
    }
    for (std::int32_t id : staleJoints) {
        auto it = std::find_if(m_jointList.begin(), m_jointList.end(),
                               [id](const JointPtr& j) { return j->getId() == id; });
        if (it != m_jointList.end()) disconnectJoint(*it);
    }
    return true;
}
