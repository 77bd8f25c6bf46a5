#include "fullscreen.glsl"
// A nine-tap Gaussian blur along one axis, in texels of the target being written.

#ifdef PIXEL_STAGE
layout(std140, binding = 10) uniform CB_TEXEL
{
    vec4 texelSize;  // width, height, 1 / width, 1 / height
};
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 outColor;

const float kWeights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

vec4 blurAlong(vec2 step)
{
    vec4 sum = texture(source, vTexCoord) * kWeights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(source, vTexCoord + step * float(i)) * kWeights[i];
        sum += texture(source, vTexCoord - step * float(i)) * kWeights[i];
    }
    return sum;
}

void mainHorizontalPS()
{
    outColor = blurAlong(vec2(texelSize.z, 0.0));
}

void mainVerticalPS()
{
    outColor = blurAlong(vec2(0.0, texelSize.w));
}
#endif
