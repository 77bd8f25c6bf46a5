#include "camera.glsl"
// Camera-facing quads, one per instance, over the unit square of the billboard buffer. The three
// custom elements of an instance hold its position and texture layer, its colour, and its size
// and transform slot (layer and slot as floats). The quad is spread over the size in view space,
// centred on the position, so it faces the camera however the position is placed. The colour is
// multiplied by the texel of the layer; a negative layer draws the colour alone and samples
// nothing (such batches may have no texture bound). TRANSFORM_BUFFER places the position by the
// custom transform its slot names (markers on moving bodies). Texels whose alpha is below one half
// are cut out.

#ifdef TRANSFORM_BUFFER
#include "transforms.glsl"
#endif

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inCorner;
layout(location = 15) in vec4 inPositionLayer;
layout(location = 2) in vec4 inColour;
layout(location = 3) in vec4 inSizeSlot;
layout(location = 0) flat out vec4 vColour;
layout(location = 1) flat out float vLayer;
layout(location = 2) out vec2 vTexCoord;

void mainVS()
{
    vec4 position = vec4(inPositionLayer.xyz, 1.0);
#ifdef TRANSFORM_BUFFER
    position = transforms[uint(clamp(inSizeSlot.z, 0.0, float(kTransformSlots - 1u)))] * position;
#endif
    vec4 viewPosition = view * position;
    viewPosition.xy += (inCorner.xy - 0.5) * inSizeSlot.xy;
    vColour = inColour;
    vLayer = inPositionLayer.w;
    vTexCoord = inCorner.zw;
    gl_Position = projection * viewPosition;
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2DArray layers;
layout(location = 0) flat in vec4 vColour;
layout(location = 1) flat in float vLayer;
layout(location = 2) in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    if (vLayer < 0.0) {
        outColor = vColour;
        return;
    }
    outColor = vColour * texture(layers, vec3(vTexCoord, vLayer));
    // Overlays are drawn before the scene behind them: a see-through texel would show the cleared
    // frame, so the texture's alpha cuts the shape out instead of blending it.
    if (outColor.a < 0.5)
        discard;
}
#endif
