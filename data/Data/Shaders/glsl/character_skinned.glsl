#include "camera.glsl"
#include "frame.glsl"
// Characters, their body parts, the first-person arms and the hand tools: one plain renderable
// per model, skinned by up to four bones a vertex. CB_BONES holds the model's skinning matrices
// in the order of its own bone binds (the vertex's blend indices name them); CB_COLOR is the
// model's tint, multiplied into the vertex colour. CB_WORLD places the model. GBUFFER writes
// colour, view-space normal and material; SHADOW_PASS draws depth only; UNSKINNED ignores the
// bones (the benchmark's reference).

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

// Sized within the smallest uniform block every GL 4.5 device offers (16 KiB); our rigs bind far
// fewer bones, and an index past the last one is clamped to it.
#define MAX_SKIN_BONES 256
layout(std140, binding = 2) uniform CB_BONES
{
    mat4 bones[MAX_SKIN_BONES];
};

layout(std140, binding = 3) uniform CB_COLOR
{
    vec4 modelColour;
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 4) in vec4 inColour;
layout(location = 9) in vec4 inBoneIndices;
layout(location = 10) in vec4 inBoneWeights;
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec4 vColour;

mat4 skinMatrix()
{
#ifdef UNSKINNED
    // The bind pose without the bone work, for measuring what skinning costs.
    return mat4(1.0);
#endif
    mat4 skin = mat4(0.0);
    for (int i = 0; i < 4; ++i) {
        int index = clamp(int(inBoneIndices[i]), 0, MAX_SKIN_BONES - 1);
        skin += inBoneWeights[i] * bones[index];
    }
    return skin;
}

void mainVS()
{
    mat4 placement = world * skinMatrix();
    vNormal = mat3(view) * (mat3(placement) * inNormal);
    vColour = inColour * modelColour;
    gl_Position = projection * (view * (placement * vec4(inPosition, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec4 vColour;
layout(location = 0) out vec4 outColour;
#ifdef GBUFFER
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;
#endif

void mainCharacter()
{
    outColour = vec4(vColour.rgb, 1.0);
#ifdef GBUFFER
    outNormal = vec4(packNormal(normalize(vNormal)), 0.0, 0.0);
    outMaterial = vec4(0.0);
#endif
}
#endif
