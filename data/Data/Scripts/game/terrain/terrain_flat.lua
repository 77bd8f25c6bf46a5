-- Level grass at height 0 everywhere: the flat world.

function init(folder) end
function create(minX, maxX, minY, maxY, seed, text) end
function load() end

function getHeightAt(x, y, lod) return 0 end
function getColorAt(x, y, lod) return 0.42, 0.58, 0.28 end
function getMaterialAt(x, y, lod) return 1, 0, 0, 0, 0, 0, 0, 0 end
function getClutterIdxAt(x, y) return -1 end
function getEffectMaterialAt(x, y) return "Grass" end

function getAssetsForCell(cx, cy, lod) return {} end
function getResourcesForCell(cx, cy) return {} end
function getCreationsForCell(cx, cy) return {} end
