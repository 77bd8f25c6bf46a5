-- A world made of terrain tiles on a grid of 64-unit cells: each placed tile covers size x size
-- cells from its origin cell and may be turned by quarter turns. The world builder's script and
-- the custom world's script both draw their ground from it.
--
-- Tiles are read through vd.terrainTile, which names a tile by an id; ids are handed out here,
-- one per tile file, and getTilePath turns them back into the file.

TileWorld = {}

local CELL = 64

local function cellOf(v) return math.floor(v / CELL) end
TileWorld.cellOf = cellOf
TileWorld.CELL = CELL

function TileWorld.new()
  return { cells = {}, ids = {}, paths = {}, sizes = {} }
end

local function key(cx, cy) return cx .. "," .. cy end
TileWorld.key = key

function TileWorld.tileAtCell(world, cx, cy) return world.cells[key(cx, cy)] end

-- The tile's side in cells, 0 when its file cannot be read.
function TileWorld.sizeOf(world, path)
  local size = world.sizes[path]
  if size == nil then
    local ok, value = pcall(vd.terrainTile.getSize, path)
    size = (ok and type(value) == "number" and value >= 1 and value <= 16) and value or 0
    world.sizes[path] = size
  end
  return size
end

function TileWorld.idOf(world, path)
  local id = world.ids[path]
  if not id then
    id = #world.paths + 1
    world.paths[id] = path
    world.ids[path] = id
  end
  return id
end

function TileWorld.pathOf(world, id) return world.paths[id] or "" end

-- Puts the tile's record on each of its cells; the caller has checked that they are free.
function TileWorld.place(world, cx, cy, rotation, path, size, dirty)
  local tile = { path = path, rotation = rotation % 4, x = cx, y = cy, size = size, id = TileWorld.idOf(world, path) }
  for dx = 0, size - 1 do
    for dy = 0, size - 1 do
      world.cells[key(cx + dx, cy + dy)] = tile
      if dirty then dirty(cx + dx, cy + dy) end
    end
  end
  return tile
end

function TileWorld.erase(world, tile, dirty)
  for dx = 0, tile.size - 1 do
    for dy = 0, tile.size - 1 do
      world.cells[key(tile.x + dx, tile.y + dy)] = nil
      if dirty then dirty(tile.x + dx, tile.y + dy) end
    end
  end
end

-- Each placed tile once, ordered by origin, as the world file lists them.
function TileWorld.tiles(world)
  local seen, list = {}, {}
  for _, tile in pairs(world.cells) do
    if not seen[tile] then
      seen[tile] = true
      list[#list + 1] = tile
    end
  end
  table.sort(list, function(a, b) if a.y ~= b.y then return a.y < b.y end return a.x < b.x end)
  return list
end

-- The tile cell and the position in it that a world position reads, turned with the tile.
local function source(world, x, y)
  local cx, cy = cellOf(x), cellOf(y)
  local tile = world.cells[key(cx, cy)]
  if not tile then return nil end
  local side = tile.size * CELL
  local lx, ly = x - tile.x * CELL, y - tile.y * CELL
  local sx, sy = lx, ly
  if tile.rotation == 1 then sx, sy = ly, side - lx
  elseif tile.rotation == 2 then sx, sy = side - lx, side - ly
  elseif tile.rotation == 3 then sx, sy = side - ly, lx end
  local ox = math.min(math.floor(sx / CELL), tile.size - 1)
  local oy = math.min(math.floor(sy / CELL), tile.size - 1)
  return tile, ox, oy, sx - ox * CELL, sy - oy * CELL
end

function TileWorld.heightAt(world, x, y, lod)
  local tile, ox, oy, px, py = source(world, x, y)
  if not tile then return 0 end
  return vd.terrainTile.getHeightAt(tile.id, ox, oy, lod, px, py)
end

function TileWorld.colorAt(world, x, y, lod)
  local tile, ox, oy, px, py = source(world, x, y)
  if not tile then return 0.45, 0.55, 0.35 end
  return vd.terrainTile.getColorAt(tile.id, ox, oy, lod, px, py)
end

function TileWorld.materialAt(world, x, y, lod)
  local tile, ox, oy, px, py = source(world, x, y)
  if not tile then return 1, 0, 0, 0, 0, 0, 0, 0 end
  return vd.terrainTile.getMaterialAt(tile.id, ox, oy, lod, px, py)
end

-- Clutter positions are in half units, 128 to a cell.
function TileWorld.clutterAt(world, x, y)
  local tile, ox, oy, px, py = source(world, x / 2, y / 2)
  if not tile then return -1 end
  return vd.terrainTile.getClutterIdxAt(tile.id, ox, oy, math.min(127, math.floor(px * 2)), math.min(127, math.floor(py * 2)))
end

-- The tile cell shown on a world cell, and the quarter turns from it.
local function sourceCell(world, cx, cy)
  local tile = world.cells[key(cx, cy)]
  if not tile then return nil end
  local dx, dy = cx - tile.x, cy - tile.y
  local last = tile.size - 1
  local ox, oy = dx, dy
  if tile.rotation == 1 then ox, oy = dy, last - dx
  elseif tile.rotation == 2 then ox, oy = last - dx, last - dy
  elseif tile.rotation == 3 then ox, oy = last - dy, dx end
  return tile, ox, oy
end

-- A position in the source cell, turned back onto the world cell.
local function turned(rotation, x, y)
  if rotation == 1 then return CELL - y, x
  elseif rotation == 2 then return CELL - x, CELL - y
  elseif rotation == 3 then return y, CELL - x end
  return x, y
end

local function turnEntries(entries, rotation)
  if rotation == 0 then return entries end
  local half = rotation * math.pi / 4
  local turn = vd.quat.new(0, 0, math.sin(half), math.cos(half))
  for _, entry in ipairs(entries) do
    local x, y = turned(rotation, entry.pos.x, entry.pos.y)
    entry.pos = vd.vec3.new(x, y, entry.pos.z)
    entry.rot = turn * entry.rot
  end
  return entries
end

function TileWorld.assetsForCell(world, cx, cy, lod)
  local tile, ox, oy = sourceCell(world, cx, cy)
  if not tile then return {} end
  return turnEntries(vd.terrainTile.getAssetsForCell(tile.id, ox, oy, lod), tile.rotation)
end

function TileWorld.creationsForCell(world, cx, cy)
  local tile, ox, oy = sourceCell(world, cx, cy)
  if not tile then return {} end
  return turnEntries(vd.terrainTile.getCreationsForCell(tile.id, ox, oy), tile.rotation)
end

-- The world file's cell entries, or nil (with a line) when it cannot be read.
function TileWorld.readCells(path)
  local ok, cells = pcall(vd.terrainWorld.open, path)
  if ok then return cells end
  print("World file not loaded: " .. tostring(cells))
  return nil
end

-- Places the entries whose tile can be read and that fit; the rest are left out.
function TileWorld.placeCells(world, cells, fits, dirty)
  for _, cell in ipairs(cells) do
    local size = TileWorld.sizeOf(world, cell.path)
    if size > 0 and fits(cell.x, cell.y, size) then
      TileWorld.place(world, cell.x, cell.y, cell.rotation, cell.path, size, dirty)
    end
  end
end

-- Defines the terrain script's ground queries over the world that current() returns.
function TileWorld.serveGround(current)
  function getTilePath(id) return TileWorld.pathOf(current(), id) end
  function getHeightAt(x, y, lod) return TileWorld.heightAt(current(), x, y, lod) end
  function getColorAt(x, y, lod) return TileWorld.colorAt(current(), x, y, lod) end
  function getMaterialAt(x, y, lod) return TileWorld.materialAt(current(), x, y, lod) end
  function getClutterIdxAt(x, y) return TileWorld.clutterAt(current(), x, y) end
  function getEffectMaterialAt(x, y) return "Grass" end
  function getAssetsForCell(cx, cy, lod) return TileWorld.assetsForCell(current(), cx, cy, lod) end
  function getResourcesForCell(cx, cy) return {} end
  function getCreationsForCell(cx, cy) return TileWorld.creationsForCell(current(), cx, cy) end
end
