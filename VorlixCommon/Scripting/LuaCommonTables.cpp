// The API tables every VM gets, in registration order. The physics and legacy data tables join
// this list where the physics world and the blob stores are wired to scripts.
#include "VorlixCommon/Scripting/LuaPlainTables.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

const LuaRegistration g_commonLuaRegistrations[] = {
    {"vd.json", registerJsonTable},   {"vd.noise", registerNoiseTable}, {"vd.util", registerUtilTable},
    {"vd.vec3", registerVec3Table},   {"vd.quat", registerQuatTable},   {"vd.uuid", registerUuidTable},
    {"vd.color", registerColorTable}, {nullptr, nullptr}};
