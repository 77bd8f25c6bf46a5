#pragma once
// The task runner and the two tick barriers as the shell uses them.
#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/TaskManager.h"

// Armed by the session's synchronized update with (scheduled physics tasks + 1); the session's
// chore and every world's physics task meet at them between the two ticks of a two-tick frame.
extern Barrier g_tickDoneBarrier;
extern Barrier g_tickResumeBarrier;
