-- Low rolling grassland with a few rocks and trees in every cell and a berry bush now and then.
-- Everything follows from the cell alone: only the first generator of a new world sees the seed
-- (the others load), and every generator and every machine must answer alike.

local ROCK = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"
local TREE = "b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93"
local BERRY_BUSH = "2c7a9e14-58b3-4d6f-a1e2-9b4c3d7f0a68"
local CELL = 64

local SALT = 0x2545F491

-- A repeatable value in [0, 1) from a cell and a slot.
local function hash(cx, cy, slot)
  local h = bit.bxor(cx * 73856093, cy * 19349663, slot * 83492791, SALT)
  h = bit.bxor(h, bit.rshift(h, 13))
  h = bit.tobit(h * 1274126177)
  h = bit.bxor(h, bit.rshift(h, 16))
  return (h % 65536) / 65536
end

local function height(x, y)
  return 2.5 * math.sin(x / 47) * math.cos(y / 61) + 1.2 * math.sin((x + y) / 23)
end

function init(folder) end
function create(minX, maxX, minY, maxY, seed, text) end
function load() end

function getHeightAt(x, y, lod) return height(x, y) end

function getColorAt(x, y, lod)
  local h = height(x, y)
  return 0.38 + 0.02 * h, 0.56 + 0.03 * h, 0.26
end

function getMaterialAt(x, y, lod)
  local grass = math.max(0, math.min(1, 0.6 + 0.15 * height(x, y)))
  return grass, 1 - grass, 0, 0, 0, 0, 0, 0
end

-- Clutter kinds by their index in the clutter file: 0 grass, 1 pebble. x and y are in half units.
-- Grass covers the grassy ground, thinning where the dirt shows; a pebble now and then.
function getClutterIdxAt(x, y)
  local wx, wy = x * 0.5, y * 0.5
  local grass = math.max(0, math.min(1, 0.6 + 0.15 * height(wx, wy)))
  local roll = hash(x, y, 70)
  if roll < 0.02 then return 1 end
  if roll < 0.2 + 0.8 * grass then return 0 end
  return -1
end
function getEffectMaterialAt(x, y) return "Grass" end

local function placement(cx, cy, slot)
  local lx = 4 + 56 * hash(cx, cy, slot)
  local ly = 4 + 56 * hash(cx, cy, slot + 1)
  return lx, ly, height(cx * CELL + lx, cy * CELL + ly)
end

function getAssetsForCell(cx, cy, lod)
  local assets = {}
  for i = 0, 2 do
    local lx, ly, h = placement(cx, cy, 10 + 2 * i)
    local kind = (i == 0) and ROCK or TREE
    local turn = hash(cx, cy, 40 + i) * math.pi
    assets[#assets + 1] = {
      uuid = vd.uuid.new(kind),
      pos = vd.vec3.new(lx, ly, h - 0.2),
      rot = vd.quat.new(0, 0, math.sin(turn), math.cos(turn)),
      -- Asset models are four model units to a unit: 0.25 is an asset's own size.
      scale = 0.25 * (0.8 + 0.4 * hash(cx, cy, 50 + i)),
    }
  end
  return assets
end

function getResourcesForCell(cx, cy)
  if hash(cx, cy, 60) < 0.5 then return {} end
  local lx, ly, h = placement(cx, cy, 61)
  return { { uuid = vd.uuid.new(BERRY_BUSH), pos = vd.vec3.new(lx, ly, h), rot = vd.quat.new(0, 0, 0, 1) } }
end

function getCreationsForCell(cx, cy) return {} end
