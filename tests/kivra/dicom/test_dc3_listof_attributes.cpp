/*
 * Checks the list that keeps a data set's attributes in tag order, together with its getters, the
 * functional group look-up and the dump lines. Insert sorts by group and then element, and puts
 * equal tags after those already there. The list has one cursor, which First, NextAttribute and
 * FindAttribute move, so a look-up in the middle of a walk changes where the walk goes on. The
 * tests hand over attributes made with new and do not delete them. Where the order of calls
 * matters, a plain vector is kept in step as the reference.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherWordString.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3SignedShort.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3OtherByteString.h"

namespace {
std::vector<uint32_t> Order(DC3ListofAttributes& ds) {
    std::vector<uint32_t> tags;
    for (DC3Attribute* a = ds.First(); a; a = ds.NextAttribute()) tags.push_back(a->GetTag().Value());
    return tags;
}

// Wraps each data set in an item, in the order given; the functional group test depends on this,
// since an item's place decides which frame it belongs to. The pointers pass to the sequence and
// the callers do not free them.
DC3SequenceOfItems* SequenceWithItems(DC3Tag tag, std::vector<DC3ListofAttributes*> items) {
    auto* sq = new DC3SequenceOfItems(tag);
    for (DC3ListofAttributes* ds : items) {
        auto* item = new DC3Item;
        item->dataSet = ds;
        sq->AppendItem(item);
    }
    return sq;
}
}  // namespace

TEST(DC3ListofAttributes, KeepsTagOrder) {
    DC3ListofAttributes ds;
    ds.Insert(new DC3PersonName(DC3Tag(0x0010, 0x0010), "Doe^John"));
    ds.Insert(new DC3CodeString(DC3Tag(0x0008, 0x0060), "CT"));
    ds.Insert(new DC3Date(DC3Tag(0x0008, 0x0020), "20240101"));
    ds.Insert(new DC3CodeString(DC3Tag(0x0008, 0x0060), "MR"));  // equal tag goes after
    ds.Insert(new DC3LongString(DC3Tag(0x0009, 0x0010), "ACME"));
    // Order is by group first, although the packed numbers say otherwise: (0008,0060) is
    // 0x00600008 and (0010,0010) is 0x00100010, yet the former comes first.
    EXPECT_EQ(Order(ds), (std::vector<uint32_t>{DC3TAG(0x0008, 0x0020), DC3TAG(0x0008, 0x0060), DC3TAG(0x0008, 0x0060),
                                                DC3TAG(0x0009, 0x0010), DC3TAG(0x0010, 0x0010)}));
    EXPECT_STREQ(ds.GetText(DC3TAG(0x0008, 0x0060), ""), "CT");  // first of the equal tags
    ds.RemovePrivate();
    // Removes both attributes with this tag, not just the first; RemovePrivate has already dropped
    // the one in odd group 0009.
    ds.RemoveAttribute(DC3TAG(0x0008, 0x0060));
    EXPECT_EQ(Order(ds), (std::vector<uint32_t>{DC3TAG(0x0008, 0x0020), DC3TAG(0x0010, 0x0010)}));
    EXPECT_EQ(ds.Insert(nullptr), 1);
    ds.ReplaceAttribute(new DC3Date(DC3Tag(0x0008, 0x0020), "20250101"));
    EXPECT_STREQ(ds.GetText(DC3TAG(0x0008, 0x0020), ""), "20250101");
    EXPECT_EQ(ds.Count(), 2u);
}

// Any insertion order, with removals between, gives the stable tag order.
TEST(DC3ListofAttributes, AnyInsertionOrderEndsSorted) {
    // The fixed seed gives the same sequence in each run, so a failure can be repeated. The shift
    // drops the low bits, which have short periods in a generator of this kind.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<std::vector<uint16_t>> orders;
    std::vector<uint16_t> interleaved, reversed, random;
    // Gives 100, 1, 102, 3 and so on, so that successive inserts land by turns in the upper and
    // the lower half of the list.
    for (uint16_t i = 0; i < 40; ++i) interleaved.push_back(uint16_t(i % 2 ? i : 100 + i));
    for (uint16_t i = 40; i > 0; --i) reversed.push_back(i % 7);  // with equal tags
    for (int i = 0; i < 60; ++i) random.push_back(uint16_t(next() % 25));
    orders = {interleaved, reversed, random};
    for (const std::vector<uint16_t>& order : orders) {
        DC3ListofAttributes ds;
        std::vector<std::pair<uint16_t, int>> expected;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == order.size() / 2) {  // frees nodes the walk may remember
                // Drops all entries with the first tag inserted, from the list and from the
                // reference alike; later inserts may bring the tag back.
                ds.RemoveAttribute(DC3TAG(0x0010, order[0]));
                std::erase_if(expected, [&](const auto& e) { return e.first == order[0]; });
            }
            // The value is the insertion number, which tells equal tags apart when the walk reads
            // it back with GetInt.
            ds.Insert(new DC3IntegerString(DC3Tag(0x0010, order[i]), std::to_string(i).c_str()));
            expected.emplace_back(order[i], int(i));
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<uint16_t, int>> got;
        for (DC3Attribute* a = ds.First(); a; a = ds.NextAttribute())
            got.emplace_back(a->GetTag().element, a->GetInt());
        EXPECT_EQ(got, expected);
    }
}

TEST(DC3ListofAttributes, GettersFallBackToTheDefault) {
    DC3ListofAttributes ds;
    const uint16_t empty[] = {0};
    ds.Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0011), 0, 0, empty));  // present, no value
    ds.Insert(new DC3CodeString(DC3Tag(0x0008, 0x0060), "CT"));
    ds.Insert(new DC3IntegerString(DC3Tag(0x0020, 0x0013), "512"));
    const int16_t ss[] = {-7};
    ds.Insert(new DC3SignedShort(DC3Tag(0x0028, 0x0106), 2, 1, ss));
    // The cast makes the 0 a number; a bare literal 0 could also convert to the text pointer that
    // the constructor above takes.
    ds.Insert(new DC3CodeString(DC3Tag(0x0008, 0x0070), uint32_t(0)));
    const char* twoValues[] = {"", "B"};
    ds.Insert(new DC3CodeString(DC3Tag(0x0008, 0x0080), 2, twoValues));

    EXPECT_EQ(ds.GetUShort(DC3TAG(0x0028, 0x0010), 0), 0);  // missing
    EXPECT_EQ(ds.GetUShort(DC3TAG(0x0028, 0x0011), 7), 7);  // no value
    int32_t v = 0;
    EXPECT_EQ(ds.GetIntValue(DC3TAG(0x0008, 0x0060), &v), -1);  // CS is not numeric
    EXPECT_EQ(ds.GetIntValue(DC3TAG(0x0020, 0x0013), &v), 0);
    EXPECT_EQ(v, 512);
    // The element is present with a value, but its type lacks this form: the result is 0 and not
    // the default 9, which is for missing elements and those without a value.
    EXPECT_EQ(ds.GetUShort(DC3TAG(0x0028, 0x0106), 9), 0);  // SS has no u16 form
    EXPECT_EQ(ds.GetFloat(DC3TAG(0x0028, 0x0106), 9.0f), 0.0f);
    EXPECT_EQ(ds.GetInt(DC3TAG(0x0028, 0x0106), 9), -7);
    EXPECT_STREQ(ds.GetText(DC3TAG(0x0008, 0x0070), "dflt"), "dflt");
    // An empty first value is still a value, so it is returned instead of the default; the element
    // above has no value at all.
    EXPECT_STREQ(ds.GetText(DC3TAG(0x0008, 0x0080), "dflt"), "");
    char* text = nullptr;
    // On success the text is a new array, to be freed by the caller with delete[]; the return is
    // 0, or -1 when the element is missing.
    ASSERT_EQ(ds.GetTextValue(DC3TAG(0x0028, 0x0106), &text), 0);
    EXPECT_STREQ(text, "-7");
    delete[] text;
    EXPECT_EQ(ds.GetTextValue(DC3TAG(0x0028, 0x0010), &text), -1);
}

TEST(DC3ListofAttributes, FunctionalGroups) {
    // Builds the item of one frame: a data set whose sequence (0028,9110) holds an inner data set
    // with the thickness.
    auto macro = [](const char* thickness) {
        auto* inner = new DC3ListofAttributes;
        inner->Insert(new DC3DecimalString(DC3Tag(0x0018, 0x0050), thickness));
        auto* item = new DC3ListofAttributes;
        item->Insert(SequenceWithItems(DC3Tag(0x0028, 0x9110), {inner}));
        return item;
    };
    DC3ListofAttributes ds;
    // (5200,9230) holds one item per frame and (5200,9229) the item shared by all frames. Frames
    // count from 1, so frame 2 reads the second item.
    ds.Insert(SequenceWithItems(DC3Tag(0x5200, 0x9230), {macro("1"), macro("2")}));
    ds.Insert(SequenceWithItems(DC3Tag(0x5200, 0x9229), {macro("5")}));
    auto thickness = [&](uint32_t frame) {
        DC3ListofAttributes* g = FindFunctionalGroup(&ds, DC3Tag(0x0028, 0x9110), frame);
        return std::string(g ? g->GetText(DC3TAG(0x0018, 0x0050), "top") : "null");
    };
    EXPECT_EQ(thickness(1), "1");
    EXPECT_EQ(thickness(2), "2");
    EXPECT_EQ(thickness(3), "5");  // past the per-frame items: the shared group
    EXPECT_EQ(thickness(0), "5");
    DC3ListofAttributes plain;
    // Without either sequence the data set itself is returned, so the caller can read the element
    // from it directly.
    EXPECT_EQ(FindFunctionalGroup(&plain, DC3Tag(0x0028, 0x9110), 1), &plain);
}

TEST(DC3Dump, LinesAndValues) {
    struct Case {
        const char* name;
        std::unique_ptr<DC3Attribute> a;
        const char* values;
        const char* line;
    };
    const uint16_t rows = 512;
    const uint8_t ob[] = {0x00, 0x01, 0xFF};
    std::vector<Case> cases;
    // In a line the VR after the tag comes from the dictionary and the one in VR=<> from the
    // attribute, which is why pixel data shows both OX and OW. VL is in hex.
    cases.push_back({"US", std::make_unique<DC3UnsignedShort>(DC3Tag(0x0028, 0x0010), rows), "512",
                     "(0028,0010) US Rows \t VR=<US>   VL=<2>  [512]\n"});
    cases.push_back({"CS",
                     std::make_unique<DC3CodeString>(DC3Tag(0x0008, 0x0008), 2,
                                                     std::array<const char*, 2>{"ORIGINAL", "PRIMARY"}.data()),
                     "ORIGINAL\\PRIMARY", "(0008,0008) CS ImageType \t VR=<CS>   VL=<10>  <ORIGINAL\\PRIMARY> \n"});
    // The UID has 25 characters and is padded to 26, hex 1a. PrintValues gives its name, the line
    // the UID itself.
    cases.push_back({"UI", std::make_unique<DC3UniqueIdentifier>(DC3Tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.2"),
                     "[CT Image Storage]",
                     "(0008,0016) UI SOPClassUID \t VR=<UI>   VL=<1a>  <1.2.840.10008.5.1.4.1.1.2> \n"});
    cases.push_back({"AT", std::make_unique<DC3AttributeTag>(DC3Tag(0x0028, 0x0009), DC3Tag(0x0028, 0x0009)), "(28,9)",
                     "(0028,0009) AT FrameIncrementPointer \t VR=<AT>   VL=<4>  (28,9)\n"});
    cases.push_back({"OB", std::make_unique<DC3OtherByteString>(DC3Tag(0x0009, 0x1001), 3, ob), "00,01,ff",
                     "(0009,1001) un  \t VR=<OB>   VL=<3>  [00,01,ff]\n"});
    cases.push_back({"OW", std::make_unique<DC3OtherWordString>(DC3Tag(0x7FE0, 0x0010), DC3_UNDEFINED_LENGTH), "",
                     "(7fe0,0010) OX PixelData \t VR=<OW>   VL=<ffffffff>  \n"});
    // A sequence's line ends without a newline, and a new sequence has the undefined length.
    cases.push_back({"SQ", std::make_unique<DC3SequenceOfItems>(DC3Tag(0x0008, 0x1140)), "",
                     "(0008,1140) SQ ReferencedImageSequence \t VR=<SQ>   VL=<ffffffff>  "});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream v, l;
        c.a->PrintValues(v);
        c.a->PrintLine(l);
        EXPECT_EQ(v.str(), c.values);
        EXPECT_EQ(l.str(), c.line);
    }
}

// Look-ups remember where earlier ones (hits and misses) stopped: whatever the
// order of look-ups, inserts and removals, each finds what the list holds, the
// first of equal tags included.
TEST(DC3ListofAttributes, LookUpsInAnyOrderFindWhatTheListHolds) {
    DC3ListofAttributes ds;
    std::vector<std::pair<uint32_t, std::string>> reference;  // in list order
    // 5 groups by 7 elements give 35 tags, few enough for 3000 steps to meet the same tags again
    // and again. For k = 8 the tag is (000E,0010).
    auto tagOf = [](unsigned k) { return DC3TAG(uint16_t(0x0008 + 2 * (k % 5)), uint16_t(0x0010 * (k % 7))); };
    unsigned seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    int serial = 0;
    for (int step = 0; step < 3000; ++step) {
        const unsigned k = next();
        const uint32_t tag = tagOf(k);
        const unsigned action = next() % 8;
        if (action == 0) {
            const std::string text = "V" + std::to_string(++serial);
            ds.Insert(new DC3LongString(DC3Tag(tag), text.c_str()));
            // Steps past smaller and equal tags, so a new entry goes after its equals. The
            // comparison needs DC3Tag, since the packed numbers would sort by element first.
            auto at = reference.begin();
            while (at != reference.end() && !(DC3Tag(tag) < DC3Tag(at->first))) ++at;
            reference.insert(at, {tag, text});
        } else if (action == 1) {
            ds.RemoveAttribute(DC3Tag(tag));
            std::erase_if(reference, [&](const auto& e) { return e.first == tag; });
        } else {
            const char* want = nullptr;
            for (const auto& e : reference)
                if (e.first == tag) {
                    want = e.second.c_str();
                    break;
                }
            DC3Attribute* found = ds.FindAttribute(DC3Tag(tag));
            ASSERT_EQ(found != nullptr, want != nullptr) << "step " << step;
            if (want) {
                // Asks for the same tag a second time; as each text has its own serial number, it
                // also shows that the first of equal tags was found.
                EXPECT_STREQ(ds.GetText(DC3Tag(tag), ""), want) << "step " << step;
            }
        }
    }
    EXPECT_EQ(ds.Count(), uint32_t(reference.size()));
}

// A list read in tag order (equal tags side by side, as a file holds them) is
// looked up without walking it: each look-up, in any order, finds the first of
// its tag and leaves the cursor there for the walk on, a miss leaves none; an
// insert out of order or a removal later changes nothing of what is found.
TEST(DC3ListofAttributes, ALookUpInAListReadInOrderFindsTheFirstOfItsTag) {
    DC3ListofAttributes ds;
    std::vector<std::pair<uint32_t, std::string>> reference;  // in list order
    // Elements 0010 to 00F0 in each group, with two copies where the element is a multiple of
    // 0x30, make 20 entries per group.
    for (uint16_t group : {0x0008, 0x0010, 0x0020, 0x0028})
        for (uint16_t element = 0x0010; element < 0x0100; element += 0x0010)
            for (int copy = 0; copy < (element % 0x0030 == 0 ? 2 : 1); ++copy) {
                const std::string text =
                    std::to_string(group) + "-" + std::to_string(element) + "-" + std::to_string(copy);
                ds.Insert(new DC3LongString(DC3Tag(group, element), text.c_str()));
                reference.emplace_back(DC3TAG(group, element), text);
            }
    auto check = [&](const char* when) {
        // The seed restarts here, so the three calls probe the same 400 tags.
        unsigned seed = 11;
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint16_t group = uint16_t(0x0006 + 2 * ((seed >> 8) % 14));
            // Probes are multiples of 8 up to 0108, while the list was read with multiples of
            // 0x10, so they also fall between held elements and outside their range.
            const uint16_t element = uint16_t(0x0008 * ((seed >> 16) % 34));
            const uint32_t tag = DC3TAG(group, element);
            auto first =
                std::find_if(reference.begin(), reference.end(), [&](const auto& e) { return e.first == tag; });
            DC3Attribute* found = ds.FindAttribute(DC3Tag(tag));
            ASSERT_EQ(found != nullptr, first != reference.end()) << when << " " << std::hex << tag;
            if (!found) {
                EXPECT_EQ(ds.Current(), nullptr) << when;
                continue;
            }
            EXPECT_EQ(found->GetTag().Value(), tag) << when;
            EXPECT_EQ(ds.Current(), found) << when;
            EXPECT_STREQ(ds.GetText(DC3Tag(tag), ""), first->second.c_str()) << when;
            // Looked up again so that the cursor stands on the tag, whatever GetText did with it.
            // If the tag has two copies, the walk on gives the second.
            ds.FindAttribute(DC3Tag(tag));
            DC3Attribute* after = ds.NextAttribute();
            if (std::next(first) == reference.end()) {
                EXPECT_EQ(after, nullptr) << when;
            } else {
                ASSERT_NE(after, nullptr) << when;
                EXPECT_EQ(after->GetTag().Value(), std::next(first)->first) << when;
            }
        }
    };
    check("read in order");
    ds.Insert(new DC3LongString(DC3Tag(0x0010, 0x0011), "inserted"));
    reference.insert(std::find_if(reference.begin(), reference.end(),
                                  [](const auto& e) { return DC3Tag(0x0010, 0x0011) < DC3Tag(e.first); }),
                     {DC3TAG(0x0010, 0x0011), "inserted"});
    check("after an insert out of order");
    // 0030 is one of the doubled elements, so both copies must go.
    ds.RemoveAttribute(DC3Tag(0x0020, 0x0030));
    std::erase_if(reference, [](const auto& e) { return e.first == DC3TAG(0x0020, 0x0030); });
    check("after a removal");
}
