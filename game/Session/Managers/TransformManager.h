#pragma once
// The session's table of object transforms is the renderer's.
#include "VorlixCommon/renderer/TransformManager.h"
