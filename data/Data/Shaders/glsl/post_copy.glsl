// Copies a texture onto the whole target: one triangle covering the viewport, made from the
// vertex index alone (no vertex buffer). Texture coordinate (0, 0) is the target's top-left.

#ifdef VERTEX_STAGE
layout(location = 0) out vec2 vTexCoord;

void mainVS()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vTexCoord = corner;
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
#endif

#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

void mainPS()
{
#ifdef DEPTH
    outColor = vec4(texture(sourceTexture, vTexCoord).r);
#else
    outColor = texture(sourceTexture, vTexCoord);
#endif
}
#endif
