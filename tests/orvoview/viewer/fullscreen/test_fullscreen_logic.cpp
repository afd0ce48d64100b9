// Full-screen arithmetic and the broadcast: zoom steps within 1/16..16, the
// Ctrl+wheel table, the zoom submenu, seeking, player placement, the close
// handshake, and SetProperty keys reaching every full-screen form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "orvoview/viewer/fullscreen/FullScreenMedia.h"
#include "orvoview/viewer/fullscreen/FullScreenProperty.h"
#include "orvoview/viewer/fullscreen/FullScreenZoom.h"
#include "support/FakeCell.h"

namespace {

using namespace orvoview::viewer;
using orvoview::String;

TEST(FullScreenZoom, StepsStayWithinTheControlsRange) {
    EXPECT_DOUBLE_EQ(ZoomStepValue(15.5, 1, 1), 16);  // not 17.05
    // Direction 2 divides by 1.1: 0.065 / 1.1 is about 0.059, below 1/16, so the result is held at
    // 0.0625.
    EXPECT_DOUBLE_EQ(ZoomStepValue(0.065, 2, 1), 0.0625);
    EXPECT_NEAR(ZoomStepValue(1, 1, 1), 1.1, 1e-12);
    EXPECT_NEAR(ZoomStepValue(1, 2, 1), 1 / 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(ZoomStepValue(std::nan(""), 1, 1), 1);  // a broken zoom restarts at 1
    // Fit mode leaves at the fitting zoom: the smaller ratio of control to image.
    EXPECT_DOUBLE_EQ(FittingZoom(1280, 1024, 512, 256), 2.5);
    // An image without a size gives 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ(FittingZoom(1280, 1024, 0, 0), 1);
}

TEST(FullScreenZoom, CtrlWheelTable) {
    // One row of the wheel table: the shift state, the wheel delta and the images to step, where a
    // positive count goes forward.
    struct Case {
        int32_t shift, delta, steps;
    };
    // Only shift state 2, Ctrl alone, steps images; 3, 0 and 1 give 0. A notch is 120 and a
    // negative delta goes forward, so -240 is 2 images. A part of a notch such as -40 still counts
    // as one step, and a delta of 0 as none.
    const Case cases[] = {
        {2, -240, 2}, {2, 120, -1}, {2, -40, 1},  {2, 300, -2},  // 2.5 notches round to 2
        {2, -360, 3}, {3, -240, 0}, {0, -240, 0}, {1, 120, 0},  {2, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(WheelImageSteps(c.shift, c.delta), c.steps) << c.shift << " " << c.delta;
}

TEST(FullScreenZoom, SubmenuTicksTheExactZoomOrAddsItsPercentage) {
    EXPECT_EQ(ZoomSubmenu(1.5f, false).checkedItem, 70);
    EXPECT_FALSE(ZoomSubmenu(1.5f, false).extraVisible);
    // No fixed entry matches 1.21, so the extra entry 110 appears, carries the tick and shows the
    // zoom as a percentage.
    const ZoomSubmenuMarks odd = ZoomSubmenu(1.21f, false);
    EXPECT_TRUE(odd.extraVisible);
    EXPECT_EQ(odd.checkedItem, 110);
    EXPECT_EQ(odd.extraCaption, u"121%");
    EXPECT_EQ(ZoomSubmenuValue(110), 1.0f);  // choosing it sets 100%
    EXPECT_EQ(ZoomSubmenuValue(30), 0.25f);
    // Item 20 has no zoom of its own and gives 0, which a caller must not apply as a zoom.
    EXPECT_EQ(ZoomSubmenuValue(20), 0.0f);
    // In fit mode nothing is ticked and no percentage is added, even at a zoom that no entry
    // matches.
    const ZoomSubmenuMarks fit = ZoomSubmenu(1.21f, true);
    EXPECT_EQ(fit.checkedItem, 0);
    EXPECT_FALSE(fit.extraVisible);
}

TEST(FullScreenMedia, SeekingByKeyRoundsToWholeSecondsWithinTheClip) {
    struct Case {
        int32_t key;
        double at, to;
    };
    // Keys 39 and 37 move by two seconds: 2.5 and 5.5 both end at 4. Near the end, 9.6 stops at
    // 10, the last whole second of the 10.2 s clip, while 35 and 40 go to its exact end. Keys 36
    // and 38 go to 0, and another key such as 65 leaves the position as it is, unrounded.
    const Case cases[] = {
        {39, 9.6, 10}, {39, 9.9, 10}, {35, 5, 10.2}, {40, 5, 10.2}, {37, 0.4, 0},
        {37, 5.5, 4},  {39, 2.5, 4},  {36, 7, 0},    {38, 7, 0},    {65, 7.3, 7.3},  // halves to even
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(MediaSeekPosition(c.key, c.at, 10.2), c.to) << c.key << " " << c.at;
}

// A player that only records calls. State 2 is playing, 1 paused and 0 stopped; it starts out
// visible and playing at 9.6 s.
struct FakeFsPlayer : IFullScreenPlayer {
    bool visible = true;
    int32_t state = 2;
    double position = 9.6, duration = 10.2;
    int pauses = 0, plays = 0;
    String name;
    bool Visible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    // The comma stores the name first and then returns true, so opening a file succeeds for every
    // name.
    bool SetFileName(const String& n) override { return name = n, true; }
    int32_t PlayState() override { return state; }
    void Play() override { ++plays, state = 2; }
    void Pause() override { ++pauses, state = 1; }
    void Stop() override { state = 0; }
    double CurrentPosition() override { return position; }
    void SetCurrentPosition(double s) override { position = s; }
    double Duration() override { return duration; }
};

TEST(FullScreenMedia, SeekingPausesAndAHiddenPlayerIsLeftAlone) {
    FakeFsPlayer p;
    SendMediaPlayerCode(p, 39);
    EXPECT_DOUBLE_EQ(p.position, 10);
    EXPECT_EQ(p.state, 1);
    // The seek left the player paused, so the toggle has to start it again.
    ToggleMediaPlay(p);
    EXPECT_EQ(p.state, 2);
    p.visible = false;
    SendMediaPlayerCode(p, 36);
    EXPECT_DOUBLE_EQ(p.position, 10);
    // The one pause comes from the first seek; the key sent to the hidden player added none and
    // did not move the position.
    EXPECT_EQ(p.pauses, 1);
}

TEST(FullScreenMedia, PlacementCentresAtOwnSizeOrFitsLeftOfTheAlbum) {
    // Fitting fills the screen up to the album: 19200 - 2400 = 16800 wide at full height.
    const MediaRect fit = PlaceMediaRect(true, 19200, 15360, true, 2400, 4800, 3600);
    EXPECT_EQ(fit.left, 0);
    EXPECT_EQ(fit.width, 16800);  // the album keeps its strip
    EXPECT_EQ(fit.height, 15360);
    // At its own size the clip is centred: (19200 - 4800) / 2 = 7200 from the left and (15360 -
    // 3600) / 2 = 5880 from the top.
    const MediaRect own = PlaceMediaRect(false, 19200, 15360, false, 2400, 4800, 3600);
    EXPECT_EQ(own.left, 7200);
    EXPECT_EQ(own.top, 5880);
    EXPECT_EQ(own.width, 4800);
    // A clip larger than the space is cut down to it, here 1000 - 200 = 800 wide beside the album
    // and 800 high.
    const MediaRect big = PlaceMediaRect(false, 1000, 800, true, 200, 3000, 3000);
    EXPECT_EQ(big.left, 0);
    EXPECT_EQ(big.width, 800);
    EXPECT_EQ(big.height, 800);
    // Fit to Window twice returns to the default size.
    const MediaDisplaySize on = ChangeAviSizeValue(10, 0);
    EXPECT_EQ(on.size, 4);
    EXPECT_TRUE(on.fit);
    // The size in force is passed back in, which is how item 10 knows to switch fitting off: 0
    // becomes 4, and 4 becomes 0.
    const MediaDisplaySize off = ChangeAviSizeValue(10, on.size);
    EXPECT_EQ(off.size, 0);
    EXPECT_FALSE(off.fit);
    // The other items set their size whatever was in force: 30 gives 2, 50 gives 1 and 70 gives 0.
    EXPECT_EQ(ChangeAviSizeValue(30, 4).size, 2);
    EXPECT_EQ(ChangeAviSizeValue(50, 0).size, 1);
    EXPECT_EQ(ChangeAviSizeValue(70, 2).size, 0);
}

TEST(FullScreenMedia, CloseWhileOpeningWaitsForReadyOrFailure) {
    // A true result means that the form may close now. While an open is under way the request is
    // held, and the call that ends the wait returns true in its place.
    MediaCloseHandshake h;
    h.BeginOpen();
    EXPECT_FALSE(h.RequestClose(true));  // Esc while the name is handed over
    // State 3 is not ready yet, so the close stays held until 4.
    EXPECT_FALSE(h.ReadyStateChange(3));
    EXPECT_TRUE(h.ReadyStateChange(4));  // the ready report completes the close
    EXPECT_EQ(h.Ready(), -1);

    // Reset clears the earlier run, so each block starts as a fresh handshake on the same object.
    h.Reset();
    h.BeginOpen();
    // From here on the open call no longer holds up a close, even though no ready state was
    // reported.
    h.OpenReturned();
    EXPECT_TRUE(h.RequestClose(true));  // after the hand-over Esc closes at once

    h.Reset();
    h.BeginOpen();
    EXPECT_FALSE(h.RequestClose(true));
    EXPECT_TRUE(h.OpenFailed());  // a truncated clip: the held close is not lost
    // The failure has already released the held close, so a late ready report must not release it
    // a second time.
    EXPECT_FALSE(h.ReadyStateChange(4));

    h.Reset();
    h.BeginOpen();
    EXPECT_TRUE(h.RequestClose(false));  // no player shown: nothing to wait for
}

// A full-screen form as the broadcast sees it.
struct FakeForm : IFullScreenForm {
    explicit FakeForm(orvo_test::FakeHandles& h) : image(h) { image.TakeNewImage(64, 64, 16); }
    ICell& Image() override { return image; }
    // Adding the flag counts only the times it is switched on, so a test can see that it was
    // raised even when it is off again at the end.
    void SetIgnoreZoom(bool on) override { ignoreZoom = on, ignoreZoomSets += on; }
    void FireTimer() override { ++timers; }
    void SetPlayStopMultiFrame(int32_t b, bool d) override { playButton = b, playDown = d; }
    void RefreshImage(int32_t p) override { refreshed = p; }
    void SetWindowWidthCenter(float w, float c, int32_t bits, const String& mod) override {
        width = w, center = c, gotBits = bits, gotModality = mod;
    }
    void ShowTopText(bool on) override {
        // Only switching on counts as a rebuild; the flag is passed on to the image either way.
        topTextRebuilds += on;
        image.SetShowTopText(on);
    }
    void ApplyCWToSeries(bool on) override { cwToSeries = on; }
    // These two are the form's own preset state, kept apart from gotBits and gotModality, which
    // hold what the broadcast delivered.
    int32_t PresetBitCount() override { return bits; }
    String PresetModality() override { return modality; }

    orvo_test::FakeCell image;
    bool ignoreZoom = false, playDown = false, cwToSeries = false;
    int ignoreZoomSets = 0, timers = 0, topTextRebuilds = 0;
    int32_t playButton = -1, refreshed = 0, gotBits = 0, bits = 16;
    float width = 0, center = 0;
    String gotModality, modality = u"CT";
};

TEST(FullScreenProperty, EveryKeyReachesEveryFormTheSenderIncluded) {
    orvo_test::FakeHandles h;
    FakeForm a(h), b(h);
    std::vector<IFullScreenForm*> forms{&a, &b};
    // Both start stretched so that the zoom broadcast can be seen to end it.
    a.image.stretch = b.image.stretch = true;

    SetFullScreenProperty(forms, a, u"Zoom", 2.0);  // the menu's capital and the steps' lower case alike
    for (FakeForm* f : {&a, &b}) {
        EXPECT_EQ(f->image.zoom, 2.0f);
        EXPECT_FALSE(f->image.stretch);  // zoom ends stretch
    }
    SetFullScreenProperty(forms, a, u"zoom", 0.5);
    EXPECT_EQ(b.image.zoom, 0.5f);

    SetFullScreenProperty(forms, a, u"stretch", true);
    EXPECT_TRUE(b.image.stretch);
    // The flag was raised once and is down again when the call returns, so it covers only the
    // change itself.
    EXPECT_EQ(b.ignoreZoomSets, 1);
    EXPECT_FALSE(b.ignoreZoom);

    SetFullScreenProperty(forms, a, u"pan", 12.0, 34.0);
    EXPECT_EQ(b.image.panX, 12);
    EXPECT_EQ(b.image.panY, 34);
    SetFullScreenProperty(forms, a, u"Timer", 0.0);
    EXPECT_EQ(a.timers + b.timers, 2);
    SetFullScreenProperty(forms, a, u"playstopmf", 1.0, true);
    EXPECT_EQ(b.playButton, 1);
    EXPECT_TRUE(b.playDown);
    // The two arguments are added, 3 + 1 = 4, and the sender gets the same sum as the other form.
    SetFullScreenProperty(forms, a, u"refreshimage", 3.0, 1.0);
    EXPECT_EQ(a.refreshed, 4);
    EXPECT_EQ(b.refreshed, 4);
    SetFullScreenProperty(forms, a, u"toolchange", 1023.0);
    EXPECT_EQ(b.image.tool, 1023);

    // Form b keeps 16 bits and CT, so the 12 and MR that arrive there can only come from the
    // sender.
    a.bits = 12, a.modality = u"MR";
    SetFullScreenProperty(forms, a, u"widthcenter", 400.0, 40.0);
    EXPECT_EQ(b.width, 400.0f);
    EXPECT_EQ(b.center, 40.0f);
    EXPECT_EQ(b.gotBits, 12);  // the sender's preset state
    EXPECT_EQ(b.gotModality, u"MR");

    SetFullScreenProperty(forms, a, u"showtoptext", true);
    EXPECT_EQ(b.topTextRebuilds, 1);
    // The caliper is switched on first to show that hiding the top text leaves other overlays
    // alone.
    b.image.caliper = true;
    SetFullScreenProperty(forms, a, u"showtoptext", false);
    EXPECT_FALSE(b.image.showTopText);
    EXPECT_EQ(b.topTextRebuilds, 1);  // hidden without a rebuild
    EXPECT_TRUE(b.image.caliper);

    SetFullScreenProperty(forms, a, u"applycwtoseries", true);
    SetFullScreenProperty(forms, a, u"applycwtoseries", false);
    EXPECT_FALSE(a.cwToSeries);
    EXPECT_FALSE(b.cwToSeries);
}

TEST(FullScreenProperty, AnUnknownKeyChangesNothing) {
    orvo_test::FakeHandles h;
    FakeForm a(h);
    std::vector<IFullScreenForm*> forms{&a};
    // A zoom of 3 would give way to 1.0 if "zoomx" were matched by its first letters only.
    a.image.zoom = 3;
    SetFullScreenProperty(forms, a, u"zoomx", 1.0);
    SetFullScreenProperty(forms, a, u"", 1.0);
    EXPECT_EQ(a.image.zoom, 3.0f);
    EXPECT_EQ(a.refreshed, 0);
    EXPECT_EQ(a.timers, 0);
    // Texts read as numbers, as the late-bound original converted them.
    SetFullScreenProperty(forms, a, u"refreshimage", String(u"2"), String(u"5"));
    // 2 + 5 = 7 shows that the texts are turned into numbers before they are added, not joined.
    EXPECT_EQ(a.refreshed, 7);
}

}  // namespace
