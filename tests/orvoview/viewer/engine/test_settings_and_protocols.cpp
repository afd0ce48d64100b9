// Viewer settings of "Forms\View", the default viewing protocol, and the
// choice of a new view's images.
#include <gtest/gtest.h>

#include "viewer_support.h"
#include "orvoview/viewer/engine/clsView.h"
#include "support/FakeCell.h"

namespace {

using namespace viewer_test;
using orvoview::clsImages;
using orvoview::viewer::clsView;

// Answers each image with whatever the modality field holds at that moment, so a test switches
// modality by assigning the field and needs no real image content.
struct ModalityDecoder : orvo_test::FakeDecoder {
    using FakeDecoder::FakeDecoder;
    String modality;
    String GetModality2(const orvoview::clsImage&) override { return modality; }
};

// GoogleTest builds this fixture anew for each test, so stored keys and recorded writes don't
// carry over. Views are not handed the store, yet they read and write it, so it has to exist
// before any view is built. The handles come before the decoder because the decoder is constructed
// from them.
struct Settings : ::testing::Test {
    MemorySettings store;
    orvo_test::FakeHandles handles;
    ModalityDecoder decoder{handles};
    orvoview::clsImage image;

    // SetModality is the step that makes the view read its modality's keys; nothing calls Load
    // here. A test must therefore put its values in the store before calling this, or call Load
    // afterwards.
    std::unique_ptr<clsView> ViewOf(const String& modality) {
        auto view = std::make_unique<clsView>();
        decoder.modality = modality;
        view->SetModality(image, decoder);
        return view;
    }
};

TEST_F(Settings, DefaultsOfCtAndUsWithNothingStored) {
    // The scout setting is the one viewer default checked here that differs by modality: CT shows
    // all lines, US does not.
    for (const auto& [modality, allLines] : {std::pair<String, bool>{u"CT", true}, {u"US", false}}) {
        auto view = ViewOf(modality);
        EXPECT_EQ(view->ViewNumX, 2);
        EXPECT_EQ(view->ViewNumY, 2);
        EXPECT_TRUE(view->ShowTopText);
        EXPECT_EQ(view->ScoutShowAllLines, allLines);
        EXPECT_EQ(view->Selection, 2);
        EXPECT_EQ(view->FPS, 25);
        EXPECT_EQ(view->ZoomIndex, 7);
        EXPECT_EQ(view->DefProtocolID, -1);
        EXPECT_EQ(view->vBackColorDown, 0x9E9E9E);
        EXPECT_EQ(view->vBorderColor, 0x4E4E4E);
        // With no protocol stored, loading still leaves a usable current protocol. Its ID is 0,
        // while the view's DefProtocolID of -1 says that no default was chosen.
        view->LoadProtocols(0, u"", 0);
        const auto& p = view->Protocol();
        EXPECT_EQ(p.x, 2);
        EXPECT_EQ(p.Y, 2);
        EXPECT_TRUE(p.TopText);
        EXPECT_EQ(p.Toolbar, 5);
        EXPECT_EQ(p.DTool, 1);
        EXPECT_TRUE(p.ReferenceLine);
        EXPECT_EQ(p.ProtocolID, 0);
        EXPECT_EQ(p.zoom, 0);
        EXPECT_EQ(p.modality, modality);
    }
}

TEST_F(Settings, PrefixesAdjustmentsAndBadValues) {
    // The prefixed and the bare key get different values so that the result shows which one was
    // read: the CT view must yield 3, the view without modality 4.
    store.Put(u"CTNumViewsX", 3.0);
    store.Put(u"NumViewsX", 4.0);
    // Out-of-range numbers are corrected while loading, not rejected: the 5 loads as 3 here, while
    // the -1 stored further down is kept as it is.
    store.Put(u"AS_MaxImagesHoriz", 5.0);
    // Position 3 loads as 2, but 4 further down stays 4, so this is not a simple upper limit.
    store.Put(u"ToolsPosition", 3.0);
    store.Put(u"ToolColor", 7.0);
    store.Put(u"ToolWidth", 5.0);
    store.Put(u"CTNumViewsY", String(u"garbage"));  // bad: default
    store.Put(u"CTZoom", -4.0);                     // bad: default
    auto ct = ViewOf(u"CT");
    EXPECT_EQ(ct->ViewNumX, 3);
    EXPECT_EQ(ct->ViewNumY, 2);
    EXPECT_EQ(ct->ZoomIndex, 7);
    EXPECT_EQ(ct->AS_MaxImagesHoriz, 3);
    EXPECT_EQ(ct->ToolPosition, 2);
    EXPECT_EQ(ct->ToolColor, 2);
    EXPECT_EQ(ct->ToolWidth, 1);
    // No modality: the bare keys, as the global instance.
    clsView bare;
    // The constructor alone has already read the store, since neither Load nor SetModality was
    // called on this view.
    EXPECT_EQ(bare.ViewNumX, 4);
    store.Put(u"AS_MaxImagesHoriz", -1.0);
    store.Put(u"ToolsPosition", 4.0);
    store.Put(u"ToolColor", 0.0);
    // The values above were changed after construction, so they reach the view only through
    // another Load.
    bare.Load();
    EXPECT_EQ(bare.AS_MaxImagesHoriz, -1);
    EXPECT_EQ(bare.ToolPosition, 4);
    EXPECT_EQ(bare.ToolColor, 2);
    // The first image decides the modality.
    decoder.modality = u"MR";
    EXPECT_EQ(ct->SetModality(image, decoder), u"CT");
}

TEST_F(Settings, FpsStaysAWholeNumberARateUnderOneKeepsItsFractionAndZeroLoadsAs25) {
    auto view = ViewOf(u"CT");
    // Each row holds the rate set, the value stored and the rate loaded back. Halves go to the
    // even neighbour: 12.5 is stored as 12 and 13.5 as 14. Rounding 0.5 that way would give 0,
    // which loads as 25, so rates under one are stored as text with their fraction.
    for (const auto& [set, stored, loaded] : {std::tuple{12.5f, SettingValue(12.0), 12.0f},
                                              {13.5f, SettingValue(14.0), 14.0f},
                                              {0.5f, SettingValue(String(u"0.5")), 0.5f},
                                              {0.1f, SettingValue(String(u"0.1")), 0.1f},
                                              {30.0f, SettingValue(30.0), 30.0f}}) {
        view->FPS = set;
        view->Store();
        // The stored type counts as well as the value: whole rates are kept as numbers, fractions
        // under one as strings.
        EXPECT_EQ(*store.Stored(u"CTFPS"), stored) << set;
        view->Load();
        EXPECT_EQ(view->FPS, loaded) << set;
    }
    // A negative rate, zero and text that is no number all fall back to the default of 25.
    for (const SettingValue& bad : {SettingValue(-3.0), SettingValue(0.0), SettingValue(String(u"x"))}) {
        store.Put(u"CTFPS", bad);
        view->Load();
        EXPECT_EQ(view->FPS, 25);
    }
}

TEST_F(Settings, WriteOrderOfStoreAndStoreColor) {
    auto view = ViewOf(u"CT");
    view->Store();
    // The prefix shows what is kept per modality. The tool bar keys have none, so a change made in
    // a CT view also applies to views of other modalities.
    EXPECT_EQ(store.writes, (std::vector<String>{u"CTShowTopText", u"CTNumViewsX", u"CTNumViewsY", u"CTFPS", u"CTZoom",
                                                 u"CTZoomAVI", u"ToolsVisible", u"ToolsPosition", u"ToolAutoHide",
                                                 u"CTSelection", u"CTScoutShowAllLines", u"ToolColor", u"ToolWidth"}));
    // The store keeps appending to this list, so it is emptied to see StoreColor's writes alone.
    store.writes.clear();
    view->StoreColor();
    // Only the hide-for-modality key carries the prefix here; the other series and colour keys are
    // shared by all modalities.
    EXPECT_EQ(store.writes, (std::vector<String>{u"AS_ShowSeriesGroup", u"AS_HideIfImageCount", u"CTAS_HideForModality",
                                                 u"AS_ImagesCountLarge", u"AS_MaxImagesHoriz", u"vBackColor",
                                                 u"vForeColor", u"vFocusColor"}));
    // Store after Load writes back what was loaded.
    auto again = ViewOf(u"CT");
    EXPECT_EQ(again->ScoutShowAllLines, view->ScoutShowAllLines);
    EXPECT_EQ(again->ToolVisible, view->ToolVisible);
}

TEST_F(Settings, DefaultProtocolKeysAndStoredTool) {
    auto view = ViewOf(u"CT");
    view->LoadProtocols(0, u"", 0);
    // SaveDefaultProtocol writes the current protocol's ID; its argument only selects the key.
    // Exam type 12 gives ET12DPID, and 0 falls back to the modality, giving ETCTDPID.
    view->Protocol().ProtocolID = 17;
    view->SaveDefaultProtocol(12);
    EXPECT_EQ(std::get<double>(*store.Stored(u"ET12DPID")), 17);
    view->SaveDefaultProtocol(0);
    EXPECT_EQ(std::get<double>(*store.Stored(u"ETCTDPID")), 17);
    view->ReadDefaultProtocolID(12);
    EXPECT_EQ(view->DefProtocolID, 17);
    view->ReadDefaultProtocolID(99);  // no ET99DPID: the modality's
    EXPECT_EQ(view->DefProtocolID, 17);
    clsView bare;
    store.writes.clear();
    bare.SaveDefaultProtocol(0);  // no exam type, no modality: nothing
    EXPECT_TRUE(store.writes.empty());
    // A window closed with the contrast tool: the next CT protocol starts with it.
    store.Put(u"CTDTool", 1020.0);
    store.Put(u"CTReferenceLine", false);
    // The stored tool and reference line take effect when protocols are loaded, so this second
    // call is needed to replace the defaults of 1 and true.
    view->LoadProtocols(0, u"", 0);
    EXPECT_EQ(view->Protocol().DTool, 1020);
    EXPECT_FALSE(view->Protocol().ReferenceLine);
    // Lookups by name are case-sensitive; Clone drops PanOutside.
    auto p = std::make_shared<orvoview::viewer::clsProtocol>();
    p->ProtocolID = 5;
    p->ProtocolName = u"Spine";
    p->PanOutside = true;
    view->Protocols().Clone(*p);
    // The protocol is looked up by its ID written as text.
    EXPECT_FALSE(view->Protocols().Item(u"5")->PanOutside);
    EXPECT_FALSE(view->ChangeDefaultProtocolByName(u"spine"));
    EXPECT_TRUE(view->ChangeDefaultProtocolByName(u"Spine"));
    EXPECT_TRUE(view->ProtocolExist(5));
    EXPECT_FALSE(view->ProtocolExist(0));
}

TEST_F(Settings, LabelerTextLivesInTheMachineStore) {
    clsView view;
    // With nothing stored, a built-in label list comes back, its entries separated by backslashes.
    EXPECT_EQ(view.LabelerText().substr(0, 6), u"c1\\c2\\");
    EXPECT_TRUE(view.LabelerText().ends_with(u"\\tailbone"));
    view.SetLabelerText(u"a\\b");
    // The second argument selects the store: the text must be in store 0 and must not appear in
    // store 1.
    EXPECT_TRUE(store.Stored(u"LabelerText", 0).has_value());
    EXPECT_FALSE(store.Stored(u"LabelerText", 1).has_value());
}

// GetImages: (images, start position, expected ids of the view).
struct ChooseCase {
    const char* name;
    // In each spec the first number is the image ID, the third the frame count, then come the file
    // type and the selected flag.
    std::vector<ImageSpec> images;
    // Counted from 1, as a position in the exam's collection and not as an image ID.
    int32_t n;
    std::vector<int32_t> expected;
};

// The start image decides which kind is collected: single-frame, multi-frame DICOM or video. A
// selection narrows this further. With start 1 unselected and images 2, 3 and 4 selected, the
// start moves to 2; that is single-frame, so 4 joins it and the 30-frame image 3 stays out.
TEST_F(Settings, ChoosingAViewsImages) {
    const std::vector<ChooseCase> cases = {
        {"no selection, CT slice: every single-frame image",
         {{1, 1}, {2, 1}, {3, 2, 30}, {4, 3, 1, orvoview::kFtJpg}, {5, 4, 20, orvoview::kFtAvi}},
         2,
         {1, 2, 4}},
        {"no selection, multi-frame DICOM start: multi-frame DICOM only",
         {{1, 1}, {2, 2, 30}, {3, 3, 20, orvoview::kFtAvi}, {4, 4, 12}},
         2,
         {2, 4}},
        {"video start: videos only", {{1, 1}, {2, 2, 30}, {3, 3, 20, orvoview::kFtMpg}}, 3, {3}},
        {"start not selected: the first selected one and selected of its kind",
         {{1, 1}, {2, 1, 1, 4, true}, {3, 2, 30, 4, true}, {4, 2, 1, 4, true}},
         1,
         {2, 4}},
        {"start selected with others", {{1, 1, 30, 4, true}, {2, 1, 1, 4, true}, {3, 2, 30, 4, true}}, 1, {1, 3}},
        {"a position out of range starts at the first image", {{1, 1}, {2, 2, 30}}, 0, {1}},
    };
    for (const ChooseCase& c : cases) {
        clsImages exam, mine;
        Fill(exam, c.images);
        clsView view;
        view.GetImages(mine, exam, -2, c.n);
        EXPECT_EQ(Ids(mine), c.expected) << c.name;
        // Single-frame images must arrive with their window, width 400 and centre 40; multi-frame
        // ones are not checked for it.
        for (const auto& img : mine)
            if (img->NOF < 2) {
                EXPECT_EQ(img->TempWW, 400) << c.name;
                EXPECT_EQ(img->TempWC, 40) << c.name;
            }
        // The view must hold its own objects, not the exam's. The count is tested first so that an
        // empty result doesn't ask for item 1.
        EXPECT_NE(exam.Item(1).get(), mine.Count() ? mine.Item(1).get() : nullptr);  // copies
    }
}

}  // namespace
