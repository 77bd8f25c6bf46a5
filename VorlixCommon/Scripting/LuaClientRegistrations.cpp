// The client list of API tables, in the order a VM registers them.
#include "VorlixCommon/Scripting/LuaClientTables.h"

// The header declares this array without a size, so the closing null row is the only mark of its
// end; a new table must go above it. Each row pairs a table's name with the function that enters
// it into a VM.
const LuaRegistration g_clientLuaRegistrations[] = {{"vd.tool", registerToolTable},
                                                    {"vd.audio", registerAudioTable},
                                                    {"vd.particle", registerParticleTable},
                                                    {"vd.effect", registerEffectTable},
                                                    {"vd.localPlayer", registerLocalPlayerTable},
                                                    {"vd.camera", registerCameraTable},
                                                    {"vd.gui", registerGuiTable},
                                                    {nullptr, nullptr}};
