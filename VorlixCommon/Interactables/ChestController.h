#pragma once
// A part that owns an item container of the size its definition gives. The server makes the
// container; clients find the same one by the id that leads the chest's creation data.
#include "VorlixCommon/Interactables/ControllerBase.h"

class ChestController : public ControllerBase {
public:
    static constexpr std::uint16_t kDefaultSize = 10;

    explicit ChestController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ChestController; }
    float getPoseWeight(std::int32_t) const override { return m_lidPose; }

    // "size" (default 10). The server makes the container here unless the chest has one.
    bool loadDefinition(const Json::Value& typeData) override;
    // The server's chest takes its container with it, so no orphan stays in the world or a save.
    void destroy() override;
    std::shared_ptr<Container2> getContainer() const override { return m_container; }
    std::shared_ptr<Container2> getContainer(std::int32_t index) const;
    // True when the container holds at least one item.
    bool hasContainer() const override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    void postSynchronize(std::uint32_t tickCount) override;
    // The container id (u32), then the host id and type.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;

    virtual void destroyContainer();
    // The lid opens or closes fully in 0.1 s.
    virtual void updateLid(float dt);
    virtual void setOpen(std::int32_t, std::int32_t, bool open);

private:
    float m_lidPosition = 0.0f;
    float m_lidPose = 0.0f;
    bool m_open = false;
    std::shared_ptr<Container2> m_container;
};
