#pragma once
// A part that only follows one logic input: an animation that runs forward while the input is on
// and back while it is off, one-shot sounds when it switches and a sustained sound while it is on.
// Every side computes its state from the input; nothing of its own is replicated or saved.
#include "VorlixCommon/Interactables/ControllerBase.h"

class AudioEventInterface;

class SimpleController : public ControllerBase {
public:
    explicit SimpleController(std::uint32_t id);
    ~SimpleController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SimpleController; }
    std::uint32_t getColorNormal() const override { return 0xFF8C8C8Cu; }
    std::uint32_t getColorHighlight() const override { return 0xFFA8A8A8u; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_None; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t) const override { return m_animationPosition; }

    // "animationTime" (seconds, above 0; default 1) and "sustainedAudio".
    bool loadDefinition(const Json::Value& typeData) override;
    void evaluate() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void update(float dt) override;

    float getAnimationTime() const { return m_animationTime; }
    bool isOn() const { return m_on; }

private:
    std::shared_ptr<AudioEventInterface> m_sustainedSound;
    float m_animationTime = 1.0f;
    float m_animationPosition = 0.0f;
    bool m_on = false;
    bool m_input = false;
};
