#pragma once
// Inventories and chests of every player and part: the engine's container manager serves the
// session directly.
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
