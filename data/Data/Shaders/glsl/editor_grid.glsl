#include "camera.glsl"
// The tile editor's block grid: a line mesh one unit apart, scaled to the block raster; every
// `spacing`-th line is drawn stronger, and the lines fade out towards the mesh's extent.

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

layout(std140, binding = 3) uniform GridCustomBuffer
{
    vec4 gridParameters;  // spacing in blocks, extent, 0, 0
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 inPosition;
layout(location = 0) out vec3 vLocal;

void gridVS()
{
    vLocal = inPosition;
    gl_Position = projection * (view * (world * vec4(inPosition, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec3 vLocal;
layout(location = 0) out vec4 outColour;

void gridPS()
{
    float spacing = max(gridParameters.x, 1.0);
    vec2 cell = abs(mod(vLocal.xy + 0.5, spacing) - 0.5);
    bool major = min(cell.x, cell.y) < 0.51;
    float fade = 1.0 - clamp(length(vLocal.xy) / (gridParameters.y * 0.25), 0.0, 1.0);
    outColour = vec4(vec3(1.0), (major ? 0.6 : 0.2) * fade);
}
#endif
