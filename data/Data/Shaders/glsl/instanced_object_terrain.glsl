#include "camera.glsl"
#include "frame.glsl"
// Placed terrain assets (rocks, trees), one instanced draw per sub-mesh of a kind. Each instance
// record is its world matrix (rows in LTW0-3) and the colour of this sub-mesh's colour slot as
// four floats (CD0). GBUFFER writes colour, view-space normal and material; SHADOW_PASS draws depth
// only; the world builder's wireframe entry outlines the instances in their colour.

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 11) in vec4 inWorldRow0;
layout(location = 12) in vec4 inWorldRow1;
layout(location = 13) in vec4 inWorldRow2;
layout(location = 14) in vec4 inWorldRow3;
layout(location = 15) in vec4 inColour;
layout(location = 0) out vec3 vNormal;
layout(location = 1) flat out vec4 vColour;

void mainVS()
{
    mat4 world = transpose(mat4(inWorldRow0, inWorldRow1, inWorldRow2, inWorldRow3));
    vColour = inColour;
    // The inverse transpose keeps normals upright under the slope shear and uneven scale.
    vNormal = mat3(view) * (transpose(inverse(mat3(world))) * inNormal);
    gl_Position = projection * (view * (world * vec4(inPosition.xyz, 1.0)));
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec3 vNormal;
layout(location = 1) flat in vec4 vColour;
layout(location = 0) out vec4 outColour;
#ifdef GBUFFER
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec4 outMaterial;
#endif

void writeSurface(vec3 colour)
{
    outColour = vec4(colour, 1.0);
#ifdef GBUFFER
    vec3 normal = normalize(vNormal);
#ifdef FLIP_BACKFACE_NORMALS
    if (!gl_FrontFacing)
        normal = -normal;
#endif
    outNormal = vec4(packNormal(normal), 0.0, 0.0);
    outMaterial = vec4(0.0);
#endif
}

void mainPS() { writeSurface(vColour.rgb); }
void wireframe() { writeSurface(mix(vColour.rgb, vec3(1.0), 0.5)); }
#endif
