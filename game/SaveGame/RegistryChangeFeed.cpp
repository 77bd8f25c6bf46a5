#include "game/SaveGame/RegistryChangeFeed.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <set>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"

namespace {

// Harvestables are kept as rows too: a cell spawns its harvestables once, so the ones left
// standing exist nowhere else once its visit is recorded. Tools keep their ids through the file
// because the players' hotbars name them by id.
constexpr NetObjType kSavedTypes[] = {NetObjType::Body,         NetObjType::Shape,     NetObjType::Joint,
                                      NetObjType::Interactable, NetObjType::Container, NetObjType::Harvestable,
                                      NetObjType::Tool};

template <typename Key, typename T>
void appendAll(const Map<Key, std::shared_ptr<T>>& map, std::vector<std::shared_ptr<NetObj>>& out)
{
    for (std::uint32_t i = 0; i < map.count(); ++i)
        if (map.valueAt(i)) out.push_back(map.valueAt(i));
}

}  // namespace

std::vector<std::shared_ptr<NetObj>> RegistryChangeFeed::registryObjects(NetObjType type) const
{
    std::vector<std::shared_ptr<NetObj>> objects;
    switch (type) {
    case NetObjType::Body: appendAll(m_registry.getBodyMap(), objects); break;
    case NetObjType::Shape: appendAll(m_registry.getChildShapeMap(), objects); break;
    case NetObjType::Joint: appendAll(m_registry.getJointMap(), objects); break;
    case NetObjType::Interactable: appendAll(m_registry.getControllerMap(), objects); break;
    case NetObjType::Harvestable: appendAll(m_registry.getHarvestableMap(), objects); break;
    case NetObjType::Container:
        // The creative inventory is made afresh by every session and is not in this map.
        if (g_vorlixContainerManager != nullptr)
            for (const auto& [id, container] : g_vorlixContainerManager->getContainerMap())
                if (container) objects.push_back(container);
        break;
    case NetObjType::Tool:
        if (g_vorlixToolManagerBase != nullptr) appendAll(g_vorlixToolManagerBase->getToolMap(), objects);
        break;
    default: break;
    }
    return objects;
}

void RegistryChangeFeed::takeChanges(NetObjType type, std::vector<SaveChange>& out)
{
    Tracked& tracked = m_tracked[type];
    std::set<std::int32_t> seen;
    for (const auto& object : registryObjects(type)) {
        const std::int32_t id = object->getId();
        seen.insert(id);
        auto it = tracked.find(id);
        // Another object under a known id is a new one: the old one left without a remove record.
        if (it != tracked.end() && it->second.object != object) {
            tracked.erase(it);
            it = tracked.end();
        }
        const std::int32_t saved = it == tracked.end() ? 0 : it->second.revision;
        const NetObjUpdateKind kind = object->compareRevision(saved);
        if (kind == NetObjUpdateKind::Create || kind == NetObjUpdateKind::Update) {
            out.push_back({kind, object});
            tracked[id] = Entry{object, object->getRevision()};
        } else if (kind == NetObjUpdateKind::Destroy) {
            out.push_back({kind, object});
            tracked.erase(id);
        }
    }
    // Gone from the registry: destroyed objects leave the file, objects merely unloaded (their
    // world closed, the session ending) stay in it.
    for (auto it = tracked.begin(); it != tracked.end();) {
        if (seen.count(it->first) != 0) {
            ++it;
            continue;
        }
        if (it->second.object->wantsDestruction()) out.push_back({NetObjUpdateKind::Destroy, it->second.object});
        it = tracked.erase(it);
    }
}

// Every object that streams a tick state, whatever its kind: dynamic bodies, and the parts
// whose state moves by the tick without a revision (a lever's switch, a timer's line, a logic
// gate's output). What a new kind keeps in its tick state is saved the same way.
void RegistryChangeFeed::getTickStateObjects(NetObjType type, std::vector<std::shared_ptr<NetObj>>& out)
{
    const Tracked& tracked = m_tracked[type];
    for (const auto& object : registryObjects(type)) {
        if (!object->wantsDestruction() && object->getTickStatePriority() > 0 && tracked.count(object->getId()) != 0)
            out.push_back(object);
    }
}

void RegistryChangeFeed::absorbLoaded(const NetObj& object)
{
    const NetObjType type = object.getNetObjType();
    if (std::find(std::begin(kSavedTypes), std::end(kSavedTypes), type) == std::end(kSavedTypes)) return;
    if (std::shared_ptr<NetObj> self = object.getSelf())
        m_tracked[type][object.getId()] = Entry{std::move(self), object.getRevision()};
}
