#include "camera.glsl"
// Billboard particles: one instance per particle, four strip vertices per instance, the quad
// built here from the 80-byte particle record and the particle's technique.
//
// Instance record: CD0 position and roll, CD1 frame corner and frame size in the atlas, CD2 size
// and technique index (its bits), CD3 direction of travel and depth, GLOW strength and exposure,
// CUTOFF the dissolve threshold, COLOR the packed colour (red in the highest byte), read as its
// four bytes.
//
// A technique is three words of four: (billboard type, orientation xyz), (anchor xy, blend mode,
// soft-particle value), (shadows, cutoff length, cutoff fade, atlas layer); floats as their bits.
// Billboard types: 0 faces the camera, 1 stretches along the direction of travel and turns about
// it towards the camera, 2 lies across the direction of travel.
//
// Every draw runs under a premultiplied blend (one, one minus source alpha), so each blend mode
// is written here as what that blend needs: additive gives its colour with alpha 0, alpha and
// blend-add their covered colour with alpha (blend-add half of it), opaque its colour with alpha
// 1 (texels below one half cut out). Subtract and multiply are drawn with blend states of their
// own: subtract takes the covered colour off the target, multiply scales the target by a colour
// that fades to white where the particle is transparent.
//
// The second target (the forward passes' G-buffer 0) is left as it was: a zero source under the
// premultiplied and subtract blends, white under multiply.
//
// Soft particles: the opaque scene's depth (slot 1) fades a particle out over the last stretch
// before the surface behind it, the technique's soft-particle value / 1000 metres long (0: no
// fading; opaque particles never fade). Shadows (with PARTICLES_SHADOWS, for techniques with
// shadows): the sun's cascaded shadow map (slot 2) darkens a particle whose point the sun does
// not reach to the ambient share of its colour.

struct ParticleTechniqueWords {
    uvec4 words[3];
};

layout(std140, binding = 3) uniform CB_TECHNIQUEDATA
{
    ParticleTechniqueWords techniques[256];
};

#ifdef VERTEX_STAGE
layout(location = 15) in vec4 inPositionRoll;
layout(location = 2) in vec4 inFrame;
layout(location = 3) in vec4 inScaleTechnique;
layout(location = 1) in vec4 inDirectionDepth;
layout(location = 12) in vec2 inGlow;
layout(location = 13) in float inCutoff;
// The packed colour's bytes as they lie in memory: alpha, blue, green, red.
layout(location = 4) in vec4 inColour;

layout(location = 0) out vec3 vTexCoordViewZ;
layout(location = 1) flat out vec4 vColour;
layout(location = 2) flat out uint vTechnique;
layout(location = 3) flat out float vCutoff;
#ifdef PARTICLES_SHADOWS
layout(location = 4) out vec3 vWorld;
#endif

vec3 anyPerpendicular(vec3 v)
{
    return abs(v.z) < 0.9 ? normalize(cross(v, vec3(0.0, 0.0, 1.0))) : normalize(cross(v, vec3(1.0, 0.0, 0.0)));
}

void mainVS()
{
    uint technique = min(floatBitsToUint(inScaleTechnique.w), 255u);
    uvec4 w0 = techniques[technique].words[0];
    uvec4 w1 = techniques[technique].words[1];
    uint type = w0.x;
    vec3 orientation = uintBitsToFloat(w0.yzw);
    vec2 anchor = uintBitsToFloat(w1.xy);

    // Strip order: (0, 0), (1, 0), (0, 1), (1, 1); y = 1 is the quad's top.
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vec2 offset = (corner - anchor) * inScaleTechnique.xy;

    vec3 position = inPositionRoll.xyz;
    vec3 cameraPosition = viewInverse[3].xyz;
    vec3 right;
    vec3 up;
    if (type == 1u) {
        up = length(inDirectionDepth.xyz) > 0.0 ? normalize(inDirectionDepth.xyz) : vec3(0.0, 0.0, 1.0);
        vec3 toCamera = cameraPosition - position;
        vec3 side = cross(up, toCamera);
        right = length(side) > 1e-6 ? normalize(side) : anyPerpendicular(up);
    } else if (type == 2u) {
        vec3 normal = length(inDirectionDepth.xyz) > 0.0 ? normalize(inDirectionDepth.xyz) : vec3(0.0, 0.0, 1.0);
        vec3 hint = length(orientation) > 0.0 ? normalize(orientation) : vec3(0.0, 0.0, 1.0);
        vec3 side = cross(hint, normal);
        right = length(side) > 1e-6 ? normalize(side) : anyPerpendicular(normal);
        up = cross(normal, right);
    } else {
        right = viewInverse[0].xyz;
        up = viewInverse[1].xyz;
    }
    if (type != 1u) {
        float c = cos(inPositionRoll.w);
        float s = sin(inPositionRoll.w);
        offset = vec2(c * offset.x - s * offset.y, s * offset.x + c * offset.y);
    }
    vec3 world = position + right * offset.x + up * offset.y;

    vec4 viewPoint = view * vec4(world, 1.0);
    // The atlas keeps an image's bottom row first: the quad's bottom samples the frame's first row.
    // The view depth rides along for the soft fade; the world point only when shadows read it.
    vTexCoordViewZ = vec3(inFrame.xy + corner * inFrame.zw, viewPoint.z);
    // Glow brightens the colour before the pixel's clamp.
    vColour = vec4(inColour.wzy * (1.0 + inGlow.y), inColour.x);
    vTechnique = technique;
    vCutoff = inCutoff;
#ifdef PARTICLES_SHADOWS
    vWorld = world;
#endif
    gl_Position = projection * viewPoint;
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2DArray atlas;
layout(binding = 1) uniform sampler2D sceneDepth;

layout(location = 0) in vec3 vTexCoordViewZ;
layout(location = 1) flat in vec4 vColour;
layout(location = 2) flat in uint vTechnique;
layout(location = 3) flat in float vCutoff;
#ifdef PARTICLES_SHADOWS
layout(location = 4) in vec3 vWorld;
#endif

// 1 in front of nothing or far from the surface behind, falling to 0 where the particle meets it.
// Depth is reversed: 0 is the cleared far plane, where nothing was drawn.
float softFade(float softValue)
{
    if (softValue <= 0.0)
        return 1.0;
    ivec2 size = textureSize(sceneDepth, 0);
    ivec2 texel = ivec2(gl_FragCoord.xy);
    if (any(greaterThanEqual(texel, size)))
        return 1.0;
    float depth = texelFetch(sceneDepth, texel, 0).r;
    if (depth <= 0.0)
        return 1.0;
    // Behind the pixel the view depth depends on the stored depth alone.
    vec4 scene = projectionInverse * vec4(0.0, 0.0, depth, 1.0);
    float gap = vTexCoordViewZ.z - scene.z / scene.w;
    return clamp(gap * 1000.0 / softValue, 0.0, 1.0);
}

#ifdef PARTICLES_SHADOWS
layout(std140, binding = 9) uniform CB_SHADOW
{
    mat4 cascadeViewProjection[4];
    vec4 cascadeSplits;
};
layout(binding = 2) uniform sampler2DArray shadowMap;

// Depth is reversed on both sides: a greater stored depth is nearer the sun.
float sunReaches(vec3 world, float distance)
{
    int cascade = 0;
    while (cascade < 4 && distance > cascadeSplits[cascade])
        ++cascade;
    if (cascade == 4)
        return 1.0;
    vec4 light = cascadeViewProjection[cascade] * vec4(world, 1.0);
    vec2 uv = vec2(light.x * 0.5 + 0.5, 0.5 - light.y * 0.5);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || light.z < 0.0 || light.z > 1.0)
        return 1.0;
    ivec2 size = textureSize(shadowMap, 0).xy;
    ivec2 texel = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
    float stored = texelFetch(shadowMap, ivec3(texel, cascade), 0).r;
    return light.z >= stored - 0.0015 ? 1.0 : 0.0;
}

// The share of a particle's colour left in the sun's shadow.
const float kShadowAmbient = 0.35;
#endif

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outUntouched;

void mainPS()
{
    uvec4 w1 = techniques[vTechnique].words[1];
    uvec4 w2 = techniques[vTechnique].words[2];
    uint blendMode = w1.z;
    float softValue = uintBitsToFloat(w1.w);
    float cutoffLength = uintBitsToFloat(w2.y);
    float cutoffFade = max(uintBitsToFloat(w2.z), 1e-5);
    float layer = uintBitsToFloat(w2.w);

    vec4 texel = texture(atlas, vec3(vTexCoordViewZ.xy, layer));
    vec4 colour = vColour * texel;
    // Dissolve: a threshold of exactly 0 is an untouched particle; otherwise the texel's alpha,
    // on the threshold's own scale, must rise above it.
    float cutoff = vCutoff;
    if (cutoff != 0.0) {
        float level = texel.a * (cutoffLength + 1.01 + 2.0 * cutoffFade) - (0.5 * cutoffLength + cutoffFade);
        colour.a *= smoothstep(cutoff - cutoffFade, cutoff + cutoffFade, level);
    }
    if (blendMode != 2u)
        colour.a *= softFade(softValue);
#ifdef PARTICLES_SHADOWS
    if (w2.x != 0u)
        colour.rgb *= mix(kShadowAmbient, 1.0, sunReaches(vWorld, -vTexCoordViewZ.z));
#endif
    colour = clamp(colour, 0.0, 1.0);

    outUntouched = vec4(0.0);
    if (blendMode == 0u) {
        outColor = vec4(colour.rgb * colour.a, 0.0);
    } else if (blendMode == 2u) {
        if (colour.a < 0.5)
            discard;
        outColor = vec4(colour.rgb, 1.0);
    } else if (blendMode == 3u) {
        outColor = vec4(colour.rgb * colour.a, 0.0);
    } else if (blendMode == 4u) {
        outColor = vec4(mix(vec3(1.0), colour.rgb, colour.a), 1.0);
        outUntouched = vec4(1.0);
    } else if (blendMode == 5u) {
        outColor = vec4(colour.rgb * colour.a, colour.a * 0.5);
    } else {
        outColor = vec4(colour.rgb * colour.a, colour.a);
    }
}
#endif
