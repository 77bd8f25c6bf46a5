#include "camera.glsl"
// The editors' tool handles: textured, lit by a light that sits at the viewer's shoulder so every
// face the camera sees reads clearly, in the handle's colour from the draw constants.
// SELECTED draws the handle in the highlight colour (the handle under the mouse).
// DISCARD_BEHIND_CENTER drops what lies farther from the camera than the handle's centre, so a
// ring shows only its front half and never hides the handles behind it.
// The meshes carry no normals: the face normal comes from the view position's derivatives.
// linesVS/linesPS draw line meshes in the handle colour (the ring outline); cubeVS draws the
// unit cube of each instance (its matrix rows in LTW0-3) for selection boxes; gridVS/gridPS a
// line grid in the world's placement.

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

layout(std140, binding = 8) uniform CB_DRAW
{
    vec4 toolColour;  // rgb, 1
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec2 inTexCoord;
layout(location = 0) out vec3 vViewPosition;
layout(location = 1) out vec2 vTexCoord;
layout(location = 2) flat out float vCentreDepth;
layout(location = 11) in vec4 inInstanceRow0;
layout(location = 12) in vec4 inInstanceRow1;
layout(location = 13) in vec4 inInstanceRow2;
layout(location = 14) in vec4 inInstanceRow3;

void texturedToolVS()
{
    vec4 viewPosition = view * (world * vec4(inPosition, 1.0));
    vViewPosition = viewPosition.xyz;
    vCentreDepth = (view * (world * vec4(0.0, 0.0, 0.0, 1.0))).z;
    vTexCoord = inTexCoord;
    gl_Position = projection * viewPosition;
}

// Line meshes have no texture coordinates: the unbound input reads as zero.
void linesVS()
{
    texturedToolVS();
}

void cubeVS()
{
    mat4 instance = transpose(mat4(inInstanceRow0, inInstanceRow1, inInstanceRow2, inInstanceRow3));
    vec4 viewPosition = view * (instance * vec4(inPosition, 1.0));
    vViewPosition = viewPosition.xyz;
    vCentreDepth = viewPosition.z;
    vTexCoord = vec2(0.0);
    gl_Position = projection * viewPosition;
}

void gridVS()
{
    linesVS();
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D toolTexture;
layout(location = 0) in vec3 vViewPosition;
layout(location = 1) in vec2 vTexCoord;
layout(location = 2) flat in float vCentreDepth;
layout(location = 0) out vec4 outColour;

const vec3 kHighlight = vec3(1.0, 0.85, 0.1);

void texturedToolPS()
{
#ifdef DISCARD_BEHIND_CENTER
    // The view looks down -z: farther from the eye is more negative.
    if (vViewPosition.z < vCentreDepth)
        discard;
#endif
    vec3 normal = normalize(cross(dFdx(vViewPosition), dFdy(vViewPosition)));
    vec3 towardsLight = normalize(vec3(0.35, 0.55, 1.0));
    float light = 0.3 + 0.7 * abs(dot(normal, towardsLight));
    vec3 colour = toolColour.rgb;
#ifdef SELECTED
    colour = kHighlight;
#endif
    outColour = vec4(colour * light * texture(toolTexture, vTexCoord).rgb, 1.0);
}

void linesPS()
{
#ifdef DISCARD_BEHIND_CENTER
    if (vViewPosition.z < vCentreDepth)
        discard;
#endif
    vec3 colour = toolColour.rgb;
#ifdef SELECTED
    colour = kHighlight;
#endif
    outColour = vec4(colour, 1.0);
}

void gridPS()
{
    outColour = vec4(1.0, 1.0, 1.0, 0.6);
}
#endif
