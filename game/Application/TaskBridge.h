#pragma once
// The task runner and the two tick barriers as the shell uses them. The barriers belong to the
// worlds (VorlixCommon/World/World.h): armed by the session's synchronized update with (scheduled
// physics tasks + 1); the session's chore and every world's physics task meet at them between
// the two ticks of a two-tick frame.
#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/World/World.h"
