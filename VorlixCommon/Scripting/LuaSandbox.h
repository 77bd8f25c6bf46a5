#pragma once
// The chunk that builds unsafe_env, the table every content environment reads its globals from.
//
// Each library table and each vd table reaches content code only as an empty proxy whose
// __index reads the whitelisted entries and whose __newindex raises, so no content can replace a
// function that another content or the game's own code calls. Strings index the same read-only
// string view, so ("").dump and friends are out of reach through method syntax as well.
inline constexpr const char* kLuaSandboxChunk = R"lua(
local G = _G
local setmetatable, error, tostring = setmetatable, error, tostring

local function readOnly(source, name)
  local proxy = {}
  setmetatable(proxy, {
    __index = source,
    __newindex = function(_, key)
      error("attempt to modify read-only table '" .. name .. "' (field '" .. tostring(key) .. "')", 2)
    end,
    __metatable = false,
  })
  return proxy
end

local function pick(source, names, name)
  local picked = {}
  for i = 1, #names do
    local value = source[names[i]]
    if value ~= nil then picked[names[i]] = value end
  end
  return readOnly(picked, name)
end

local env = {}
local base = { "print", "dofile", "assert", "error", "ipairs", "next", "pairs", "pcall", "select",
  "tonumber", "tostring", "type", "unpack", "_VERSION", "xpcall", "gcinfo", "class" }
for i = 1, #base do env[base[i]] = G[base[i]] end

local vdNames = { "version", "isHost", "isServerMode", "color", "uuid", "projectile", "interactable",
  "audio", "body", "effect", "particle", "noise", "quat", "physics", "vec3", "camera", "localPlayer",
  "tool", "shape", "util", "storage", "network", "raycastResult", "player", "character", "joint",
  "areaTrigger", "triggerResult", "terrainTile", "terrainWorld", "gui" }
local vd = {}
for i = 1, #vdNames do
  local name = vdNames[i]
  local value = G.vd[name]
  if type(value) == "table" then
    vd[name] = readOnly(value, "vd." .. name)
  elseif value ~= nil then
    vd[name] = value
  end
end
env.vd = readOnly(vd, "vd")

env.string = pick(G.string, { "byte", "char", "find", "format", "gmatch", "gsub", "len", "lower",
  "match", "rep", "reverse", "sub", "upper" }, "string")
env.table = pick(G.table, { "insert", "maxn", "remove", "sort" }, "table")
env.math = pick(G.math, { "abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "cosh", "deg", "exp",
  "floor", "fmod", "frexp", "huge", "ldexp", "log", "log10", "max", "min", "modf", "pi", "pow", "rad",
  "random", "sin", "sinh", "sqrt", "tan", "tanh" }, "math")
env.bit = pick(G.bit, { "tobit", "tohex", "bnot", "band", "bor", "bxor", "lshift", "rshift", "arshift",
  "rol", "ror", "bswap" }, "bit")
env.os = pick(G.os, { "clock", "difftime", "time" }, "os")

local stringMeta = getmetatable("")
stringMeta.__index = env.string
stringMeta.__metatable = false

unsafe_env = readOnly(env, "_G")
)lua";
