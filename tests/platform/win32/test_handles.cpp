/*
 * Checks that 32-bit handles and pointer tokens resolve only while their target is registered. A
 * table owns what add gives it, and get returns null for a handle that is foreign, stale or made
 * up. Tokens do the same for a pointer that stays owned by the caller.
 */
#include <gtest/gtest.h>

#include "platform/win32/handles.h"

namespace {

struct Thing {
    int value;
};

TEST(HandleTable, RefusesWrongKindFreedAndMadeUpHandles) {
    orvo::HandleTable<Thing> pens(orvo::HandleKind::Pen);
    orvo::HandleTable<Thing> brushes(orvo::HandleKind::Brush);
    uint32_t h = pens.add(std::make_unique<Thing>(Thing{7}));
    ASSERT_NE(h, 0u);
    ASSERT_NE(pens.get(h), nullptr);
    EXPECT_EQ(pens.get(h)->value, 7);
    EXPECT_EQ(brushes.get(h), nullptr);  // foreign kind
    EXPECT_EQ(pens.get(0), nullptr);
    EXPECT_EQ(pens.get(h + 1), nullptr);  // slot never issued
    EXPECT_EQ(pens.get(0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(pens.destroy(h));
    EXPECT_EQ(pens.get(h), nullptr);  // stale
    EXPECT_FALSE(pens.destroy(h));    // double free refused
    uint32_t h2 = pens.add(std::make_unique<Thing>(Thing{8}));
    EXPECT_NE(h2, h);  // the reused slot has a new generation
    // The old handle stays dead although its slot now holds the second object.
    EXPECT_EQ(pens.get(h), nullptr);
    EXPECT_EQ(pens.live(), 1u);
    EXPECT_TRUE(pens.destroy(h2));
}

TEST(PointerToken, ResolvesUntilRevoked) {
    int x = 5;
    uint32_t t = orvo::RegisterPointer(&x);
    PointerToken32 field{t};
    EXPECT_EQ(field.get(), &x);
    orvo::RevokePointer(t);
    EXPECT_EQ(field.get(), nullptr);
}

}  // namespace
