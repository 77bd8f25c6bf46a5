-- Level dirt at height 0: the custom world, until its creation text means something.

function init(folder) end
function create(minX, maxX, minY, maxY, seed, text) end
function load() end

function getHeightAt(x, y, lod) return 0 end
function getColorAt(x, y, lod) return 0.5, 0.5, 0.45 end
function getMaterialAt(x, y, lod) return 0, 1, 0, 0, 0, 0, 0, 0 end
function getClutterIdxAt(x, y) return -1 end
function getEffectMaterialAt(x, y) return "Dirt" end

function getAssetsForCell(cx, cy, lod) return {} end
function getResourcesForCell(cx, cy) return {} end
function getCreationsForCell(cx, cy) return {} end
