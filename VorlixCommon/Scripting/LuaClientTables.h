#pragma once
// The API tables only client-side code uses (both script managers get them; their functions
// refuse server callbacks).
#include "VorlixCommon/Scripting/LuaVM.h"

extern const LuaRegistration g_clientLuaRegistrations[];

bool registerEffectTable(LuaVM& vm);
// vd.gui and the Widget value (LuaWidgetTable.cpp).
bool registerGuiTable(LuaVM& vm);
