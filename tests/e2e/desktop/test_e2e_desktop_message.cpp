// The program's own message box on the real X desktop as the first window of
// the process: no window was framed before it, so the box sized itself without
// knowing the window manager's frame.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>

#include "desktop_support.h"
#include "orvoview/controls/frmMsg.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"

namespace e2e {
namespace {

TEST(DesktopMessage, TheFirstWindowIsABoxWithItsButtonWhole) {
    std::string skip;
    ASSERT_NO_FATAL_FAILURE(PrepareXDesktop(&skip));
    if (!skip.empty()) GTEST_SKIP() << skip;

    auto box = orvo::forms::New<orvoview::frmMsg>();
    box->SetMsg(u"Select your CDROM.", u"Orvo");
    box->Show(orvo::forms::vbModeless);
    QWidget* window = box->Window();
    QWidget* button = box->CMD->Widget();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(button, nullptr);
    // Framed, the window takes the outer size the box asked for.
    const int asked = int(std::lround(box->Height() / orvo::forms::Screen().TwipsPerPixelY()));
    ASSERT_TRUE(Until([&] {
        return window->isVisible() && window->frameGeometry() != window->geometry() &&
               window->frameGeometry().height() == asked;
    })) << "the window manager frames the box "
        << asked << " pixels high; shown " << window->isVisible() << ", frame " << window->frameGeometry().height()
        << " high at " << window->frameGeometry().y() << ", inside " << window->geometry().height() << " high at "
        << window->geometry().y()
        << "; X: " << Desktop().Run("xprop -id " + std::to_string(XId(window)) + " WM_STATE _NET_FRAME_EXTENTS").output
        << Desktop().Run("xwininfo -tree -id " + std::to_string(XId(window))).output;
    const auto inside = [&] {
        return window->rect().contains(QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
    };
    EXPECT_TRUE(Until(inside)) << "the button, at " << button->mapTo(window, QPoint(0, 0)).y() << " and "
                               << button->height() << " high, in a box " << window->height() << " high";
    box->Unload();
}

}  // namespace
}  // namespace e2e
