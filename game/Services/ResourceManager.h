#pragma once
// Textures, meshes and other loaded resources, at the texture quality of the settings. The game
// holds the engine's one manager through this header: update() once a frame, cleanup() before the
// device goes, setTextureQuality() when the setting changes (loaded textures are reloaded).
#include "VorlixCommon/Resources/ResourceManager.h"
