// The GUI's quads: positions already in normalised device coordinates, a packed colour and
// texture coordinates. Unit 0 holds the widget's texture (plain white for untextured quads).
#pragma sampler_state(0, 6)

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 inPosition;
layout(location = 4) in vec4 inColor;
layout(location = 5) in vec2 inTexCoord;
layout(location = 0) out vec4 vColor;
layout(location = 1) out vec2 vTexCoord;

void mainVS()
{
    vColor = inColor;
    vTexCoord = inTexCoord;
    gl_Position = vec4(inPosition.xy, 0.0, 1.0);
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D guiTexture;
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    outColor = texture(guiTexture, vTexCoord) * vColor;
}
#endif
