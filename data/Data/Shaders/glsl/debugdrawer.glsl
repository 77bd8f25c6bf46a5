#include "camera.glsl"
// Coloured lines and triangles in world space.

#ifdef VERTEX_STAGE
layout(location = 0) in vec3 inPosition;
layout(location = 5) in vec4 inColor;  // TEXCOORD0: the drawer's vertex colour
layout(location = 0) out vec4 vColor;

void mainVS()
{
    vColor = inColor;
    gl_Position = projection * (view * vec4(inPosition, 1.0));
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    outColor = vColor;
}
#endif
