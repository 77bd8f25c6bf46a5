// The camera's constant buffers, bound by the renderer at fixed slots: each matrix with its
// inverse. Matrices apply to column vectors.
layout(std140, binding = 5) uniform CB_PROJECTION
{
    mat4 projection;
    mat4 projectionInverse;
};
layout(std140, binding = 6) uniform CB_VIEW
{
    mat4 view;
    mat4 viewInverse;
};
