#pragma once
// Mesh files -> MCO: every mesh of the file flattened into a non-indexed triangle list whose
// vertices are interleaved in the layout of the vertex flags.
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/Resources/MCO.h"

namespace MeshImporter {

// Imports the file and writes its cache. A cache that cannot be written is logged as a warning and
// the imported data is still returned; null only when the file cannot be imported.
std::unique_ptr<MCO> import(std::uint32_t vertexFlags, const std::string& path, const std::string& cacheFolder);
// The cache when it is valid for the path and flags, else a fresh import.
std::unique_ptr<MCO> load(std::uint32_t vertexFlags, const std::string& path, const std::string& cacheFolder = {});

}  // namespace MeshImporter
