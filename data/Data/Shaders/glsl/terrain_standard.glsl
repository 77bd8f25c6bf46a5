#include "camera.glsl"
#pragma sampler_state(0, 3)
#pragma sampler_state(1, 3)
#pragma sampler_state(2, 3)
#pragma sampler_state(3, 6)
#pragma sampler_state(4, 6)
#include "frame.glsl"
// The ground's height-field patches. Each vertex carries its fine and coarse height and normal;
// towards the far edge of its level's band a vertex slides onto the coarse surface, and along an
// edge that borders a coarser patch (a seam) it sits on the coarse surface outright, so
// neighbouring levels meet without cracks. The ground layers (three arrays: colour, ambient-
// specular-gloss, normal) are mixed by the patch's material samples, eight weights in two RGBA
// slices of the material textures read by the vertex stage, and tinted by the generator's colour.

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

layout(std140, binding = 3) uniform CB_TERRAIN
{
    vec4 patchOrigin;  // x, y, lift, 0
    vec4 morph;        // start, end, 1 / (end - start), level
    vec4 seams;        // +x, +y, -x, -y: 1 where the neighbour is coarser
    vec4 unused;
};

#ifdef VERTEX_STAGE
layout(binding = 3) uniform sampler2DArray materialA;
layout(binding = 4) uniform sampler2DArray materialB;
layout(location = 0) in vec4 inPosition;  // x, y, height, coarse height
layout(location = 5) in vec4 inNormals;   // normal x, y, coarse normal x, y
layout(location = 6) in vec4 inTexCoord;  // u, v, slot, 0
layout(location = 7) in vec4 inColour;    // alpha, blue, green, red
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec3 vColour;
layout(location = 2) out vec4 vWeightsA;
layout(location = 3) out vec4 vWeightsB;
layout(location = 4) out vec2 vWorldXY;

void mainVS()
{
    vec2 worldXY = patchOrigin.xy + inPosition.xy;
    float distanceToCamera = length(worldXY - cameraPosition.xy);
    float blend = clamp((distanceToCamera - morph.x) * morph.z, 0.0, 1.0);
    // Edge vertices of a seam lie on the coarser neighbour's grid.
    vec2 cell = inTexCoord.xy * 23.0;
    if ((seams.x > 0.5 && cell.x > 22.5) || (seams.y > 0.5 && cell.y > 22.5) || (seams.z > 0.5 && cell.x < 0.5) ||
        (seams.w > 0.5 && cell.y < 0.5))
        blend = 1.0;
    float height = mix(inPosition.z, inPosition.w, blend);
    vec2 slope = mix(inNormals.xy, inNormals.zw, blend);
    vec3 normal = vec3(slope, sqrt(max(1.0 - dot(slope, slope), 0.0)));
    vNormal = mat3(view) * normal;
    vColour = inColour.wzy * (256.0 / 255.0);
    // The material samples lie at twice the vertices' density: each vertex takes the one on it,
    // and the weights blend across the triangles (one fetch per vertex, none per pixel).
    ivec3 at = ivec3(ivec2(cell + 0.5) * 2, int(inTexCoord.z + 0.5));
    vWeightsA = texelFetch(materialA, at, 0);
    vWeightsB = texelFetch(materialB, at, 0);
    vWorldXY = worldXY;
    gl_Position = projection * (view * (world * vec4(inPosition.xy, height, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2DArray groundDiffuse;
layout(binding = 1) uniform sampler2DArray groundAsg;
layout(binding = 2) uniform sampler2DArray groundNormal;
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec3 vColour;
layout(location = 2) in vec4 vWeightsA;
layout(location = 3) in vec4 vWeightsB;
layout(location = 4) in vec2 vWorldXY;
layout(location = 0) out vec4 outColour;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;

// World units one repeat of a ground layer covers.
const float kLayerSize = 8.0;
// The grass layer fills where the samples hold no weight.
const float kGrassLayer = 8.0;

void mainPS()
{
    // The two strongest layers of the eight make the ground: at most two fetches a pixel whatever
    // the mix (software rasterisers spend most of the frame on the ground's pixels).
    float weights[8] = float[8](vWeightsA.r, vWeightsA.g, vWeightsA.b, vWeightsA.a, vWeightsB.r, vWeightsB.g,
                                vWeightsB.b, vWeightsB.a);
    int first = 0;
    int second = 1;
    if (weights[1] > weights[0]) {
        first = 1;
        second = 0;
    }
    for (int i = 2; i < 8; ++i) {
        if (weights[i] > weights[first]) {
            second = first;
            first = i;
        } else if (weights[i] > weights[second]) {
            second = i;
        }
    }
    float w1 = weights[first];
    float w2 = weights[second];
    vec2 uv = vWorldXY / kLayerSize;
    float layer1 = w1 + w2 < 0.01 ? kGrassLayer : float(first);
    vec3 albedo = texture(groundDiffuse, vec3(uv, layer1)).rgb;
    if (w2 > 0.01) {
        vec3 other = texture(groundDiffuse, vec3(uv, float(second))).rgb;
        albedo = mix(albedo, other, w2 / (w1 + w2));
    }
    // Layers average about half brightness: their pattern shows, the generator's colour keeps the hue.
    vec3 colour = clamp(vColour * albedo * 2.0, 0.0, 1.0);
    outColour = vec4(colour, 1.0);
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
}
#endif
