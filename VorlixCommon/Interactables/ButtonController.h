#pragma once
// A lever that is on only while the use key is held; a projectile hit gives a one-tick pulse.
#include "VorlixCommon/Interactables/LeverController.h"

class ButtonController : public LeverController {
public:
    explicit ButtonController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ButtonController; }
    std::uint32_t getColorNormal() const override { return 0xFFB04AEEu; }
    std::uint32_t getColorHighlight() const override { return 0xFFC272F6u; }

    // Client: the use key was released while aiming at the part.
    bool onInteractRelease(const std::shared_ptr<NetObj>& character) override;
    void clearClientStateDirty() override;
    void commit() override;
    // One bit: released.
    void writeClientState(BitStream& stream) const override;
    // Server: a press turns an idle button on, a release turns it off.
    void readClientState(BitStream& stream) override;

private:
    bool m_released = false;
    bool m_pulse = false;
};
