/*
 * Checks the ring-buffer Queue: elements go in at the back and come out at the front, and the used
 * part may wrap past the end of the buffer. Each test brings the start and the count to a chosen
 * layout, then pushes, grows or indexes and compares the order that comes out. Growth either
 * repacks the elements or, in the keep-positions mode, tries to leave the start alone.
 */
#include "VorlixCommon/Framework/Queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Empties the queue front to back, so the caller can compare the order but finds nothing left
// afterwards.
std::vector<int> drainQueue(Queue<int>& queue)
{
    std::vector<int> out;
    while (!queue.empty()) out.push_back(queue.pop());
    return out;
}

TEST(RingQueue, NewQueueGrowsByOneAndReadsFromBothEnds)
{
    Queue<std::string> queue;
    EXPECT_EQ(queue.capacity(), 1);
    EXPECT_EQ(queue.growthStep(), 1);
    queue.push("A");
    queue.push("B");
    EXPECT_EQ(queue.capacity(), 2);
    EXPECT_EQ(queue.pop(), "A");
    EXPECT_EQ(queue.at(0), "B");
    // Negative indexes count from the back, so with one element left -1 and 0 name the same one.
    EXPECT_EQ(queue.at(-1), "B");
    EXPECT_EQ(queue.count(), 1);
}

TEST(RingQueue, PushAfterPopsWrapsToTheFrontOfTheBuffer)
{
    Queue<int> queue(3, 1);
    queue.push(1);
    queue.push(2);
    queue.push(3);
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.pop(), 2);
    queue.push(4);
    queue.push(5);  // slot (2 + 2) mod 3 = 1
    EXPECT_EQ(queue.capacity(), 3);
    EXPECT_EQ(queue.start(), 2);
    EXPECT_EQ(queue.at(1), 4);
    EXPECT_EQ(queue.at(-1), 5);
    EXPECT_EQ(drainQueue(queue), (std::vector<int>{3, 4, 5}));
}

TEST(RingQueue, SixteenPushesGrowOnceByTheStepAndKeepOrder)
{
    Queue<int> queue;
    queue.init(15, 15);
    for (int i = 0; i < 16; ++i) queue.push(i);
    // The first 15 fill the buffer; the sixteenth adds one step, 15 + 15 = 30.
    EXPECT_EQ(queue.capacity(), 30);
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(i);
    EXPECT_EQ(drainQueue(queue), expected);
}

TEST(RingQueue, KeepPositionsGrowthLeavesTheStartWhereItWas)
{
    Queue<int> queue;
    queue.init(10, 10, true);
    for (int i = -8; i < 2; ++i) queue.push(i);
    // Pops -8 to -1, which leaves 0 and 1 in slots 8 and 9, so the next two pushes wrap.
    for (int i = 0; i < 8; ++i) queue.popFront();
    queue.push(2);
    queue.push(3);  // slots 8, 9, 0, 1
    ASSERT_EQ(queue.start(), 8);
    ASSERT_EQ(queue.count(), 4);
    queue.reserve(20);
    EXPECT_EQ(queue.capacity(), 20);
    // With the start still at 8 in a buffer of 20, the wrapped 2 and 3 have to follow in slots 10
    // and 11.
    EXPECT_EQ(queue.start(), 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(queue.at(i), i);
    queue.push(4);
    EXPECT_EQ(drainQueue(queue), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RingQueue, KeepPositionsFallsBackToOrderWhenTheStepIsTooSmall)
{
    Queue<int> queue(4, 1, true);
    for (int i = 0; i < 4; ++i) queue.push(i);
    queue.popFront();
    queue.popFront();
    queue.push(4);
    queue.push(5);  // full with start 2: two elements wrapped, but growth adds one slot
    queue.push(6);
    // One new slot cannot take both wrapped elements behind the old end, so only the order is
    // promised here, not the start.
    EXPECT_EQ(queue.capacity(), 5);
    EXPECT_EQ(drainQueue(queue), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST(RingQueue, IndexingFoldsNegativesAndEmptyQueuesGiveTheEmptyElement)
{
    Queue<int> queue(3, 1);
    for (int i : {10, 20, 30}) queue.push(i);
    EXPECT_EQ(queue.at(-1), 30);
    EXPECT_EQ(queue.at(-3), 10);
    EXPECT_EQ(queue.at(-4), 30);
    // The index is folded by the count of 3: -4 and -7 both end up at -1, the newest element.
    EXPECT_EQ(queue.at(-7), 30);

    Queue<std::string> empty;
    EXPECT_EQ(empty.at(-1), "");
    EXPECT_EQ(empty.at(0), "");
    EXPECT_EQ(empty.pop(), "");
    // Popping an empty queue must not take the count below zero, or the push that follows would
    // land wrongly.
    empty.popFront();
    EXPECT_EQ(empty.count(), 0);
    empty.push("x");
    EXPECT_EQ(empty.at(-1), "x");
}

TEST(RingQueue, InitOnlyTakesEffectOnAnEmptyQueue)
{
    Queue<int> queue;
    queue.push(7);
    queue.init(16, 8);
    // The queue still holds 7, so init was ignored.
    EXPECT_EQ(queue.capacity(), 1);
    EXPECT_EQ(queue.pop(), 7);
    queue.init(16, 0);
    EXPECT_EQ(queue.capacity(), 16);
    // A growth step of 0 is raised to 1, since a full queue could otherwise never grow.
    EXPECT_EQ(queue.growthStep(), 1);
}

}  // namespace
