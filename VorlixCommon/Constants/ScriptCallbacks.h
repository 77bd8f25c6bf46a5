#pragma once
// Script callbacks are identified by a 64-bit hash of their method name, never looked up by text
// at run time. Each callback is described once by a ScriptCallback: its script class, name, hash,
// the function that pushes its arguments to the script, and whether it runs on the server side.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LuaManager;
struct LuaCallRecord;

// h = 0; for each byte taken as a signed 8-bit value and sign-extended: h = h * 101 + byte,
// modulo 2^64. The same hash names effect sets, audio banks, shaders and other resources.
constexpr std::uint64_t hashName64(std::string_view name)
{
    std::uint64_t h = 0;
    for (char c : name)
        h = h * 101u + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(c)));
    return h;
}
constexpr std::uint64_t hashName64(const char* name)
{
    return name ? hashName64(std::string_view(name)) : 0;
}

struct ScriptCallback;
// Pushes the named method of the record's target instance and its arguments and runs it.
using ScriptCallbackInvoke = bool (*)(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback);

// A callback table ends with an entry whose every field is zero (name null).
struct ScriptCallback {
    std::uint32_t scriptTypeID = 0;  // below 256; call records carry the low 8 bits
    const char* name = nullptr;
    std::uint64_t hash = 0;
    ScriptCallbackInvoke invoke = nullptr;  // empty for the system callbacks
    bool server = false;
};

constexpr ScriptCallback makeScriptCallback(std::uint32_t scriptTypeID, const char* name, bool server)
{
    return ScriptCallback{scriptTypeID, name, hashName64(name), nullptr, server};
}

namespace ScriptTypeId {
inline constexpr std::uint32_t System = 0;
inline constexpr std::uint32_t Shape = 1;
inline constexpr std::uint32_t Tool = 2;
inline constexpr std::uint32_t Unit = 8;
inline constexpr std::uint32_t ClientUnit = 9;
}  // namespace ScriptTypeId

// Called by the script manager itself, in this order.
inline constexpr std::array<ScriptCallback, 9> systemCallbacks = {
    makeScriptCallback(0, "server_onCreate", true),
    makeScriptCallback(0, "client_onCreate", false),
    makeScriptCallback(0, "server_onDestroy", true),
    makeScriptCallback(0, "client_onDestroy", false),
    makeScriptCallback(0, "server_onRefresh", true),
    makeScriptCallback(0, "client_onRefresh", false),
    makeScriptCallback(0, "server_onFixedUpdate", true),
    makeScriptCallback(0, "client_onFixedUpdate", false),
    makeScriptCallback(0, "client_onUpdate", false),
};

// The destruction of an instance: server_onDestroy (on a server), client_onDestroy, then the end.
inline constexpr const ScriptCallback& scriptDestroyCallback = systemCallbacks[3];
static_assert(systemCallbacks[3].hash == hashName64("client_onDestroy"));

// "Shape" (scripted parts).
inline constexpr ScriptCallback shapeOnInteract = makeScriptCallback(1, "client_onInteract", false);
inline constexpr ScriptCallback shapeClientOnProjectile = makeScriptCallback(1, "client_onProjectile", false);
inline constexpr ScriptCallback shapeServerOnProjectile = makeScriptCallback(1, "server_onProjectile", true);
inline constexpr ScriptCallback shapeOnSledgehammer = makeScriptCallback(1, "server_onSledgehammer", true);
inline constexpr ScriptCallback shapeOnExplosion = makeScriptCallback(1, "server_onExplosion", true);
inline constexpr ScriptCallback shapeOnCollision = makeScriptCallback(1, "server_onCollision", true);
// "Tool" (scripted tools).
inline constexpr ScriptCallback toolOnEquip = makeScriptCallback(2, "client_onEquip", false);
inline constexpr ScriptCallback toolOnUnequip = makeScriptCallback(2, "client_onUnequip", false);
inline constexpr ScriptCallback toolOnPrimaryUse = makeScriptCallback(2, "client_onPrimaryUse", false);
inline constexpr ScriptCallback toolOnSecondaryUse = makeScriptCallback(2, "client_onSecondaryUse", false);
inline constexpr ScriptCallback toolOnToggle = makeScriptCallback(2, "client_onToggle", false);
inline constexpr ScriptCallback toolOnReload = makeScriptCallback(2, "client_onReload", false);
// "ClientUnit" (client-side scripted units).
inline constexpr ScriptCallback clientUnitOnEvent = makeScriptCallback(9, "client_onEvent", false);

// Per-class tables, each closed by the all-zero entry. The scripting side fills in the invoke
// functions when it registers the classes (they push Lua values, which this layer cannot).
extern std::array<ScriptCallback, 7> shapeCallbacks;
extern std::array<ScriptCallback, 7> toolCallbacks;
extern std::array<ScriptCallback, 2> clientUnitCallbacks;

// The callback among all of the above with this hash, or null.
const ScriptCallback* findScriptCallback(std::uint64_t hash);

// Payloads of the class callbacks as the raiser builds them and invoke reads them. They are
// in-process byte images in host order; the sizes are fixed except for the projectile payload.
namespace ScriptPayload {

using Vec3 = std::array<float, 3>;

// client_onProjectile / server_onProjectile: position (bytes 0-11), the text's length (12-15),
// two numbers (16, 20), then the text itself from byte 24. The text is copied in rather than
// pointed at, so it outlives the raiser's buffer until the next script step delivers the call.
struct Projectile {
    Vec3 position{};
    float first = 0.0f;
    float second = 0.0f;
    std::string text;
};
std::vector<std::uint8_t> encode(const Projectile& payload);
std::optional<Projectile> decodeProjectile(const std::uint8_t* data, std::size_t size);

// server_onSledgehammer: player id (0), position (4-15); 16 bytes.
struct Sledgehammer {
    std::int32_t playerId = 0;
    Vec3 position{};
};
std::vector<std::uint8_t> encode(const Sledgehammer& payload);
std::optional<Sledgehammer> decodeSledgehammer(const std::uint8_t* data, std::size_t size);

// server_onExplosion: position (0-11), a signed integer (12); 16 bytes.
struct Explosion {
    Vec3 position{};
    std::int32_t value = 0;
};
std::vector<std::uint8_t> encode(const Explosion& payload);
std::optional<Explosion> decodeExplosion(const std::uint8_t* data, std::size_t size);

// server_onCollision: kind (0: 1 shape, 2 harvestable, else nothing), id (4), four vectors
// (8, 20, 32, 44); 56 bytes.
struct Collision {
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::array<Vec3, 4> vectors{};
};
std::vector<std::uint8_t> encode(const Collision& payload);
std::optional<Collision> decodeCollision(const std::uint8_t* data, std::size_t size);

inline constexpr std::size_t kProjectileFixedSize = 24;
inline constexpr std::size_t kSledgehammerSize = 16;
inline constexpr std::size_t kExplosionSize = 16;
inline constexpr std::size_t kCollisionSize = 56;
// client_onPrimaryUse, client_onSecondaryUse, client_onEvent: one signed 32-bit integer.
inline constexpr std::size_t kIntegerSize = 4;
// client_onToggle: one byte, the boolean.
inline constexpr std::size_t kToggleSize = 1;

}  // namespace ScriptPayload
