/*
 * Creates both tick barriers with 1, matching zero physics tasks plus one.
 */
#include "game/Application/TaskBridge.h"

Barrier g_tickDoneBarrier(1);
Barrier g_tickResumeBarrier(1);
