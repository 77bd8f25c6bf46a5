#pragma once
// How creations are drawn from the shape database: each batch loads its shapes' renderables
// afresh, and block grids go through the basic material shader by their bodies' transform slots.
// The session, its previews and both editors draw creations this way.
#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"

class ShaderResource;
class ShapeManager;
class TransformManager;

namespace rend {

ShapeRenderableSource shapeRenderableSource(const ShapeManager& shapes);
// Null without a resource manager.
ShaderResource* blockGridShader();
// Batches that draw creations into that scene under those transforms.
CreationBatchManager::SetUp creationBatchSetUp(RenderableProcessor* processor, TransformManager* transforms,
                                               const ShapeManager& shapes);

}  // namespace rend
