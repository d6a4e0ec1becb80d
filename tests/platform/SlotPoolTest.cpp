// The slot pool behind objects, routines, tasks and tweens: stale ids stay dead when a slot is
// reused, freed slots are reused last-freed first, the generation never wraps to 0.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Ids.h"
#include "platform/SlotPool.h"

namespace upshot {
namespace {

using Pool = SlotPool<std::string, ObjectId>;

// Both ids share an index, so only the generation tells them apart. Every access through the old
// id has to fail while the new value stays reachable.
TEST(SlotPoolTest, AnIdOutlivesItsValueWithoutNamingTheNextOne) {
    Pool pool;
    const ObjectId first = pool.Add("first");
    EXPECT_EQ(pool.Remove(first), "first") << "the value is handed back";
    const ObjectId second = pool.Add("second");
    ASSERT_EQ(second.Index, first.Index) << "the freed slot is reused";

    EXPECT_EQ(pool.Get(first), nullptr) << "the stale id resolves to nothing";
    ASSERT_NE(pool.Get(second), nullptr);
    EXPECT_EQ(*pool.Get(second), "second");
    // Removing through a stale id returns a default-constructed value, here an empty string, and
    // leaves the slot's present value and the count alone.
    EXPECT_EQ(pool.Remove(first), "") << "a stale id frees nothing";
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_NE(pool.Get(second), nullptr);

    EXPECT_EQ(pool.Get(ObjectId{}), nullptr) << "null";
    EXPECT_EQ(pool.Get(ObjectId{40, 1}), nullptr) << "an index never handed out";
}

// Freed slots behave as a stack. With four values made and slots 1, 3 and 2 freed in that order,
// the next adds take 2, 3 and 1, and only the fourth opens slot 5.
TEST(SlotPoolTest, FreedSlotsAreReusedLastFreedFirst) {
    struct Case {
        const char* name;
        int made;                    // values added first, slots 1..made
        std::vector<int> freed;      // slots freed, in this order
        std::vector<uint32_t> next;  // the slots the following adds take
    };
    const Case cases[] = {
        {"one freed", 3, {2}, {2, 4}},
        {"last freed first", 4, {1, 3, 2}, {2, 3, 1, 5}},
        {"all freed", 2, {1, 2}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool;
        // Slots count from 1, so a null id fills position 0 and ids[slot] is the id of that slot.
        std::vector<ObjectId> ids{ObjectId{}};
        for (int i = 0; i < c.made; ++i) ids.push_back(pool.Add("v" + std::to_string(i)));
        for (int slot : c.freed) pool.Remove(ids[size_t(slot)]);
        EXPECT_EQ(pool.Count(), size_t(c.made) - c.freed.size());
        std::vector<uint32_t> taken;
        for (size_t i = 0; i < c.next.size(); ++i) taken.push_back(pool.Add("new").Index);
        EXPECT_EQ(taken, c.next);
        // End is one past the highest slot ever used. In the second case that is 4 + 1 plus 4 - 3,
        // so 6. The subtraction is unsigned, so a case must list at least as many adds as frees.
        EXPECT_EQ(pool.End(), uint32_t(c.made + 1) + uint32_t(c.next.size() - c.freed.size()))
            << "the storage grows only when no slot is free";
        // By now every freed slot has been taken again, and the old ids must still resolve to
        // nothing.
        for (int slot : c.freed) EXPECT_EQ(pool.Get(ids[size_t(slot)]), nullptr);
    }
}

// The walk starts at 1 because slot 0 is not handed out, and it has to test each result of At,
// which is null for a free slot such as b's.
TEST(SlotPoolTest, AWalkVisitsLiveSlotsInSlotOrder) {
    Pool pool;
    const ObjectId a = pool.Add("a");
    const ObjectId b = pool.Add("b");
    pool.Add("c");
    pool.Remove(b);
    std::string seen;
    for (uint32_t i = 1; i < pool.End(); ++i)
        if (const std::string* v = pool.At(i)) seen += *v;
    EXPECT_EQ(seen, "ac");
    EXPECT_EQ(pool.IdAt(a.Index), a);
    EXPECT_EQ(pool.Get(pool.IdAt(b.Index)), nullptr) << "a free slot's id is stale";
}

/// A one-byte generation makes the wrap reachable.
struct SmallId {
    uint32_t Index = 0;
    uint8_t Generation = 0;
};

TEST(SlotPoolTest, TheGenerationSkipsZeroWhenItWraps) {
    SlotPool<int, SmallId> pool;
    SmallId id = pool.Add(0);
    const SmallId first = id;
    std::vector<int> generations;
    // With a single slot, each turn frees it and takes it again, raising the generation by one.
    // The first id has generation 1, so turn n yields n + 2: turn 253 gives 255, and turn 254
    // would give 256, which wraps past 0 to 1.
    for (int turn = 0; turn < 256; ++turn) {
        pool.Remove(id);
        id = pool.Add(turn);
        ASSERT_EQ(id.Index, first.Index);
        // Generation 0 belongs to the null id, so a live slot must not carry it.
        ASSERT_NE(id.Generation, 0) << "turn " << turn;
        generations.push_back(id.Generation);
    }
    EXPECT_EQ(generations[253], 255);
    EXPECT_EQ(generations[254], 1) << "255 wraps to 1, not 0";
    // A full turn later the first id names the slot again: the documented limit.
    EXPECT_EQ(generations[254], first.Generation);
}

// A unique_ptr cannot be copied, so this compiles only if the pool moves values in and out.
TEST(SlotPoolTest, MoveOnlyValuesAreHandedBackWhole) {
    SlotPool<std::unique_ptr<int>, ObjectId> pool;
    const ObjectId id = pool.Add(std::make_unique<int>(7));
    std::unique_ptr<int> back = pool.Remove(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, 7);
    const ObjectId next = pool.Add(nullptr);
    // Get returns a pointer to the stored unique_ptr. That pointer is valid, while the unique_ptr
    // it leads to is empty.
    EXPECT_EQ(*pool.Get(next), nullptr) << "the reused slot starts empty";
}

}  // namespace
}  // namespace upshot
