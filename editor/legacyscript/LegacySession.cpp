/*
 * Answers lookups by id in the session's object maps and changes the links between controllers.
 * The finders give null for an unknown id and never insert an entry. visitJointGraph and
 * applyConnectionEdit build on them, the first to walk bodies across their joints, the second to
 * reach both ends of a connection.
 */
#include "editor/legacyscript/LegacySession.h"

#include <algorithm>
#include <deque>

std::shared_ptr<LegacyClient> LegacyClientCommunication::findClient(std::uint64_t steamId) const
{
    // The returned shared pointer gives the caller a share in the client's ownership.
    const auto found = clients.find(steamId);
    return found == clients.end() ? nullptr : found->second;
}

std::int32_t LegacySession::getMaxStackSize(const Uuid& uuid) const
{
    // Tools are tested first, so an id in both collections stacks to 1. An id in neither also
    // gives 1.
    if (tools.count(uuid))
        return 1;
    return shapeDatabase.count(uuid) ? 100 : 1;
}

void LegacySession::visitJointGraph(std::int32_t bodyId, const std::function<void(const LegacyBody&)>& visit) const
{
    // Walks breadth first from the starting body. With bodies 1, 2 and 3 joined in a ring, each is
    // visited once, and the seen set ends the walk.
    std::set<std::int32_t> seen;
    std::deque<std::int32_t> open{bodyId};
    while (!open.empty()) {
        const std::int32_t id = open.front();
        open.pop_front();
        const LegacyBody* body = findBody(id);
        // Skips ids without a body as well as repeats, which occur because a body may be queued by
        // several neighbours.
        if (!body || !seen.insert(id).second)
            continue;
        // The body is read again after visit returns, so the callback must not remove it from the
        // session.
        visit(*body);
        for (std::int32_t next : body->jointedBodies)
            open.push_back(next);
    }
}

bool LegacySession::applyConnectionEdit(const LegacyConnectionEdit& edit)
{
    // Recorded before any check, so edits that return false are in the list too.
    clientCommunication.connectionEdits.push_back(edit);
    LegacyController* source = findController(edit.source);
    // Without bit 0x1 the target stays null and the edit changes nothing.
    LegacyController* target = (edit.flags & 0x1) ? findController(edit.target) : nullptr;
    if (!source || !target)
        return false;
    auto& children = source->children;
    auto& parents = target->parents;
    // Only the source's children decide whether a link exists, so each change below must update
    // both lists together.
    const bool connected = std::find(children.begin(), children.end(), edit.target) != children.end();
    // Flags 0x11 add a link and 0x21 remove one. Adding an existing link or removing an absent one
    // returns false.
    if ((edit.flags & 0x10) && !connected) {
        children.push_back(edit.target);
        parents.push_back(edit.source);
        return true;
    }
    if ((edit.flags & 0x20) && connected) {
        children.erase(std::remove(children.begin(), children.end(), edit.target), children.end());
        parents.erase(std::remove(parents.begin(), parents.end(), edit.source), parents.end());
        return true;
    }
    return false;
}

const LegacyChildShape* LegacySession::findShape(std::int32_t id) const
{
    const auto found = shapes.find(id);
    return found == shapes.end() ? nullptr : &found->second;
}

LegacyChildShape* LegacySession::findShape(std::int32_t id)
{
    const auto found = shapes.find(id);
    return found == shapes.end() ? nullptr : &found->second;
}

const LegacyBody* LegacySession::findBody(std::int32_t id) const
{
    const auto found = bodies.find(id);
    return found == bodies.end() ? nullptr : &found->second;
}

LegacyController* LegacySession::findController(std::int32_t id)
{
    const auto found = controllers.find(id);
    return found == controllers.end() ? nullptr : &found->second;
}

LegacyCharacter* LegacySession::findCharacter(std::int32_t id)
{
    const auto found = characters.find(id);
    return found == characters.end() ? nullptr : &found->second;
}
