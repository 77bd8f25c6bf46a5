-- The world builder's world: which tile lies on which cell, turned how, the undo history, and the
-- cells that changed since the world builder last asked. Positions come in whole world units and
-- are turned into cells here; origins go back out in world units.

dofile("$GAME_DATA/Scripts/game/terrain/tile_world.lua")

local world = TileWorld.new()
local bounds = { minX = -11, maxX = 10, minY = -11, maxY = 10 }
local dirty = {}
local dirtySeen = {}
local history = {}
local HISTORY_LIMIT = 64

local cellOf, CELL = TileWorld.cellOf, TileWorld.CELL

local function markDirty(cx, cy)
  local k = TileWorld.key(cx, cy)
  if dirtySeen[k] then return end
  dirtySeen[k] = true
  dirty[#dirty + 1] = { x = cx, y = cy }
end

local function inside(cx, cy, size)
  return cx >= bounds.minX and cy >= bounds.minY and cx + size - 1 <= bounds.maxX and cy + size - 1 <= bounds.maxY
end

-- The distinct tiles on the size x size cells from (cx, cy).
local function tilesIn(cx, cy, size)
  local found, list = {}, {}
  for dx = 0, size - 1 do
    for dy = 0, size - 1 do
      local tile = TileWorld.tileAtCell(world, cx + dx, cy + dy)
      if tile and not found[tile] then
        found[tile] = true
        list[#list + 1] = tile
      end
    end
  end
  return list
end

local function areaFree(cx, cy, size, except)
  if not inside(cx, cy, size) then return false end
  for _, tile in ipairs(tilesIn(cx, cy, size)) do
    if tile ~= except then return false end
  end
  return true
end

-- Each change keeps the layout as it was before, for loadState.
local function remember()
  local snapshot = {}
  for _, tile in ipairs(TileWorld.tiles(world)) do
    snapshot[#snapshot + 1] = { x = tile.x, y = tile.y, rotation = tile.rotation, path = tile.path, size = tile.size }
  end
  history[#history + 1] = snapshot
  if #history > HISTORY_LIMIT then table.remove(history, 1) end
end

local function clearCells()
  for _, tile in ipairs(TileWorld.tiles(world)) do TileWorld.erase(world, tile, markDirty) end
end

-- Generator queries: the ground is the tiles', level where there is none.
function init(folder) end

function create(minX, maxX, minY, maxY, seed, text)
  bounds = { minX = minX, maxX = maxX, minY = minY, maxY = maxY }
end

function load() end
TileWorld.serveGround(function() return world end)

-- World builder calls.
function isAreaFree(x, y, size)
  return areaFree(cellOf(x), cellOf(y), size)
end

-- Free placement replaces the tiles in the way; otherwise a tile goes only where it fits.
function setTileAt(x, y, rotation, path, free)
  local cx, cy = cellOf(x), cellOf(y)
  local size = TileWorld.sizeOf(world, path)
  if size == 0 or not inside(cx, cy, size) then return end
  local inWay = tilesIn(cx, cy, size)
  if #inWay > 0 and not free then return end
  remember()
  for _, tile in ipairs(inWay) do TileWorld.erase(world, tile, markDirty) end
  TileWorld.place(world, cx, cy, rotation, path, size, markDirty)
end

function removeTiles(x, y, size, free)
  local inWay = tilesIn(cellOf(x), cellOf(y), size)
  if #inWay == 0 then return end
  remember()
  for _, tile in ipairs(inWay) do TileWorld.erase(world, tile, markDirty) end
end

function clearWorld()
  if #TileWorld.tiles(world) == 0 then return end
  remember()
  clearCells()
end

function loadState()
  local snapshot = table.remove(history)
  if not snapshot then return end
  clearCells()
  for _, tile in ipairs(snapshot) do
    TileWorld.place(world, tile.x, tile.y, tile.rotation, tile.path, tile.size, markDirty)
  end
end

function saveWorld(path)
  local cells = {}
  for _, tile in ipairs(TileWorld.tiles(world)) do
    cells[#cells + 1] = { path = tile.path, x = tile.x, y = tile.y, rotation = tile.rotation }
  end
  -- Why the file was not written goes back to the world builder, which tells the user.
  local saved, failure = pcall(vd.terrainWorld.save, path, cells)
  if not saved then return tostring(failure) end
end

-- A file that cannot be read leaves the world as it is.
function loadWorld(path)
  local cells = TileWorld.readCells(path)
  if not cells then return end
  remember()
  clearCells()
  TileWorld.placeCells(world, cells, function(cx, cy, size) return areaFree(cx, cy, size) end, markDirty)
end

function getTileAt(x, y)
  local tile = TileWorld.tileAtCell(world, cellOf(x), cellOf(y))
  return tile and tile.path or ""
end

function getTileOrigin(x, y)
  local tile = TileWorld.tileAtCell(world, cellOf(x), cellOf(y))
  if not tile then return x, y end
  return tile.x * CELL, tile.y * CELL
end

function canGrabTile(x, y) return TileWorld.tileAtCell(world, cellOf(x), cellOf(y)) ~= nil end

function rotateTile(x, y, direction)
  local tile = TileWorld.tileAtCell(world, cellOf(x), cellOf(y))
  if not tile then return end
  remember()
  tile.rotation = (tile.rotation + direction) % 4
  for dx = 0, tile.size - 1 do
    for dy = 0, tile.size - 1 do markDirty(tile.x + dx, tile.y + dy) end
  end
end

function removeTile(x, y)
  local tile = TileWorld.tileAtCell(world, cellOf(x), cellOf(y))
  if not tile then return end
  remember()
  TileWorld.erase(world, tile, markDirty)
end

-- The target position names where the moved tile's origin cell goes.
function canMove(fromX, fromY, toX, toY, free)
  local tile = TileWorld.tileAtCell(world, cellOf(fromX), cellOf(fromY))
  if not tile then return false end
  local cx, cy = cellOf(toX), cellOf(toY)
  if not inside(cx, cy, tile.size) then return false end
  return free or areaFree(cx, cy, tile.size, tile)
end

function moveTile(fromX, fromY, toX, toY, free)
  if not canMove(fromX, fromY, toX, toY, free) then return false end
  local tile = TileWorld.tileAtCell(world, cellOf(fromX), cellOf(fromY))
  local cx, cy = cellOf(toX), cellOf(toY)
  if cx == tile.x and cy == tile.y then return true end
  remember()
  TileWorld.erase(world, tile, markDirty)
  for _, other in ipairs(tilesIn(cx, cy, tile.size)) do TileWorld.erase(world, other, markDirty) end
  TileWorld.place(world, cx, cy, tile.rotation, tile.path, tile.size, markDirty)
  return true
end

function popDirtyCells()
  local cells = dirty
  dirty = {}
  dirtySeen = {}
  return cells
end
