-- A world made in the world builder: the creation text names its world file, whose tiles make
-- the ground. Without a readable world file the ground is level.

dofile("$GAME_DATA/Scripts/game/terrain/tile_world.lua")

local world = TileWorld.new()

local function loadFrom(text)
  world = TileWorld.new()
  -- Any other creation text names no world file: the ground stays level.
  if type(text) ~= "string" or not text:find("%.json$") then return end
  local cells = TileWorld.readCells(text)
  if not cells then return end
  TileWorld.placeCells(world, cells, function(cx, cy, size)
    for dx = 0, size - 1 do
      for dy = 0, size - 1 do
        if TileWorld.tileAtCell(world, cx + dx, cy + dy) then return false end
      end
    end
    return true
  end, nil)
end

function init(folder) end
function create(minX, maxX, minY, maxY, seed, text) loadFrom(text) end
function load(text) loadFrom(text) end

TileWorld.serveGround(function() return world end)
