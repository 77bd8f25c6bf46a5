#include "camera.glsl"
#include "transforms.glsl"
// Unlit instanced meshes in one colour per instance, marked with a layer of a texture array: the
// connect tool's bearing markers. Each instance record is the mesh's matrix relative to its body
// (rows in LTW0-3) and one custom element read as raw bits: x the colour (ARGB with its bytes
// reversed: alpha in the low byte, then red, green, blue), y the body's transform slot (low 16
// bits) and the texture layer (high 16 bits). Where the layer's texel is opaque it shows itself,
// elsewhere the instance colour shows.

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 5) in vec2 inTexCoord;
layout(location = 11) in vec4 inLocalRow0;
layout(location = 12) in vec4 inLocalRow1;
layout(location = 13) in vec4 inLocalRow2;
layout(location = 14) in vec4 inLocalRow3;
layout(location = 15) in vec4 inCustom;
layout(location = 0) flat out vec4 vColour;
layout(location = 1) flat out float vLayer;
layout(location = 2) out vec2 vTexCoord;

void mainVS()
{
    mat4 local = transpose(mat4(inLocalRow0, inLocalRow1, inLocalRow2, inLocalRow3));
    uint bits = floatBitsToUint(inCustom.x);
    uint slotLayer = floatBitsToUint(inCustom.y);
    uint slot = min(slotLayer & 0xffffu, kTransformSlots - 1u);
    vColour = vec4((bits >> 8) & 0xffu, (bits >> 16) & 0xffu, bits >> 24, bits & 0xffu) / 255.0;
    vLayer = float(slotLayer >> 16);
    vTexCoord = inTexCoord;
    gl_Position = projection * (view * (transforms[slot] * (local * vec4(inPosition.xyz, 1.0))));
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
    vec4 texel = texture(layers, vec3(vTexCoord, vLayer));
    outColor = vec4(mix(vColour.rgb, texel.rgb, texel.a), vColour.a);
}
#endif
