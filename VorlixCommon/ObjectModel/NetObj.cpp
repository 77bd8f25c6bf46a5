/*
 * Implements the revision counter that drives replication, and empty defaults for the
 * serialization hooks. Changes raise the counter, destroy sets it to -1 for good, and
 * compareRevision derives the needed record from it.
 */
#include "VorlixCommon/ObjectModel/NetObj.h"

#include <ostream>

#include "VorlixCommon/Framework/Assert.h"

NetObjManager* g_vorlixNetObjManager = nullptr;

std::ostream& operator<<(std::ostream& stream, NetObjType type)
{
    static const char* const kNames[kNetObjTypeCount] = {
        "Body", "Shape", "Joint", "Interactable", "Container", "Harvestable", "Character", "Lift", "Tool"};
    // Checked before indexing, since a value read from outside may exceed the table.
    const auto value = static_cast<std::uint8_t>(type);
    return stream << (value < kNetObjTypeCount ? kNames[value] : "NULL");
}

std::ostream& operator<<(std::ostream& stream, NetObjUpdateKind kind)
{
    switch (kind) {
    case NetObjUpdateKind::PreUpdate: return stream << "PU";
    case NetObjUpdateKind::Create: return stream << "C";
    case NetObjUpdateKind::Destroy: return stream << "R";
    case NetObjUpdateKind::Update: return stream << "U";
    default: return stream << "NULL";
    }
}

NetObj::~NetObj() = default;

void NetObj::markChanged()
{
    if (!SharedCore::isServer()) return;
    // -1 must not be raised: it would become 0 and the object would look alive and unchanged.
    if (m_iRevision != -1) ++m_iRevision;
}

void NetObj::bumpRevision()
{
    VORLIX_ASSERT(!wantsDestruction());
    if (m_iRevision != -1) ++m_iRevision;
}

// With own revision 3, a peer at 0 needs Create and a peer at 2 Update. With own revision -1, a
// peer at 5 needs Destroy, while a peer at 0 never had the object and gets None. Create is tested
// first because 0 < 3 would also match Update.
NetObjUpdateKind NetObj::compareRevision(std::int32_t peerRevision) const
{
    if (peerRevision == 0 && m_iRevision > 0) return NetObjUpdateKind::Create;
    if (peerRevision < m_iRevision) return NetObjUpdateKind::Update;
    if (peerRevision > 0 && m_iRevision < 0) return NetObjUpdateKind::Destroy;
    return NetObjUpdateKind::None;
}

void NetObj::destroy()
{
    VORLIX_ASSERT(!wantsDestruction());
    m_iRevision = -1;
}

bool NetObj::isPersistent() const { return true; }
std::int32_t NetObj::getTickStatePriority() const { return 0; }
std::int32_t NetObj::getTickStatePriorityBonus(std::uint64_t) const { return 0; }
void NetObj::writeCreationData(BitStream&, bool) const {}
void NetObj::readCreationData(BitStream&, bool) {}
void NetObj::writeDestroyData(BitStream&, bool) const {}
void NetObj::readDestroyData(BitStream&, bool) {}
void NetObj::onPreUpdate() {}
void NetObj::writeUpdateState(BitStream&, bool, bool) const {}
// Counts the update even though the base reads no data.
void NetObj::readUpdateState(BitStream&, bool) { bumpRevision(); }
void NetObj::writeTickState(BitStream&) const {}
void NetObj::readTickState(std::int32_t, BitStream&) {}
void NetObj::onLoaded() {}
