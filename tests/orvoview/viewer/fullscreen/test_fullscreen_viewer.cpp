// The full-screen viewer over fakes: which images an opening shows and when
// the album appears, the three display states (media, multi-frame cine,
// single image), the window carried to the next image, navigation at the
// ends, keys and Ctrl+wheel, and Esc while the player still opens its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"
#include "platform/forms/core/Strings.h"
#include "support/TempDir.h"

namespace {

using namespace orvoview::viewer;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::clsImage;
using orvoview::String;

// Calls back only on a real change and after the value is stored, so the cine, which is moved
// through this callback, reads the new frame.
struct Slider : orvo_test::FakeSlider {
    std::function<void()> onChange;
    void SetValue(int32_t v) override {
        const bool changed = v != value;
        value = v;
        if (changed && onChange) onChange();
    }
};

struct Clock : IClock {
    uint32_t now = 0;
    uint32_t Milliseconds() override { return now; }
};

// Keeps the order of names handed over and a simple play state: 0 stopped, 1 paused, 2 playing.
// duringOpen runs inside SetFileName, which lets a test press keys while the viewer is still
// waiting for that call to return.
struct Player : IFullScreenPlayer {
    bool visible = false, accept = true;
    int32_t state = 0;
    String name;
    std::vector<String> names;
    std::function<void()> duringOpen;
    bool Visible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    bool SetFileName(const String& n) override {
        name = n;
        names.push_back(n);
        // An empty name is the viewer's reset, not an opening, so it does not set off the
        // callback.
        if (duringOpen && !n.empty()) duringOpen();
        return accept;
    }
    int32_t PlayState() override { return state; }
    void Play() override { state = 2; }
    void Pause() override { state = 1; }
    void Stop() override { state = 0; }
    double CurrentPosition() override { return 0; }
    void SetCurrentPosition(double) override {}
    double Duration() override { return 10.2; }
};

// Records only the selections, which are positions in the shown list; the other calls are accepted
// and ignored.
struct Album : IAlbum {
    std::vector<int32_t> selected;
    void SetFocus(int32_t) override {}
    void MarkShown(const std::vector<int32_t>&) override {}
    void Refresh() override {}
    void SelectOneImage(int32_t i) override { selected.push_back(i); }
    void ShowFocus() override {}
};

// Holds the viewer and the parts it works on. The viewer gets plain pointers to them, so they live
// in the fixture, and the viewer is declared last.
struct FullScreenViewing : ::testing::Test {
    FakeHandles h;
    FakeCell image{h};
    orvo_test::FakeDecoder decoder{h};
    clsCacheColl cache{[this] { return std::make_unique<FakeCell>(h); }};
    Slider slider;
    orvo_test::FakeTimer timer;
    Clock clock;
    Player player;
    Album album;
    orvo_test::TempDir cd{"fs-viewer-cd"};
    orvoview::clsImages exam;
    int beeps = 0, unloads = 0, errors = 0;
    std::vector<int32_t> examSelections;
    std::unique_ptr<FullScreenViewer> v;

    void SetUp() override {
        FullScreenViewerParts p;
        p.image = &image, p.decoder = &decoder, p.cache = &cache, p.slider = &slider, p.timer = &timer;
        p.clock = &clock, p.player = &player, p.album = &album;
        p.cdFolder = orvo::forms::FromUtf8(cd.path());
        // The syntax is judged from the file name alone: a test makes a record an MPEG-2 object by
        // putting "mpeg2" in its name, whatever the file contains.
        p.transferSyntax = [](const clsImage& r) {
            return r.FileName.find(u"mpeg2") != String::npos ? String(u"1.2.840.10008.1.2.4.100")
                                                             : String(u"1.2.840.10008.1.2.1");
        };
        p.beep = [this] { ++beeps; };
        p.unload = [this] { ++unloads; };
        p.showError = [this](long, const String&) { ++errors; };
        // Keeps only the image's ID, so a test can check which image the exam is left on when the
        // viewer closes.
        p.selectInExam = [this](int32_t, int32_t id) { examSelections.push_back(id); };
        v = std::make_unique<FullScreenViewer>(p);
        // Connected after the viewer exists, because the callback goes through v.
        slider.onChange = [this] { v->Cine().ShowSliderFrame(); };
    }
    // Destroys the viewer while the parts it points to are still alive.
    void TearDown() override { v.reset(); }

    // A record; DICOM files decode as 512x512 with the given bits.
    void Add(int32_t id, int32_t ft, const std::string& file, int32_t nof = 1, int32_t series = 1, int bits = 16,
             bool selected = false) {
        clsImage r;
        r.SetID(id);
        r.SetLargeFT(ft);
        r.NOF = nof;
        r.SeriesNumber = series;
        r.Selected = selected;
        // The window is derived from the ID, 100 and 10 times it, so a width of 300 on the control
        // identifies image 3's own stored window.
        r.WindowWidth = 100 * id, r.WindowCenter = 10 * id;
        // A real file is created because the media name check resolves paths on disk. Its one byte
        // is never decoded; the fake decoder takes the picture's size and depth from the table
        // below.
        const std::string path = cd.path() + "/" + file;
        { std::ofstream(path) << "x"; }
        r.FileName = orvo::forms::FromUtf8(path);
        decoder.files[r.FileName] = {512, 512, bits, u"CT"};
        exam.Add(r)->Selected = selected;  // the collection's copy leaves the mark out
    }
};

TEST_F(FullScreenViewing, ThreeSelectedShowOnlyThoseWithTheAlbum) {
    // The odd IDs 1, 3 and 5 are marked, so the shown list has three entries and positions in it
    // differ from IDs.
    for (int i = 1; i <= 5; ++i) Add(i, orvoview::kFtDicom, "i" + std::to_string(i) + ".dcm", 1, 1, 16, i % 2 == 1);
    v->ShowMe(exam, 3, 0, false);
    EXPECT_EQ(v->Images().Count(), 3);
    EXPECT_TRUE(v->AlbumMode());
    EXPECT_EQ(v->Focus(), 2);  // image 3 is the second selected
    EXPECT_EQ(album.selected.back(), 2);
    v->ShowMe(exam, 2, 0, false);  // the double-clicked image is not selected: position 1
    EXPECT_EQ(v->Focus(), 1);
    // The third argument is the monitor; away from monitor 0 the selection does not switch the
    // album on.
    v->ShowMe(exam, 2, 1, false);  // another monitor: no album is turned on
    EXPECT_TRUE(v->AlbumMode());   // ... and the old mode stays, as the form keeps it
}

TEST_F(FullScreenViewing, OneSelectedShowsAllWithoutTheAlbumAndPagesThroughThem) {
    for (int i = 1; i <= 3; ++i) Add(i, orvoview::kFtDicom, "i" + std::to_string(i) + ".dcm", 1, 1, 16, i == 2);
    // A single marked image does not narrow the list: all three are shown, opened at the requested
    // one.
    v->ShowMe(exam, 2, 0, false);
    EXPECT_EQ(v->Images().Count(), 3);
    EXPECT_FALSE(v->AlbumMode());
    EXPECT_EQ(v->Focus(), 2);
    // Page Down (34) moves on and Page Up (33) back; at either end the viewer beeps and keeps its
    // position instead of wrapping round.
    int16_t k = 34;
    v->KeyDown(k, 0);
    EXPECT_EQ(v->Focus(), 3);
    v->KeyDown(k, 0);
    EXPECT_EQ(beeps, 1);  // Next at the last image
    EXPECT_EQ(v->Focus(), 3);
    // One notch is 120, so 240 moves two images, from 3 to 1.
    v->Wheel(2, 240);  // Ctrl and a positive delta of two notches: back twice
    EXPECT_EQ(v->Focus(), 1);
    v->Wheel(0, -120);  // without Ctrl nothing
    EXPECT_EQ(v->Focus(), 1);
    k = 33;
    v->KeyDown(k, 0);
    EXPECT_EQ(beeps, 2);
}

TEST_F(FullScreenViewing, MultiFramePlaysAtOnceAndASingleImageAfterItStopsIt) {
    Add(1, orvoview::kFtDicom, "cine.dcm", 30);
    Add(2, orvoview::kFtDicom, "single.dcm");
    // No key is needed to start: opening a multi-frame record shows the navigation, starts the
    // timer and gives the cache 30 entries.
    v->ShowMe(exam, 1, 0, false);
    EXPECT_TRUE(v->Cine().NavigationVisible());
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(v->Cine().Frame(), 1);
    EXPECT_EQ(cache.Count(), 30);
    EXPECT_TRUE(image.IsImage());
    int16_t k = 34;
    // Leaving the cine must stop its timer and empty the cache, or a later tick would draw a frame
    // over the single image.
    v->KeyDown(k, 0);
    EXPECT_FALSE(timer.enabled);
    EXPECT_FALSE(v->Cine().NavigationVisible());
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_TRUE(image.IsImage());
    k = 33;
    v->KeyDown(k, 0);
    EXPECT_TRUE(timer.enabled);  // back on the cine: it plays again from frame 1
    k = 32;
    v->KeyDown(k, 0);  // Space stops
    EXPECT_FALSE(timer.enabled);
    // The media keys are handled on release, unlike Space: 179 is play/pause and 178 is stop.
    v->KeyUp(179);  // play/pause plays
    EXPECT_TRUE(timer.enabled);
    v->KeyUp(178);
    EXPECT_FALSE(timer.enabled);
}

TEST_F(FullScreenViewing, WindowCarriesOverOnlyWithinTheSeriesWhenAsked) {
    Add(1, orvoview::kFtDicom, "a.dcm", 1, 1);
    Add(2, orvoview::kFtDicom, "b.dcm", 1, 1);
    Add(3, orvoview::kFtDicom, "c.dcm", 1, 2);
    // Same series as image 3 but 8 bits instead of 16, so the bit depth can be tested apart from
    // the series.
    Add(4, orvoview::kFtDicom, "d.dcm", 1, 2, 8);
    v->ShowMe(exam, 1, 0, false);
    EXPECT_EQ(image.ww, 100);  // the stored window of the first image
    // Stands for a window set by the user; 555 matches none of the stored widths, so it is
    // recognisable when carried over.
    image.SetWindowWidthCenter(555, 55);
    v->ShowNextImage();
    EXPECT_EQ(image.ww, 200);  // without Apply CW to Series: its own window
    SetFullScreenProperty(*v, u"applycwtoseries", true);
    image.SetWindowWidthCenter(555, 55);
    v->ShowPreviousImage();
    // Image 1's own width is 100, so 555 can only have come from image 2.
    EXPECT_EQ(image.ww, 555);  // same series, same bits: kept
    v->ShowNextImage();
    // The first step returns to image 2 within the series; this one crosses into series 2, where
    // image 3's own 300 applies.
    v->ShowNextImage();
    EXPECT_EQ(image.ww, 300);  // another series
    // Set anew because the series change has just replaced it. The next step stays in series 2, so
    // only the differing depth can stop the carry-over.
    image.SetWindowWidthCenter(555, 55);
    v->ShowNextImage();
    EXPECT_EQ(image.ww, 400);  // another bit depth
}

TEST_F(FullScreenViewing, ObjectsOfOneImageNeverReachTheNext) {
    Add(1, orvoview::kFtDicom, "a.dcm");
    Add(2, orvoview::kFtDicom, "b.dcm");
    // Set on the exam's record before ShowMe, so the viewer meets the overlay when it loads image
    // 1. Image 2 has none, and anything left on the control would be image 1's.
    exam.Item(1)->Overlay = std::vector<uint8_t>{1, 2, 3};
    v->ShowMe(exam, 1, 0, false);
    EXPECT_TRUE(image.objects.has_value());
    v->ShowNextImage();
    EXPECT_FALSE(image.objects.has_value());  // Empty clears
}

TEST_F(FullScreenViewing, MediaGoesToThePlayerAsACheckedNameAndSeeksByKey) {
    Add(1, orvoview::kFtAvi, "clip.avi");
    Add(2, orvoview::kFtDicom, "mpeg2.dcm", 30);
    Add(3, orvoview::kFtDicom, "single.dcm");
    v->ShowMe(exam, 1, 0, false);
    EXPECT_TRUE(v->MediaShown());
    EXPECT_TRUE(player.visible);
    EXPECT_FALSE(image.visible);
    EXPECT_EQ(player.name, orvo::forms::FromUtf8(std::filesystem::canonical(cd.path() + "/clip.avi").string()));
    v->ShowNextImage();
    // The record is DICOM, but its transfer syntax sends it to the player with the prefix,
    // although 30 frames would otherwise make it a cine.
    EXPECT_EQ(player.name,
              u"vdicommpeg2:" + orvo::forms::FromUtf8(std::filesystem::canonical(cd.path() + "/mpeg2.dcm").string()));
    EXPECT_FALSE(v->Cine().NavigationVisible());  // an MPEG-2 object is no cine
    v->ShowNextImage();
    EXPECT_FALSE(player.visible);
    // Moving on to a still image hands the player an empty name as well as hiding it.
    EXPECT_EQ(player.name, u"");
    EXPECT_TRUE(image.visible);
}

TEST_F(FullScreenViewing, AMediaFileOutsideTheCdIsRefusedAndEscStillCloses) {
    Add(1, orvoview::kFtMpg, "clip.mpg");
    // Replaced after Add, so the record is still of a media type and only its location makes the
    // name unacceptable.
    exam.Item(1)->FileName = u"http://example.org/clip.mpg";
    v->ShowMe(exam, 1, 0, false);
    EXPECT_TRUE(player.names.size() == 1 && player.names[0].empty());  // only the reset; no URL
    EXPECT_EQ(errors, 1);
    // The refused opening leaves no hand-over pending, so Close succeeds at once, unloads, and
    // selects image 1 in the exam.
    EXPECT_TRUE(v->Close());
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(examSelections, std::vector<int32_t>{1});
}

TEST_F(FullScreenViewing, EscWhileThePlayerOpensWaitsForReady) {
    Add(1, orvoview::kFtAvi, "clip.avi");
    bool closedDuringOpen = true;
    // Close is called from inside the player's SetFileName. Unloading there would pull the viewer
    // away under its own running call, so it answers false and waits.
    player.duringOpen = [&] { closedDuringOpen = v->Close(); };
    v->ShowMe(exam, 1, 0, false);
    EXPECT_FALSE(closedDuringOpen);
    EXPECT_EQ(unloads, 0);
    // The held close lasts no longer than the hand-over: a ready state of 4 arriving afterwards
    // finds nothing to complete.
    v->PlayerReadyStateChange(4);  // the hand-over had returned: nothing was held
    EXPECT_EQ(unloads, 0);
    int16_t esc = 27;
    v->KeyDown(esc, 0);  // after the hand-over Esc closes at once
    EXPECT_EQ(unloads, 1);
}

TEST_F(FullScreenViewing, ReadyDuringTheOpenCompletesAHeldClose) {
    Add(1, orvoview::kFtAvi, "clip.avi");
    player.duringOpen = [&] {
        v->Close();
        // Here state 4 arrives while SetFileName is still running, so the close held one line
        // earlier is carried out, and exactly once.
        v->PlayerReadyStateChange(4);
    };
    v->ShowMe(exam, 1, 0, false);
    EXPECT_EQ(unloads, 1);
}

TEST_F(FullScreenViewing, KeypadPlusLeavesFitAtTheFittingZoomInEveryForm) {
    Add(1, orvoview::kFtDicom, "a.dcm");
    v->ShowMe(exam, 1, 0, false);
    image.stretch = true;
    // The 512x512 image fits 1024x768 at the smaller of 2 and 1.5. Keypad plus (107) continues
    // from there with a factor of 1.1, giving 1.65, not from the zoom held before fitting.
    v->fitWidth = 1024, v->fitHeight = 768;
    int16_t k = 107;
    v->KeyDown(k, 0);
    EXPECT_FALSE(image.stretch);
    EXPECT_FLOAT_EQ(image.zoom, float(1.5 * 1.1));
    // 15.5 * 1.1 would be 17.05, so the result is held at the upper limit of 16.
    image.zoom = 15.5f;
    v->KeyDown(k, 0);
    EXPECT_FLOAT_EQ(image.zoom, 16);
}

// Keeps values by section and key and ignores the leading int; an absent key reads as nullopt, so
// the viewer's defaults apply.
struct MemoryStore : orvoview::SettingsStore {
    std::map<std::pair<String, String>, orvoview::SettingValue> values;
    std::optional<orvoview::SettingValue> Get(int, const String& s, const String& k) override {
        auto it = values.find({s, k});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Set(int, const String& s, const String& k, const orvoview::SettingValue& v) override { values[{s, k}] = v; }
};

TEST_F(FullScreenViewing, PopupMarksPresetsToolsAndShowData) {
    MemoryStore store;
    // The store is local to this test, so it is detached again in the last line, before it is
    // destroyed.
    orvoview::SetSettingsStore(&store);
    Add(1, orvoview::kFtDicom, "a.dcm");
    Add(2, orvoview::kFtDicom, "b.dcm");
    // A width and centre of 0 stand for an image without a stored window, which the end of the
    // test needs.
    exam.Item(2)->WindowWidth = 0, exam.Item(2)->WindowCenter = 0;
    v->ShowMe(exam, 1, 0, false);
    image.stretch = false;
    // 1.21 has no zoom item of its own, so the popup shows an extra one captioned 121%.
    image.zoom = 1.21f;
    FullScreenPopup m = v->PreparePopup();
    EXPECT_EQ(v->PresetBitCount(), 0);  // rebuilt: -1 never matches
    EXPECT_FALSE(m.presetsEnabled);
    EXPECT_TRUE(m.defaultWindow);
    EXPECT_TRUE(m.zoom.extraVisible);
    EXPECT_EQ(m.zoom.extraCaption, u"121%");
    // Item 110 sets 100 percent, so a zoom item's number is not its percentage.
    v->ZoomSubmenuClick(110);
    EXPECT_EQ(image.zoom, 1.0f);

    // Differs from image 1's stored 100/10, so the default entry loses its mark until item 35
    // brings that window back.
    image.SetWindowWidthCenter(700, 70);  // a contrast drag
    EXPECT_FALSE(v->PreparePopup().defaultWindow);
    v->PopupClick(35);  // Default Center - Width
    EXPECT_EQ(image.ww, 100);
    EXPECT_EQ(image.wc, 10);

    v->PopupClick(22);
    // The menu number and the control's tool number differ: item 22 selects tool 1023, and the
    // popup has to translate it back to tick 22.
    EXPECT_EQ(image.tool, 1023);
    EXPECT_EQ(v->PreparePopup().tool, 22);
    v->PopupClick(10);
    EXPECT_TRUE(v->PreparePopup().fit);

    v->SetDataForViewer(u"Doe^Jane", u"E17", u"20240307");
    v->PopupClick(50);  // Show Data: on, built from the exam's header, stored at once
    EXPECT_TRUE(image.showTopText);
    EXPECT_GT(image.topTextSends, 0);
    // Searches the texts in every position, so the check does not depend on the corner where the
    // name is placed.
    bool named = false;
    for (const auto& [where, text] : image.topTexts) named |= text.find(u"Doe") != String::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(image.caliper);
    EXPECT_TRUE(orvoview::SettingToBool(store.values.at({u"Forms\\FullScreen", u"ShowTopText"})));
    v->PopupClick(50);  // off: the text hides, the calipers stay
    EXPECT_FALSE(image.showTopText);
    EXPECT_TRUE(image.caliper);
    EXPECT_FALSE(orvoview::SettingToBool(store.values.at({u"Forms\\FullScreen", u"ShowTopText"})));
    EXPECT_TRUE(v->TopTextChanged());

    v->ShowNextImage();  // no stored window: the control's default 256/128 counts as it
    image.SetWindowWidthCenter(256, 128);
    EXPECT_TRUE(v->PreparePopup().defaultWindow);
    orvoview::SetSettingsStore(nullptr);
}

}  // namespace
