/*
 * Parses six fixed uuids during static initialisation and offers them as one ordered array.
 */
#include "VorlixCommon/Constants/BuiltInUuids.h"

const Uuid connectToolUuid = uuidFromString("8c7efc37-cd7c-4262-976e-39585f8527bf");
const Uuid sledgehammerUuid = uuidFromString("ed185725-ea12-43fc-9cd7-4295d0dbf88b");
const Uuid liftUuid = uuidFromString("5cc12f03-275e-4c8e-b013-79fc0f913e1b");
const Uuid paintToolUuid = uuidFromString("c60b9627-fc2b-4319-97c5-05921cb976c6");
const Uuid weldToolUuid = uuidFromString("fdb8b8be-96e7-4de0-85c7-d2f42e4f33ce");
const Uuid handbookUuid = uuidFromString("3384010e-bc1c-42bb-83ef-dbc78a1f9636");

const std::array<Uuid, 6>& builtInUuids()
{
    // Copied from the constants on the first call, which therefore belongs after static
    // initialisation. Position matters: index 2, liftUuid, answers to legacy id 20002.
    static const std::array<Uuid, 6> all = {
        connectToolUuid, sledgehammerUuid, liftUuid, paintToolUuid, weldToolUuid, handbookUuid};
    return all;
}
