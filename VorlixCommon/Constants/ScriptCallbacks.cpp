/*
 * Finds a callback's description by its hash and converts callback payloads to and from byte
 * images. The per-class tables are writable copies of the header's constants, and a lookup returns
 * a pointer into them, so invoke functions filled in later are seen through pointers already
 * handed out. Each encode and its decode share one set of byte offsets and must change together. A
 * decoder checks the size before it reads anything and returns nothing on a mismatch.
 */
#include "VorlixCommon/Constants/ScriptCallbacks.h"

#include <cstring>

std::array<ScriptCallback, 7> shapeCallbacks = {
    shapeOnInteract, shapeClientOnProjectile, shapeServerOnProjectile,
    shapeOnSledgehammer, shapeOnExplosion, shapeOnCollision, ScriptCallback{},
};
std::array<ScriptCallback, 7> toolCallbacks = {
    toolOnEquip, toolOnUnequip, toolOnPrimaryUse, toolOnSecondaryUse, toolOnToggle, toolOnReload, ScriptCallback{},
};
std::array<ScriptCallback, 2> clientUnitCallbacks = {clientUnitOnEvent, ScriptCallback{}};

// Tables are searched in a fixed order, system callbacks first, and the first entry with the hash
// wins.
const ScriptCallback* findScriptCallback(std::uint64_t hash)
{
    for (const ScriptCallback& callback : systemCallbacks) {
        if (callback.hash == hash)
            return &callback;
    }
    for (const ScriptCallback* table : {shapeCallbacks.data(), toolCallbacks.data(), clientUnitCallbacks.data()}) {
        // Stops at the entry with the null name without comparing its hash, so a hash of 0 can't
        // match it. A table that lost this entry would be read past its end.
        for (const ScriptCallback* entry = table; entry->name; ++entry) {
            if (entry->hash == hash)
                return entry;
        }
    }
    return nullptr;
}

namespace ScriptPayload {
namespace {

// Copies bytes with memcpy because an offset in the buffer need not be aligned for T. There is no
// bounds check: the caller sizes the buffer first.
template <typename T>
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <typename T>
T get(const std::uint8_t* data, std::size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

void putVec3(std::vector<std::uint8_t>& bytes, std::size_t offset, const Vec3& v)
{
    for (std::size_t i = 0; i < 3; ++i)
        put(bytes, offset + 4 * i, v[i]);
}

Vec3 getVec3(const std::uint8_t* data, std::size_t offset)
{
    return {get<float>(data, offset), get<float>(data, offset + 4), get<float>(data, offset + 8)};
}

}  // namespace

std::vector<std::uint8_t> encode(const Projectile& payload)
{
    std::vector<std::uint8_t> bytes(kProjectileFixedSize + payload.text.size());
    putVec3(bytes, 0, payload.position);
    // The length is stored in 32 bits, and the decoder compares it with the real number of bytes
    // after the header.
    put(bytes, 12, std::uint32_t(payload.text.size()));
    put(bytes, 16, payload.first);
    put(bytes, 20, payload.second);
    std::memcpy(bytes.data() + kProjectileFixedSize, payload.text.data(), payload.text.size());
    return bytes;
}

std::optional<Projectile> decodeProjectile(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < kProjectileFixedSize)
        return std::nullopt;
    const auto length = get<std::uint32_t>(data, 12);
    // The length must match exactly: 29 bytes with a stored length of 5 pass, while 30 bytes with
    // the same length are refused. The subtraction can't wrap, as the size is at least 24 here.
    if (length != size - kProjectileFixedSize)
        return std::nullopt;
    Projectile payload;
    payload.position = getVec3(data, 0);
    payload.first = get<float>(data, 16);
    payload.second = get<float>(data, 20);
    // Assigned with an explicit length, so zero bytes inside the text are kept.
    payload.text.assign(reinterpret_cast<const char*>(data + kProjectileFixedSize), length);
    return payload;
}

std::vector<std::uint8_t> encode(const Sledgehammer& payload)
{
    std::vector<std::uint8_t> bytes(kSledgehammerSize);
    put(bytes, 0, payload.playerId);
    putVec3(bytes, 4, payload.position);
    return bytes;
}

std::optional<Sledgehammer> decodeSledgehammer(const std::uint8_t* data, std::size_t size)
{
    if (!data || size != kSledgehammerSize)
        return std::nullopt;
    return Sledgehammer{get<std::int32_t>(data, 0), getVec3(data, 4)};
}

std::vector<std::uint8_t> encode(const Explosion& payload)
{
    std::vector<std::uint8_t> bytes(kExplosionSize);
    putVec3(bytes, 0, payload.position);
    put(bytes, 12, payload.value);
    return bytes;
}

std::optional<Explosion> decodeExplosion(const std::uint8_t* data, std::size_t size)
{
    if (!data || size != kExplosionSize)
        return std::nullopt;
    return Explosion{getVec3(data, 0), get<std::int32_t>(data, 12)};
}

std::vector<std::uint8_t> encode(const Collision& payload)
{
    std::vector<std::uint8_t> bytes(kCollisionSize);
    put(bytes, 0, payload.kind);
    put(bytes, 4, payload.id);
    // Vector i starts at 8 + 12 * i, so the last one, at 44, ends exactly at byte 56.
    for (std::size_t i = 0; i < 4; ++i)
        putVec3(bytes, 8 + 12 * i, payload.vectors[i]);
    return bytes;
}

std::optional<Collision> decodeCollision(const std::uint8_t* data, std::size_t size)
{
    if (!data || size != kCollisionSize)
        return std::nullopt;
    Collision payload;
    payload.kind = get<std::int32_t>(data, 0);
    payload.id = get<std::int32_t>(data, 4);
    for (std::size_t i = 0; i < 4; ++i)
        payload.vectors[i] = getVec3(data, 8 + 12 * i);
    return payload;
}

}  // namespace ScriptPayload
