-- The world builder's tile layout: which tile lies on which cell of the layout grid, turned how,
-- and which cells changed since the world builder last asked. The ground itself is level until
-- this script reads the tiles it places.
--
-- The layout grid is the world builder's: a tile covers size x size cells from its origin.

local tiles = {}   -- "x,y" -> { path, rotation, originX, originY, size }
local dirty = {}   -- list of { x = .., y = .. }
local saved = {}   -- world name -> copy of the layout

local function key(x, y) return x .. "," .. y end

local function markDirty(x, y) dirty[#dirty + 1] = { x = x, y = y } end

local function place(x, y, rotation, path, size)
  for dx = 0, size - 1 do
    for dy = 0, size - 1 do
      tiles[key(x + dx, y + dy)] = { path = path, rotation = rotation, originX = x, originY = y, size = size }
      markDirty(x + dx, y + dy)
    end
  end
end

local function erase(x, y)
  local tile = tiles[key(x, y)]
  if not tile then return end
  for dx = 0, tile.size - 1 do
    for dy = 0, tile.size - 1 do
      tiles[key(tile.originX + dx, tile.originY + dy)] = nil
      markDirty(tile.originX + dx, tile.originY + dy)
    end
  end
end

local function copyLayout(from)
  local to = {}
  for k, v in pairs(from) do
    to[k] = { path = v.path, rotation = v.rotation, originX = v.originX, originY = v.originY, size = v.size }
  end
  return to
end

-- Generator queries.
function init(folder) end
function create(minX, maxX, minY, maxY, seed, text) end
function load() end
function getHeightAt(x, y, lod) return 0 end
function getColorAt(x, y, lod) return 0.45, 0.55, 0.35 end
function getMaterialAt(x, y, lod) return 1, 0, 0, 0, 0, 0, 0, 0 end
function getClutterIdxAt(x, y) return -1 end
function getEffectMaterialAt(x, y) return "Grass" end
function getAssetsForCell(cx, cy, lod) return {} end
function getResourcesForCell(cx, cy) return {} end
function getCreationsForCell(cx, cy) return {} end

-- World builder calls.
function isAreaFree(x, y, size)
  for dx = 0, size - 1 do
    for dy = 0, size - 1 do
      if tiles[key(x + dx, y + dy)] then return false end
    end
  end
  return true
end

function setTileAt(x, y, rotation, path, flag)
  if not isAreaFree(x, y, 1) then erase(x, y) end
  place(x, y, rotation, path, 1)
end

function removeTiles(x, y, size, flag)
  for dx = 0, size - 1 do
    for dy = 0, size - 1 do erase(x + dx, y + dy) end
  end
end

function clearWorld()
  for k, tile in pairs(tiles) do markDirty(tile.originX, tile.originY) end
  tiles = {}
end

function loadState() end

function saveWorld(name) saved[name] = copyLayout(tiles) end

function loadWorld(name)
  clearWorld()
  tiles = copyLayout(saved[name] or {})
  for k, tile in pairs(tiles) do markDirty(tile.originX, tile.originY) end
end

function getTileAt(x, y)
  local tile = tiles[key(x, y)]
  return tile and tile.path or ""
end

function getTileOrigin(x, y)
  local tile = tiles[key(x, y)]
  if not tile then return x, y end
  return tile.originX, tile.originY
end

function canGrabTile(x, y) return tiles[key(x, y)] ~= nil end

function rotateTile(x, y, rotation)
  local tile = tiles[key(x, y)]
  if tile then
    tile.rotation = rotation % 4
    markDirty(tile.originX, tile.originY)
  end
end

function removeTile(x, y) erase(x, y) end

function canMove(fromX, fromY, toX, toY, flag)
  local tile = tiles[key(fromX, fromY)]
  if not tile then return false end
  for dx = 0, tile.size - 1 do
    for dy = 0, tile.size - 1 do
      local other = tiles[key(toX + dx, toY + dy)]
      if other and (other.originX ~= tile.originX or other.originY ~= tile.originY) then return false end
    end
  end
  return true
end

function moveTile(fromX, fromY, toX, toY, flag)
  if not canMove(fromX, fromY, toX, toY, flag) then return false end
  local tile = tiles[key(fromX, fromY)]
  erase(fromX, fromY)
  place(toX, toY, tile.rotation, tile.path, tile.size)
  return true
end

function popDirtyCells()
  local cells = dirty
  dirty = {}
  return cells
end
