#pragma once
// How the session draws shapes and block grids (defined beside the world's creation batches), for
// other batches, such as the GUI previews, to draw them the same way.
#include "VorlixCommon/renderer/BatchManager.h"

class ShaderResource;
class ShapeManager;

rend::ShapeRenderableSource clientShapeRenderableSource(const ShapeManager& shapes);
ShaderResource* clientBlockGridShader();
