#pragma once
// A seat a character can sit in. While somebody sits, the seat is active and forwards the seated
// player's hotbar keys to up to ten controllers wired to it by seated connections (hotbar order
// = connection order). Sitting down and standing up are requests from a client, honoured on the
// server only for the requesting user's own character.
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"

class Character;

struct SeatBone {
    Vec3f offset;  // metres, relative to the seat
    bool freeRotation = false;
    bool steers = false;
};

// Seated key actions.
enum SeatAction : std::int32_t {
    SeatAction_Left = 1,
    SeatAction_Right = 2,
    SeatAction_Forward = 3,
    SeatAction_Backward = 4,
    SeatAction_Item0 = 5,
    SeatAction_Item9 = 14,
    SeatAction_Use = 15,
    SeatAction_Jump = 16,
    SeatAction_Exit = 17,
    SeatAction_Attack = 18,
    SeatAction_Create = 19,
};

class SeatController : public ControllerBase {
public:
    static constexpr std::int32_t kMaxSeatedConnections = 10;

    explicit SeatController(std::uint32_t id);
    ~SeatController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SeatController; }
    bool loadDefinition(const Json::Value& typeData) override;
    bool isActive() const override { return m_seatedCharacter != nullptr; }
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    bool onAction(std::int32_t action) override;
    bool onActionRelease(std::int32_t action) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;
    bool connectController(ControllerPtr child) override;
    bool disconnectController(ControllerPtr child) override;
    void disconnectAllControllers() override;
    void removeIllegalConnections() override;
    void onCharacterRemoved(const std::shared_ptr<NetObj>& character) override;

    std::uint32_t getConnectionOutput() const override { return ConnectionType_Seated; }
    std::uint32_t getColorNormal() const override { return 0xFF80FF00u; }
    std::uint32_t getColorHighlight() const override { return 0xFFB6FF6Au; }

    // The seated character's id (int32, -1 when free); always -1 into the save database.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_requestCharacterId > 0; }
    void clearClientStateDirty() override { m_requestCharacterId = -1; }
    void writeClientState(BitStream& stream) const override;
    // A request read without a known sender counts as the local user's.
    void readClientState(BitStream& stream) override;
    // Server: a sit/stand-up request from the user senderUserId. Only that user's own character
    // may take, leave or drive the seat; a request naming anyone else's character is dropped.
    void readClientStateFrom(std::uint64_t senderUserId, BitStream& stream) override;

    virtual bool getBoneOffset(const std::string& boneName, Vec3f& offset, bool& freeRotation) const;
    std::int32_t getSeatedIndex(const ControllerPtr& controller) const;
    const ControllerList& getSeatedConnections() const { return m_seatedConnections; }
    std::shared_ptr<Character> getSeatedCharacter() const { return m_seatedCharacter; }
    const std::string& getRagdollFile() const { return m_ragdollFile; }
    std::int32_t getRequestCharacterId() const { return m_requestCharacterId; }

protected:
    // The request part of the client state, after any fields a kind puts in front of it.
    void applyRequest(std::uint64_t senderUserId, std::int32_t characterId);
    void sit(const std::shared_ptr<Character>& character);
    void unsit(const std::shared_ptr<Character>& character);
    void playSeatSound(std::int32_t slot, const Character& character) const;

    std::map<std::string, SeatBone> m_bones;
    std::string m_ragdollFile;
    std::shared_ptr<Character> m_seatedCharacter;
    ControllerList m_seatedConnections;
    std::int32_t m_requestCharacterId = -1;
};
