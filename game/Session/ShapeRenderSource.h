#pragma once
// How the session draws shapes and block grids (defined beside the world's creation batches), for
// other batches, such as the GUI previews, to draw them the same way.
#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"

class ShaderResource;
class ShapeManager;
class TransformManager;

rend::ShapeRenderableSource clientShapeRenderableSource(const ShapeManager& shapes);
ShaderResource* clientBlockGridShader();
// Batches that draw creations as the session does, into that scene under those transforms.
CreationBatchManager::SetUp clientCreationBatchSetUp(rend::RenderableProcessor* processor, TransformManager* transforms,
                                                     const ShapeManager& shapes);
