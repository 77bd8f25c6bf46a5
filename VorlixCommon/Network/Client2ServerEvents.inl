#pragma once
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/NetworkIds.h"

template <typename Queue, typename Write, typename Send>
void Client2ServerEvents::drainQueue(Queue& queue, std::uint8_t id, Write&& write, Send& send)
{
    while (!queue.empty()) {
        BitStream message;
        message.write(id);
        const bool ok = write(message, queue.front());
        queue.pop_front();
        if (ok)
            send(message.getData(), std::uint32_t(message.getNumberOfBytesUsed()));
    }
}

template <typename Send>
void Client2ServerEvents::drain(Send&& send)
{
    auto record = [](BitStream& out, const auto& r) { writeRecord(out, r); return true; };
    auto u32 = [](BitStream& out, std::uint32_t value) { out.write(value); return true; };
    auto weld = [](std::uint8_t id) {
        return [id](BitStream& out, const WeldRequest& w) { writeWeld(out, id, w); return true; };
    };
    drainQueue(m_build, ID_C_BUILD_SHAPE, record, send);
    drainQueue(m_remove, ID_C_REMOVE_SHAPE, record, send);
    drainQueue(m_paint, ID_C_PAINT_SHAPE, record, send);
    drainQueue(m_paintJoint, ID_C_PAINT_JOINT, record, send);
    drainQueue(m_removeJoint, ID_C_REMOVE_JOINT, u32, send);
    drainQueue(m_placeLift, ID_C_PLACE_LIFT, record, send);
    drainQueue(m_clearLift, ID_C_CLEAR_LIFT, u32, send);
    drainQueue(m_hit, ID_C_HIT, record, send);
    drainQueue(m_connect, ID_C_CONNECTION, record, send);
    drainQueue(m_importCreation, ID_C_IMPORT_CREATION,
               [](BitStream& out, const ImportCreationRequest& r) { writeImportCreation(out, r); return true; }, send);
    drainQueue(m_exportCreation, ID_C_EXPORT_CREATION, u32, send);
    drainQueue(m_mergeBodies, ID_C_MERGE_BODIES, weld(ID_C_MERGE_BODIES), send);
    drainQueue(m_weldShapes, ID_C_WELD_SHAPES, weld(ID_C_WELD_SHAPES), send);
    drainQueue(m_weldJoint, ID_C_WELD_JOINT, weld(ID_C_WELD_JOINT), send);
    drainQueue(m_heldItem, ID_C_SET_HELD_ITEM,
               [](BitStream& out, const HeldItemRequest& r) { writeHeldItem(out, r); return true; }, send);
    drainQueue(m_createWorld, ID_C_CREATE_WORLD, u32, send);
    drainQueue(m_worldCreated, ID_C_WORLD_CREATED, u32, send);
    drainQueue(m_transactions, ID_C_CONTAINER_TRANSACTION,
               [](BitStream& out, const std::vector<TransactionRecord>& batch) {
                   if (writeTransactionBatch(out, batch))
                       return true;
                   LOG_ERROR("The number of transaction parameters exceed the maximum:", batch.size(), ">",
                             kMaxTransactionCount);
                   return false;
               },
               send);
}
