// A form holding the imaging control through COM, as the program does:
// registered into a temporary registry, made by ProgID, sited through
// ControlSite, driven by name, its events reaching the form's handler.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>
#include <functional>

#include "platform/com/objbase.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/Screen.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/winreg.h"

using namespace orvo::forms;
namespace fs = std::filesystem;

namespace {

const std::string kLibrary = std::string(ORVO_BINARY_DIR) + "/lib/libkivra.so";

// Kivra registered into a registry of this test's own.
class KivraRegistered {
public:
    KivraRegistered() {
        if (!fs::exists(kLibrary)) return;
        dir_ = fs::temp_directory_path() / ("forms-registry-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ::setenv("ORVO_REGISTRY_DIR", dir_.c_str(), 1);
        orvo::ReloadRegistry();
        CoInitialize(nullptr);
        handle_ = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto reg = handle_ ? reinterpret_cast<HRESULT (*)()>(dlsym(handle_, "DllRegisterServer")) : nullptr;
        ok_ = reg && reg() == S_OK;
    }
    ~KivraRegistered() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    bool ok() const { return ok_; }

private:
    fs::path dir_;
    void* handle_ = nullptr;
    bool ok_ = false;
};

KivraRegistered& kivra() {
    static KivraRegistered k;
    return k;
}

class VImageControl : public OleControl {
public:
    VImageControl() : OleControl(u"Kivra.ImageCtrl", u"VImage") {}
};

class frmViewer : public Form {
public:
    frmViewer()
        : Form(FormDesign{
              u"frmViewer",
              6000,
              6000,
              {{u"ScaleMode", 3}},
              {{u"VImage1", &Make<VImageControl>, 1, 0, 0, 3840, 3840, {{u"Tag", u"cell 1"}, {u"BackColor", 0L}}}}}) {
        VImage1.On(&OleControl::ObjectEvent, [this](int index, DISPID id, DISPPARAMS& p) {
            if (id != 1) return;  // MouseDown(Button, Shift, X, Y)
            mouseDowns.push_back({index, p.cArgs ? p.rgvarg[p.cArgs - 1].iVal : -1});
        });
    }
    ControlArray<VImageControl> VImage1{this, u"VImage1"};
    std::vector<std::pair<int, int>> mouseDowns;  // index, button
};

}  // namespace

TEST(OleControl, FormHostsTheImagingControlAndLoadsCtSmall) {
    if (!kivra().ok()) GTEST_SKIP() << "libkivra.so not built in this build folder";
    auto f = New<frmViewer>();
    f->Show();
    VImageControl& v = f->VImage1(1);
    ASSERT_NE(v.Object(), nullptr);
    EXPECT_EQ(v.TypeName(), u"VImage");
    EXPECT_NE(v.ControlWindow(), HWND(0));

    std::vector<orvo::com::Variant> args;
    args.emplace_back(std::u16string_view(u"/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm"));
    v.Call(u"Load", std::move(args));
    EXPECT_EQ(v.GetProperty(u"ImageWidth").AsLong(), 128);
    EXPECT_EQ(v.GetProperty(u"ImageHeight").AsLong(), 128);
    EXPECT_TRUE(v.GetProperty(u"IsImage").AsBool());
    EXPECT_EQ(v.GetProperty(u"Tag").AsString(), u"cell 1");  // an extender property, not the control's
    // A colour is the control's own: the design value reaches the object.
    EXPECT_EQ(v.Get(u"BackColor").lVal, 0);
    EXPECT_EQ(v.GetProperty(u"BackColor").AsLong(), 0);
    v.SetProperty(u"BackColor", long(0x8000000F));
    EXPECT_EQ(uint32_t(v.Get(u"BackColor").lVal), 0x8000000Fu);
    EXPECT_EQ(uint32_t(v.GetProperty(u"BackColor").AsLong()), 0x8000000Fu);
    v.SetProperty(u"BackColor", 0L);

    // A failure is the control's own error, with its text.
    std::vector<orvo::com::Variant> bad;
    bad.emplace_back(std::u16string_view(u"/no/such/file.dcm"));
    EXPECT_FALSE(Trap([&] { v.Call(u"Load", std::move(bad)); }));
    EXPECT_EQ(Err().Description, u"Unable to load image: Could not open file");
    EXPECT_EQ(Err().Source, u"Kivra.ImageCtrl.1");
    EXPECT_FALSE(Trap([&] { v.Get(u"NoSuchMember"); }));
    EXPECT_EQ(Err().Number, 438);

    // Extender geometry moves the control's window with its host.
    v.Move(10, 20, 200, 100);  // the form's scale is pixels
    QWidget* window = orvo::WidgetFromWindow(v.ControlWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(v.Widget()->geometry(), QRect(10, 20, 200, 100));
    EXPECT_EQ(window->size(), QSize(200, 100));

    // The control's MouseDown reaches the form's handler with the element's index.
    QWidget* target = orvo::ClientWidgetOf(v.ControlWindow());
    if (!target) target = window;
    QPointF at(30, 30);
    QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(target, &up);
    ASSERT_FALSE(f->mouseDowns.empty());
    EXPECT_EQ(f->mouseDowns[0], std::make_pair(1, 1));

    // A second element loaded at run time is a control of its own.
    VImageControl& v2 = f->VImage1.Load(2);
    EXPECT_NE(v2.Object(), v.Object());
    EXPECT_EQ(v2.GetProperty(u"IsImage").AsLong(), 0);
    f->Unload();
    DoEvents();
}

// The control fills its host whatever the extender does: a move alone keeps its
// window's size and place in the host, a new size reaches it, back and forth.
TEST(OleControl, ControlWindowFollowsItsHostThroughMovesAndSizes) {
    if (!kivra().ok()) GTEST_SKIP() << "libkivra.so not built in this build folder";
    auto f = New<frmViewer>();
    f->Show();
    VImageControl& v = f->VImage1(1);
    struct Step {
        float left, top, width, height;
    };
    const Step steps[] = {
        {10, 20, 200, 100},  // size and place
        {40, 60, 200, 100},  // move alone
        {40, 60, 120, 90},   // size alone
        {0, 0, 120, 90},     // move alone
        {5, 5, 200, 100},    // back to an earlier size
        {5, 5, 200, 100},    // nothing
        {7, 9, 1, 1},        // tiny
    };
    for (const Step& s : steps) {
        v.Move(s.left, s.top, s.width, s.height);
        QWidget* window = orvo::WidgetFromWindow(v.ControlWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(v.Widget()->geometry(), QRect(int(s.left), int(s.top), int(s.width), int(s.height)));
        EXPECT_EQ(window->geometry(), QRect(0, 0, int(s.width), int(s.height))) << s.left << "," << s.top;
    }
    f->Unload();
    DoEvents();
}

// Member ids by name stay right when the caller's buffer is reused for another
// name, cut shorter or made longer, whichever was asked before.
TEST(OleControl, MemberIdsFollowTheNameNotWhereItIsKept) {
    if (!kivra().ok()) GTEST_SKIP() << "libkivra.so not built in this build folder";
    auto f = New<frmViewer>();
    VImageControl& v = f->VImage1(1);
    const char16_t* names[] = {u"ImageWidth",  u"ImageHeight", u"ImageWidth",   u"IsImage",   u"Image",
                               u"ImageWidthX", u"Load",        u"NoSuchMember", u"ImageWidth"};
    std::vector<DISPID> expected;
    for (const char16_t* n : names) {
        // Each name at its own fresh place first: the id from a lookup that remembers nothing.
        std::u16string copy(n);
        expected.push_back(v.MemberId(copy.c_str()));
    }
    EXPECT_NE(expected[0], DISPID_UNKNOWN);
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(expected[7], DISPID_UNKNOWN);
    char16_t buffer[32];
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(names); ++i) {
            std::char_traits<char16_t>::copy(buffer, names[i], std::char_traits<char16_t>::length(names[i]) + 1);
            EXPECT_EQ(v.MemberId(buffer), expected[i]) << QString::fromUtf16(names[i]).toStdString();
            EXPECT_EQ(v.MemberId(names[i]), expected[i]) << QString::fromUtf16(names[i]).toStdString();
        }
    }
    f->Unload();
}

// The change number moves with whatever may change the control (a call other
// than a read, a message other than painting to its window or one inside it)
// and only then: equal readings let a host skip asking again. A paint fires
// an event and moves nothing.
TEST(OleControl, ChangeSerialMovesWithCallsAndMessagesNotWithReadsOrPaints) {
    if (!kivra().ok()) GTEST_SKIP() << "libkivra.so not built in this build folder";
    auto f = New<frmViewer>();
    f->Show();
    VImageControl& v = f->VImage1(1);
    const HWND window = v.ControlWindow();
    ASSERT_NE(window, HWND(0));
    struct Step {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    const Step steps[] = {
        {"a read", [&] { v.Get(u"ImageWidth"); }, false},
        {"a paint",
         [&] {
             InvalidateRect(window, nullptr, TRUE);
             SendMessageW(window, WM_PAINT, 0, 0);
         },
         false},
        {"a put", [&] { v.Put(u"LineWidth", orvo::com::Variant(LONG(3))); }, true},
        {"a method", [&] { v.Call(u"RemoveAllScoutLine"); }, true},
        {"a message to its window", [&] { SendMessageW(window, WM_SIZE, 0, MAKELPARAM(50, 40)); }, true},
        {"a click",
         [&] {
             SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
         },
         true},
        {"the extender's Tag", [&] { v.GetProperty(u"Tag"); }, false},
    };
    for (const Step& s : steps) {
        const uint64_t before = v.ChangeSerial();
        s.act();
        EXPECT_EQ(v.ChangeSerial() != before, s.moves) << s.what;
    }
    f->Unload();
    DoEvents();
}
