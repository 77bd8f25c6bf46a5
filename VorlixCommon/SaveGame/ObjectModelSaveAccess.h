#pragma once
// The object model's side of save rows: the index fields of bodies, child shapes, joints and
// interactables, and the making of those objects, of harvestables, of containers and of tools from
// rows into the session's registry, container manager and tool manager.
#include "VorlixCommon/SaveGame/SaveObjectAccess.h"

class GOMBase;

class ObjectModelSaveAccess : public SaveObjectAccess {
public:
    explicit ObjectModelSaveAccess(GOMBase& registry) : m_registry(registry) {}

    void writeTypeHeader(const NetObj& object, BitStream& stream) override;
    std::shared_ptr<NetObj> createObject(NetObjType type, NetObjTypeId typeId, std::int32_t id,
                                         BitStream& stream) override;
    void readUpdateState(NetObj& object, BitStream& stream) override;
    void postLoad(NetObj& object) override;
    void getLoadedIds(std::vector<std::int32_t>& bodies, std::vector<std::int32_t>& harvestables) override;

private:
    GOMBase& m_registry;
};
