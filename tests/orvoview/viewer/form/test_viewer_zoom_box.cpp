// The viewer's zoom list on the real window (offscreen): a zoom not in the
// list, up to "1600%", is added and must show whole in the box's text area
// in the box's own font, in a window made ahead of View too.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cstdlib>

#include "RealViewerTest.h"
#include "platform/forms/ComboBox.h"

namespace {

using viewer_test::RealViewerTest;

class ViewerZoomBox : public RealViewerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ViewerZoomBox, TheLongestZoomShowsWholeInTheBox) {
    Open(1, 1, GetParam());
    auto& zoom = window->Get<orvo::forms::ComboBox>(u"cmbZoom");
    auto* box = qobject_cast<QComboBox*>(zoom.Widget());
    ASSERT_NE(box, nullptr);
    zoom.AddItem(u"1600%");
    zoom.ListIndex(zoom.ListCount() - 1);
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    const int text = box->fontMetrics().horizontalAdvance(QStringLiteral("1600%"));
    if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
        box->window()->grab().save(QString::fromUtf8(dir) + QStringLiteral("/viewer-zoom.png"));
    EXPECT_LE(text, field.width()) << "box " << box->width() << " px, text area " << field.width() << " px";
}

INSTANTIATE_TEST_SUITE_P(ShownOrMadeAhead, ViewerZoomBox, ::testing::Bool());

}  // namespace
