// Orientation letters at the edge centres and their map under flips and
// rotations; mammography view labels and where the label is drawn.
#include <gtest/gtest.h>

#include "orvoview/viewer/engine/MammoLabel.h"
#include "orvoview/viewer/engine/Orientation.h"
#include "toptext_support.h"

namespace {

using namespace toptext_test;
using orvoview::viewer::clsTopTextColl;
using orvoview::viewer::OppositeOrientation;
using orvoview::viewer::OrientationLetters;

// Positive x, y and z give L, P and H, negative ones R, A and F. The letters come in falling order
// of magnitude and zero components give none: (0.5, 0.3, -0.2) is LPF. A tie stops the list where
// it occurs, so (0.6, 0.6, 0.5) gives nothing at all, not even the H.
TEST(Orientation, LettersOfADirection) {
    struct Case {
        float x, y, z;
        const char16_t* letters;
    } cases[] = {
        {1, 0, 0, u"L"},
        {-1, 0, 0, u"R"},
        {0, 1, 0, u"P"},
        {0, -1, 0, u"A"},
        {0, 0, 1, u"H"},
        {0, 0, -1, u"F"},
        {0.8f, 0.6f, 0, u"LP"},
        {-0.8f, -0.6f, 0, u"RA"},
        {0.7071f, 0.7071f, 0, u""},  // equal magnitudes end the letters
        {0.6f, 0.6f, 0.5f, u""},
        {0.5f, 0.3f, -0.2f, u"LPF"},
        {0.0001f, 0.0001f, 0.00005f, u""},
        {0.0002f, 0, 0, u"L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
        EXPECT_EQ(OrientationLetters(c.x, c.y, c.z), c.letters);
    }
    // Each letter is replaced by its opposite and the order is kept. Characters that are not one
    // of the six capitals are dropped, so L?A gives RP and a small l gives nothing.
    EXPECT_EQ(OppositeOrientation(u"LPH"), u"RAF");
    EXPECT_EQ(OppositeOrientation(u"l"), u"");
    EXPECT_EQ(OppositeOrientation(u"L?A"), u"RP");
}

struct Edges : ::testing::Test {
    orvo_test::FakeHandles handles;
    TextCell cell{handles};
    std::shared_ptr<orvoview::clsImage> rec = Record();
    orvoview::clsExam exam;
    int32_t fontID = 0;
    clsTopTextColl c;

    // AddImage works from what TTrec asks for, so the item must be added first. Items pile up over
    // repeated calls, and a test that builds again has to clear TTrec in between.
    void Build() {
        c.TTrec.Add(u"Special.DCMOrientation", 0, 0, u"", true);
        c.AddImage(cell, u"", u"", u"", *rec, fontID, exam);
    }
    std::u16string Shown() {  // top, right, bottom, left
        // The text positions are 4 top, 5 bottom, 6 left and 7 right; they are read here in
        // clockwise order, so a rotation shows as a shift of the list.
        return cell.Text(4, 1) + u"," + cell.Text(7, 1) + u"," + cell.Text(5, 1) + u"," + cell.Text(6, 1);
    }
};

// The first three values are the direction of the rows and name the right edge, the last three
// that of the columns and name the bottom; left and top get the opposites. Axial: row (1, 0, 0)
// gives L and R, column (0, 1, 0) gives P and A. In the text case the unreadable row counts as
// zero and the column still reads as (1, 0, 0), hence L at the bottom and R at the top.
TEST_F(Edges, ImageOrientationAndPatientOrientation) {
    struct Case {
        const char* name;
        std::vector<AttrValue> iop;
        std::vector<AttrValue> po;
        const char16_t* shown;
    } cases[] = {
        {"axial", {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, {}, u"A,L,P,R"},
        {"oblique row", {0.8, 0.6, 0.0, 0.0, 0.0, -1.0}, {}, u"H,LP,F,RA"},
        {"equal row", {0.7071, 0.7071, 0.0, 0.0, 0.0, -1.0}, {}, u"H,,F,"},
        {"three values", {1.0, 0.0, 0.0}, {}, u",L,,R"},
        {"text", {String(u"abc"), String(u"x"), String(u""), String(u"1"), String(u"0"), String(u"0")}, {}, u"R,,L,"},
        {"patient orientation", {}, {String(u"L"), String(u"P")}, u"A,L,P,R"},
        {"nothing", {}, {}, u",,,"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cell.attributeValues.clear();
        if (!k.iop.empty()) cell.Set(0x00200037, u"DS", k.iop);
        if (!k.po.empty()) cell.Set(0x00200020, u"CS", k.po);
        // The collection, its requested items and the cell's texts are emptied separately;
        // anything left in one of them would show up as letters in the next case.
        c.Clear(true);
        c.TTrec.Clear();
        cell.topTexts.clear();
        Build();
        EXPECT_EQ(Shown(), k.shown);
    }
}

TEST_F(Edges, LettersFollowFlipsAndRotations) {
    cell.Set(0x00200037, u"DS", std::vector<AttrValue>{1.0, 0.0, 0.0, 0.0, 1.0, 0.0});
    Build();
    c.UpdateDCMOrientation(cell, 32);  // flip left-right
    EXPECT_EQ(Shown(), u"A,R,P,L");
    c.UpdateDCMOrientation(cell, 35);  // then rotate 90: the old right comes to the top
    EXPECT_EQ(Shown(), u"R,P,L,A");
    // 33 swaps top and bottom and leaves the sides alone. It applies to the picture as already
    // flipped and rotated, not to the untransformed letters.
    c.UpdateDCMOrientation(cell, 33);
    EXPECT_EQ(Shown(), u"L,P,R,A");
    c.UpdateDCMOrientation(cell, 0);  // reload: untransformed again
    EXPECT_EQ(Shown(), u"A,L,P,R");
    // 34 turns the other way from 35: the old left edge, R, comes to the top.
    c.UpdateDCMOrientation(cell, 1000, 34);
    EXPECT_EQ(Shown(), u"R,A,L,P");

    clsTopTextColl twice, half;
    // Two quarter turns by 34 must give the same map as the single half turn 235.
    twice.UpdateDCMOrientationPosition(34);
    twice.UpdateDCMOrientationPosition(34);
    half.UpdateDCMOrientationPosition(235);
    EXPECT_EQ(twice.OrientMap(), half.OrientMap());
    clsTopTextColl four;
    for (int i = 0; i < 4; ++i) four.UpdateDCMOrientationPosition(35);
    // Entries stand for top, right, bottom and left, and 1 to 4 is the untransformed order. Four
    // quarter turns lead back to it, and the left-right flip below exchanges the second and fourth
    // entry.
    EXPECT_EQ(four.OrientMap(), (std::array<int32_t, 4>{1, 2, 3, 4}));
    // Before the items exist only the map changes; Clear(true) resets it.
    clsTopTextColl early;
    early.UpdateDCMOrientation(cell, 32);
    EXPECT_EQ(early.OrientMap(), (std::array<int32_t, 4>{1, 4, 3, 2}));
    early.Clear(false);
    EXPECT_EQ(early.OrientMap(), (std::array<int32_t, 4>{1, 4, 3, 2}));
    early.Clear(true);
    EXPECT_EQ(early.OrientMap(), (std::array<int32_t, 4>{1, 2, 3, 4}));
}

// Position 1 puts three blanks after the right letter and position 2 puts them before the left
// one. Positions 3 and 0 change nothing.
TEST_F(Edges, CaliperSpaces) {
    cell.Set(0x00200037, u"DS", std::vector<AttrValue>{1.0, 0.0, 0.0, 0.0, 1.0, 0.0});
    for (auto [position, shown] : std::vector<std::pair<int32_t, const char16_t*>>{
             {1, u"A,L   ,P,R"}, {2, u"A,L,P,   R"}, {3, u"A,L,P,R"}, {0, u"A,L,P,R"}}) {
        SCOPED_TRACE(position);
        cell.caliperPosition = position;
        c.Clear(true);
        c.TTrec.Clear();
        Build();
        EXPECT_EQ(Shown(), shown);
    }
}

// A mammogram: the view code item 10 with its modifiers 20, 21.
struct Mammo : Edges {
    // Puts one item, handle 10, into the view code sequence (0054,0220), with its code value
    // (0008,0100) and the coding scheme (0008,0102) that value belongs to.
    void Code(const char16_t* value, const char16_t* scheme = u"SRT") {
        cell.Sequence(0, 0x00540220, {10});
        cell.InItem(10, 0x00080100, u"SH", String(value));
        cell.InItem(10, 0x00080102, u"SH", String(scheme));
    }
    // Nests the modifier sequence (0054,0222) inside item 10, one item for each code in the given
    // order. An empty list leaves a sequence without items.
    void Modifiers(std::vector<const char16_t*> codes) {
        std::vector<Handle> items;
        for (size_t i = 0; i < codes.size(); ++i) {
            const Handle h = Handle(20 + i);
            items.push_back(h);
            cell.InItem(h, 0x00080100, u"SH", String(codes[i]));
            cell.InItem(h, 0x00080102, u"SH", String(u"SRT"));
        }
        cell.Sequence(10, 0x00540222, items);
    }
};

// A label is the laterality, then the view with modifiers before or after it: R + S + CC + RL
// gives RSCCRL. The modifier R-102D2 makes the whole label CV, and laterality B is reported but
// left out of the label. A code under an unknown scheme falls back to View Position; with nothing
// known, the laterality comes back empty too, although the image has one.
TEST_F(Mammo, ViewLabels) {
    struct Case {
        const char* name;
        const char16_t* code;
        const char16_t* scheme;
        std::vector<const char16_t*> modifiers;
        const char16_t* position;
        const char16_t* laterality;
        const char16_t* label;
        const char16_t* lateralityOut;
    } cases[] = {
        {"RCC", u"R-10242", u"SRT", {}, u"", u"R", u"RCC", u"R"},
        {"LMMLO", u"R-10226", u"SRT", {u"R-102D6"}, u"", u"L", u"LMMLO", u"L"},
        {"RLM", u"R-10228", u"SNM3", {}, u"", u"R", u"RLM", u"R"},
        {"LML", u"R-10224", u"SRT", {}, u"", u"L", u"LML", u"L"},
        {"CV", u"R-10242", u"SRT", {u"R-102D2"}, u"", u"L", u"CV", u"L"},
        {"RSCCRL", u"R-10242", u"SRT", {u"R-102D7", u"R-102D3"}, u"", u"R", u"RSCCRL", u"R"},
        {"View Position fallback", u"R-10242", u"99LOCAL", {}, u"CC", u"R", u"RCC", u"R"},
        {"B", u"R-10226", u"SRT", {}, u"", u"B", u"MLO", u"B"},
        {"XCCL", u"Y-X1770", u"SRT", {}, u"", u"L", u"LXCCL", u"L"},
        {"unknown modifier skipped", u"R-10242", u"SRT", {u"R-99999"}, u"", u"R", u"RCC", u"R"},
        {"nothing known", u"X", u"SRT", {}, u"", u"R", u"", u""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cell.attributeValues.clear();
        cell.seqValues.clear();
        cell.seqTypes.clear();
        Code(k.code, k.scheme);
        Modifiers(k.modifiers);
        // Set only where a case names one, so the other cases have no View Position to fall back
        // on.
        if (*k.position) cell.Set(0x00185101, u"CS", k.position);
        cell.Set(0x00200062, u"CS", k.laterality);
        String laterality, code, label;
        orvoview::viewer::MammoViewCode(cell, laterality, code, label, u"");
        EXPECT_EQ(label, k.label);
        EXPECT_EQ(laterality, k.lateralityOut);
    }
}

TEST_F(Mammo, ANonSequenceViewCodeIsNoItem) {
    // (0054,0220) written as an integer: never taken for an item handle.
    cell.Set(0x00540220, u"UL", std::vector<AttrValue>{10.0});
    // Item 10 does exist here, with a valid CC code, and the integer above has the same value.
    // Taking that integer for a handle would therefore produce RCC instead of an empty label.
    cell.InItem(10, 0x00080100, u"SH", String(u"R-10242"));
    cell.InItem(10, 0x00080102, u"SH", String(u"SRT"));
    cell.Set(0x00200062, u"CS", u"R");
    String laterality, code, label;
    orvoview::viewer::MammoViewCode(cell, laterality, code, label, u"");
    EXPECT_EQ(label, u"");
    EXPECT_EQ(laterality, u"");
}

// The place follows from the letters at the right and bottom edges. On a side of 512 pixels, 6/8
// is 384 and 1/8 is 64. Without orientation letters the label stays in the corner at 0, 0.
TEST_F(Mammo, TheLabelSitsNearTheBreastSide) {
    struct Case {
        const char* name;
        const char16_t* code;
        const char16_t* laterality;
        std::vector<AttrValue> iop;
        int32_t x, y;
    } cases[] = {
        // Right edge anterior, bottom foot: 6/8 across, at the top.
        {"CC right", u"R-10242", u"R", {0.0, -1.0, 0.0, 0.0, 0.0, -1.0}, 384, 0},
        // Bottom foot, right posterior: f' is F, so 1/8 down, 1/8 across.
        {"MLO", u"R-10226", u"L", {0.0, 1.0, 0.0, 0.0, 0.0, -1.0}, 64, 64},
        {"no letters", u"R-10242", u"L", {}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cell.attributeValues.clear();
        cell.seqTypes.clear();
        Code(k.code);
        cell.Set(0x00200062, u"CS", k.laterality);
        if (!k.iop.empty()) cell.Set(0x00200037, u"DS", k.iop);
        clsTopTextColl m;
        m.TTrec.Add(u"Image.acrViewCode", 0, 1, u"", true);
        if (!k.iop.empty()) m.TTrec.Add(u"Special.DCMOrientation", 0, 0, u"", true);
        // An old reference line, there to show that a label replaces the cell's lines instead of
        // joining them.
        cell.scoutLines.push_back({1, 2, 3, 4, u"reference", 0});
        m.AddImage(cell, u"", u"", u"", *rec, fontID, exam);
        ASSERT_EQ(cell.scoutLines.size(), 1u);  // the label alone
        EXPECT_EQ(cell.scoutLines[0].label, m.MammoView());
        EXPECT_EQ(cell.scoutLines[0].x1, k.x);
        EXPECT_EQ(cell.scoutLines[0].y1, k.y);
        // The line starts and ends at the same x, as it is there to carry the label.
        EXPECT_EQ(cell.scoutLines[0].x2, k.x);
        EXPECT_EQ(cell.scoutLines[0].color, 0x00FFFF);
        EXPECT_TRUE(cell.scoutLinesVisible);
    }
    // No label: the cell's lines stay.
    cell.attributeValues.clear();
    cell.seqTypes.clear();
    cell.scoutLines = {{1, 2, 3, 4, u"reference", 0}};
    // Asks for the label while the cell has no view attributes, so the label comes out empty and
    // AddImage must leave the old line alone.
    clsTopTextColl none;
    none.TTrec.Add(u"Image.acrViewCode", 0, 1, u"", true);
    none.AddImage(cell, u"", u"", u"", *rec, fontID, exam);
    EXPECT_EQ(cell.scoutLines.size(), 1u);
}

}  // namespace
