// The keyed collection: positions, keys, and the errors the program traps.
#include <gtest/gtest.h>

#include "platform/forms/core/Collection.h"

using namespace orvo::forms;

namespace {

// Trap returns true when the function finishes without an error, so 0 here means success and any
// other value is the trapped error number.
long errorOf(const std::function<void()>& f) { return Trap(f) ? 0 : Err().Number; }

}  // namespace

TEST(Collection, ItemsByPositionAndKeyInOrder) {
    Collection<int> c;
    c.Add(10, u"a");
    c.Add(20);
    c.Add(30, u"C");
    // The long 1L names a position and String(u"c") names a key. The order goes from 10, 20, 30 to
    // 5, 10, 20, 30 and then 5, 10, 20, 30, 25.
    c.AddBefore(5, u"first", 1L);
    c.AddAfter(25, u"", String(u"c"));
    ASSERT_EQ(c.Count(), 5);
    std::vector<int> seen;
    for (int v : c) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int>{5, 10, 20, 30, 25}));
    EXPECT_EQ(c.Item(u"A"), 10);  // keys compare without case
    EXPECT_EQ(c(u"c"), 30);
    EXPECT_EQ(c.Item(1), 5);
    // Removing an item closes the gap: 5, 20, 30, 25 remain, so position 2 is now 20.
    c.Remove(u"a");
    EXPECT_EQ(c.Item(2), 20);
    c.Remove(1);
    EXPECT_EQ(c.Item(1), 20);
    EXPECT_FALSE(c.Exists(u"a"));
    EXPECT_TRUE(c.Exists(u"C"));
    c.Add(40, u"a");  // a removed key is free again
    EXPECT_EQ(c(u"a"), 40);
}

TEST(Collection, ErrorsAreTheOnesTheProgramTraps) {
    Collection<String> c;
    c.Add(u"x", u"k");
    // All rows act on the same collection of one item, so position 2 is already past the end.
    struct Case {
        const char* what;
        std::function<void()> f;
        long number;
    } cases[] = {
        {"duplicate key", [&] { c.Add(u"y", u"K"); }, 457},
        {"missing key", [&] { c.Item(u"nope"); }, 5},
        {"remove missing key", [&] { c.Remove(u"nope"); }, 5},
        {"position 0", [&] { c.Item(0); }, 9},
        {"position past end", [&] { c.Item(2); }, 9},
        {"remove past end", [&] { c.Remove(3); }, 9},
        {"before a bad position", [&] { c.AddBefore(u"z", u"", 7L); }, 9},
        {"after a missing key", [&] { c.AddAfter(u"z", u"", String(u"q")); }, 5},
    };
    for (const Case& t : cases) EXPECT_EQ(errorOf(t.f), t.number) << t.what;
    EXPECT_EQ(c.Count(), 1);  // failed adds leave nothing behind
    // Err still holds the last row's failure, error 5, so adding a row at the end of the table
    // changes this text.
    EXPECT_EQ(Err().Description, u"Invalid procedure call or argument");
}

TEST(Collection, DuplicateKeyDescription) {
    Collection<int> c;
    c.Add(1, u"k");
    try {
        c.Add(2, u"k");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 457);
        EXPECT_EQ(e.Description(), u"This key is already associated with an element of this collection");
    }
}
