// Pointer tokens that carry their kind and block size, and scopes that revoke
// everything they registered at once.
#include <gtest/gtest.h>

#include "platform/win32/handles.h"

namespace {

using orvo::PointerKind;

TEST(PointerKinds, KindAndSizeAreChecked) {
    char block[64] = {};
    const uint32_t t = orvo::RegisterPointer(block, PointerKind::Bits, sizeof block);
    EXPECT_EQ(orvo::ResolvePointer(t, PointerKind::Bits, 64), block);
    EXPECT_EQ(orvo::ResolvePointer(t, PointerKind::Bits, 0), block);
    EXPECT_EQ(orvo::ResolvePointer(t, PointerKind::Bits, 65), nullptr) << "past the block";
    EXPECT_EQ(orvo::ResolvePointer(t, PointerKind::BitmapInfo, 4), nullptr) << "another kind";
    EXPECT_EQ(orvo::PointerBlockSize(t), 64u);
    EXPECT_EQ(orvo::ResolvePointer(t), block) << "the plain form still serves byte buffers";
    orvo::RevokePointer(t);
    EXPECT_EQ(orvo::ResolvePointer(t, PointerKind::Bits, 1), nullptr);
    EXPECT_EQ(orvo::PointerBlockSize(t), 0u);

    // The plain registration has no kind and no known size.
    const uint32_t plain = orvo::RegisterPointer(block);
    EXPECT_EQ(orvo::ResolvePointer(plain), block);
    EXPECT_EQ(orvo::ResolvePointer(plain, PointerKind::Bytes, 1), nullptr);
    orvo::RevokePointer(plain);

    // Data sets resolve only for a receiver that asks for one.
    const uint32_t set = orvo::RegisterPointer(block, PointerKind::DataSet, 8);
    EXPECT_EQ(orvo::ResolvePointer(set), nullptr);
    EXPECT_EQ(orvo::ResolvePointer(set, PointerKind::DataSet, 8), block);
    orvo::RevokePointer(set);
}

TEST(PointerKinds, ScopeRevokesEverythingItRegistered) {
    int a = 1, b = 2, c = 3;
    uint32_t ta = 0, tb = 0;
    const uint32_t other = orvo::RegisterPointer(&c, PointerKind::Bytes, sizeof c);
    {
        orvo::PointerScope scope;
        ta = scope.Register(&a, PointerKind::Bytes, sizeof a);
        tb = scope.Register(&b, PointerKind::Bytes, sizeof b);
        orvo::RevokePointer(tb);  // one by one is fine too
        EXPECT_EQ(orvo::ResolvePointer(ta, PointerKind::Bytes, 4), &a);
        scope.RevokeAll();
        EXPECT_EQ(orvo::ResolvePointer(ta, PointerKind::Bytes, 4), nullptr);
        ta = scope.Register(&a, PointerKind::Bytes, sizeof a);
    }
    EXPECT_EQ(orvo::ResolvePointer(ta, PointerKind::Bytes, 4), nullptr) << "gone with its scope";
    EXPECT_EQ(orvo::ResolvePointer(other, PointerKind::Bytes, 4), &c) << "other owners keep theirs";
    orvo::RevokePointer(other);
}

}  // namespace
