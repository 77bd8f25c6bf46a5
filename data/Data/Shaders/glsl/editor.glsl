#include "camera.glsl"
// The editors' tool handles: textured, lit by a light that sits at the viewer's shoulder so every
// face the camera sees reads clearly, in the handle's colour from the draw constants.
// SELECTED draws the handle in the highlight colour (the handle under the mouse).
// DISCARD_BEHIND_CENTER drops what lies farther from the camera than the handle's centre, so a
// ring shows only its front half and never hides the handles behind it.
// The meshes carry no normals: the face normal comes from the view position's derivatives.
// linesVS/linesPS draw line meshes in the handle colour (the ring outline); cubeVS draws the
// cube of each instance (its matrix rows in LTW0-3) in the line colour, for selection boxes and
// boxes; gridVS/gridPS the building grid: a mesh of lines one block apart of which only every
// spacing-th is drawn, fading out at the mesh's edge.

layout(std140, binding = 7) uniform CB_WORLD
{
    mat4 world;
};

layout(std140, binding = 8) uniform CB_DRAW
{
    vec4 toolColour;  // rgb, 1
};

layout(std140, binding = 3) uniform CB_LINE_COLOUR
{
    vec4 lineColour;  // rgb, 1
};

layout(std140, binding = 4) uniform GridCustomBuffer
{
    vec4 gridParameters;  // spacing in blocks, the lines' extent in blocks, 0, 0
};

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec2 inTexCoord;
layout(location = 0) out vec3 vViewPosition;
layout(location = 1) out vec2 vTexCoord;
layout(location = 2) flat out float vCentreDepth;
layout(location = 3) flat out vec4 vLineColour;
// The grid: the line's own coordinate across it, and the point's place in the mesh.
layout(location = 4) flat out float vGridLine;
layout(location = 5) out vec2 vGridPoint;
layout(location = 6) flat out vec3 vGridNormal;
layout(location = 11) in vec4 inInstanceRow0;
layout(location = 12) in vec4 inInstanceRow1;
layout(location = 13) in vec4 inInstanceRow2;
layout(location = 14) in vec4 inInstanceRow3;

void placeToolVertex()
{
    vec4 viewPosition = view * (world * vec4(inPosition, 1.0));
    vViewPosition = viewPosition.xyz;
    vCentreDepth = (view * (world * vec4(0.0, 0.0, 0.0, 1.0))).z;
    gl_Position = projection * viewPosition;
}

void texturedToolVS()
{
    placeToolVertex();
    vTexCoord = inTexCoord;
}

// Line meshes have no texture coordinates, so this stage reads none: a vertex input the layout
// leaves unfed is reported by the renderer.
void linesVS()
{
    placeToolVertex();
    vTexCoord = vec2(0.0);
    vLineColour = toolColour;
}

void cubeVS()
{
    mat4 instance = transpose(mat4(inInstanceRow0, inInstanceRow1, inInstanceRow2, inInstanceRow3));
    vec4 viewPosition = view * (instance * vec4(inPosition, 1.0));
    vViewPosition = viewPosition.xyz;
    vCentreDepth = viewPosition.z;
    vTexCoord = vec2(0.0);
    vLineColour = lineColour;
    gl_Position = projection * viewPosition;
}

// The mesh holds, for each k, a line along x at y = k, then one along y at x = k.
void gridVS()
{
    bool alongX = (gl_VertexID / 2) % 2 == 0;
    vGridLine = alongX ? inPosition.y : inPosition.x;
    vGridPoint = inPosition.xy;
    vec4 viewPosition = view * (world * vec4(inPosition, 1.0));
    vViewPosition = viewPosition.xyz;
    vGridNormal = normalize(mat3(view) * mat3(world) * vec3(0.0, 0.0, 1.0));
    gl_Position = projection * viewPosition;
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D toolTexture;
layout(location = 0) in vec3 vViewPosition;
layout(location = 1) in vec2 vTexCoord;
layout(location = 2) flat in float vCentreDepth;
layout(location = 3) flat in vec4 vLineColour;
layout(location = 4) flat in float vGridLine;
layout(location = 5) in vec2 vGridPoint;
layout(location = 6) flat in vec3 vGridNormal;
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
    vec3 colour = vLineColour.rgb;
#ifdef SELECTED
    colour = kHighlight;
#endif
    outColour = vec4(colour, 1.0);
}

void gridPS()
{
    // The mesh follows the camera in whole spacings, so its lines at multiples of the spacing
    // are the grid's own.
    float spacing = max(floor(gridParameters.x), 1.0);
    if (mod(vGridLine + 0.5, spacing) > 1.0)
        discard;
    // The mesh ends a full extent from the camera's place over the plane: the last quarter
    // fades, so no hard edge shows. Lines seen at a grazing angle, or closer together on screen
    // than a few pixels, crowd into a band: they fade too.
    float edge = clamp(4.0 * (1.0 - length(vGridPoint) / gridParameters.y), 0.0, 1.0);
    float grazing = smoothstep(0.04, 0.2, abs(dot(normalize(vViewPosition), vGridNormal)));
    float pixelsApart = spacing / max(length(fwidth(vGridPoint)), 1e-4);
    float crowd = clamp((pixelsApart - 2.0) / 4.0, 0.0, 1.0);
    outColour = vec4(1.0, 1.0, 1.0, 0.8 * edge * grazing * crowd);
}
#endif
