#pragma once
// Whether this thread has a current OpenGL context (EGL or GLX), asked without calling into GL,
// which would abort the process when there is none.
bool hasCurrentGlContext();
