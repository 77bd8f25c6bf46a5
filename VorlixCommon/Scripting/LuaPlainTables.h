#pragma once
// Register functions of the plain-function API tables every VM gets.
class LuaVM;

bool registerJsonTable(LuaVM& vm);
bool registerNoiseTable(LuaVM& vm);
bool registerUtilTable(LuaVM& vm);
