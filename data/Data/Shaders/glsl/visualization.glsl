#include "camera.glsl"
#include "transforms.glsl"
#include "block_faces.glsl"
// The build preview: ghosts, markers, the sizing frame and arrows, and the weld marker. Ghosts
// and markers are the cell cube (position and face normal) placed by the world constants; the weld
// marker is the billboard quad facing the camera at the world constants' origin. Block ghosts come
// in the block vertex layout (the normal words carry the face code as raw bits); ghosts that ride
// on a body are placed by the world constants within the body and by the body's custom transform,
// whose slot the position's fourth word holds as raw bits, as in the merged block grids.

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
#ifdef NORMALS
layout(location = 1) in vec3 inNormal;
#endif
layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec2 vTexCoord;

void visualizationVS()
{
#ifdef NORMALS
    vNormal = mat3(view) * (mat3(world) * inNormal);
#else
    vNormal = vec3(0.0, 0.0, 1.0);
#endif
    vTexCoord = vec2(0.0);
    gl_Position = projection * (view * (world * vec4(inPosition.xyz, 1.0)));
}

void blockVisualizationVS()
{
#ifdef NORMALS
    vNormal = mat3(view) * (mat3(world) * blockFaceNormal(floatBitsToUint(inNormal.x)));
#else
    vNormal = vec3(0.0, 0.0, 1.0);
#endif
    vTexCoord = vec2(0.0);
    gl_Position = projection * (view * (world * vec4(inPosition.xyz, 1.0)));
}

void parentTransformVisualizationVS()
{
    mat4 placement = transforms[min(floatBitsToUint(inPosition.w), kTransformSlots - 1u)] * world;
#ifdef NORMALS
    vNormal = mat3(view) * (mat3(placement) * inNormal);
#else
    vNormal = vec3(0.0, 0.0, 1.0);
#endif
    vTexCoord = vec2(0.0);
    gl_Position = projection * (view * (placement * vec4(inPosition.xyz, 1.0)));
}

// The quad's (x, y) spans the unit square; it is centred and kept the size of the world scale.
void billboardVisualizationVS()
{
    vec2 corner = inPosition.xy - 0.5;
    float size = length(world[0].xyz);
    vec4 centre = view * vec4(world[3].xyz, 1.0);
    vNormal = vec3(0.0, 0.0, 1.0);
    vTexCoord = inPosition.zw;
    gl_Position = projection * (centre + vec4(corner * size, 0.0, 0.0));
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec2 vTexCoord;
layout(location = 0) out vec4 outColour;

// Faces turned towards the viewer are a little brighter, so the ghost reads as a solid.
vec4 shaded(vec3 colour, float alpha)
{
    float facing = abs(normalize(vNormal).z);
    return vec4(colour * (0.6 + 0.4 * facing), alpha);
}

void goodShapeVisualizationPS() { outColour = shaded(vec3(0.31, 0.76, 0.15), 0.5); }
void badShapeVisualizationPS() { outColour = shaded(vec3(0.9, 0.12, 0.1), 0.5); }
void goodShapeLowAlphaVisualizationPS() { outColour = shaded(vec3(0.31, 0.76, 0.15), 0.25); }
// The world builder's placement marker: light enough to see the ground through.
void goodTileVisualizationPS() { outColour = shaded(vec3(0.55, 1.0, 0.35), 0.45); }
void badTileVisualizationPS() { outColour = shaded(vec3(1.0, 0.15, 0.1), 0.45); }
void sizingVisualizationPS() { outColour = vec4(1.0, 1.0, 1.0, 0.6); }

// A round yellow dot with a soft edge.
void weldMarkerVisualizationPS()
{
    float edge = 1.0 - smoothstep(0.4, 0.5, length(vTexCoord - 0.5));
    outColour = vec4(1.0, 0.85, 0.1, edge);
}
#endif
