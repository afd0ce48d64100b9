// The tool owner's table holds the real tool classes, in table order.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CToolBase.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolFactory.h"

TEST(ToolTable, EveryTableEntryAnswersToItsId) {
    // Stub answers that let an owner exist without a window or an image: GetImage gives null and
    // GetImagePixels false. The tools in the table must be built without needing either.
    struct Owner : CToolOwner {
        void Invalidate(bool) override {}
        int32_t GetImageWidth() override { return 128; }
        int32_t GetImageHeight() override { return 96; }
        void FirePanChanged() override {}
        void FireZoomChanged() override {}
        COLORREF GetForeColor() override { return 0; }
        COLORREF GetFillColor() override { return 0; }
        COLORREF GetBackColor() override { return 0; }
        CFontHolder* GetFont() override { return nullptr; }
        void FireDeleteSelection() override {}
        void FireDeleteSelectionEnd() override {}
        void FireChangeSelection() override {}
        void FireMoveSelection() override {}
        void FireScaleSelection() override {}
        void FireNewObject(int32_t) override {}
        void FireChangeObject(int32_t) override {}
        void FireDeleteObject(int32_t) override {}
        void FireMoveObject(int32_t) override {}
        void FireScaleObject(int32_t) override {}
        void FireContrastChanged(float, float) override {}
        void FireVOIChanged() override {}
        CDrawImage* GetImage() override { return nullptr; }
        void SetRoiRect(const RECT&) override {}
        SIZE GetProbeSize() override { return SIZE{10, 10}; }
        bool GetSelectionVisible() override { return true; }
        float StoredToModality(int32_t v) override { return float(v); }
        void FireProbeCreated(int32_t) override {}
        void FireObjectIsChanging(int32_t) override {}
        int32_t GetWandPrecision() override { return 30; }
        bool GetImagePixels(BITMAPINFOHEADER**, void**, bool*, bool*) override { return false; }
    } owner;
    // The size is fixed on purpose: a tool added to the table or taken out of it must change this
    // number too.
    EXPECT_EQ(owner.GetTools().size(), 30u);
    size_t built = 0;
    for (CDrawTool* t : owner.GetTools()) {
        const int32_t id = t->GetToolId();
        // The lookup must return this very entry. If two entries shared an id, at least one of
        // them would fail here.
        EXPECT_EQ(owner.FindTool(id), t) << id;
        // Every id the factory builds is a tool of the same class as the table's.
        std::unique_ptr<CDrawTool> made(NewTool(&owner, id));
        // The factory may return null for an id that it does not build. Such an entry is skipped
        // and not counted; otherwise the new tool is a separate object that unique_ptr deletes at
        // the end of the round.
        if (made) {
            // typeid compares the exact classes, so a base or a derived class in place of the
            // right one fails, where a dynamic_cast could pass.
            EXPECT_EQ(typeid(*made), typeid(*t)) << id;
            EXPECT_EQ(made->GetToolId(), id);
            EXPECT_NE(dynamic_cast<CToolBase*>(made.get()), nullptr) << id;
            ++built;
        }
    }
    // Without this floor a factory that always returned null would pass the loop. At least 21 of
    // the 30 entries must be built.
    EXPECT_GT(built, 20u);  // the factory is not trivially empty
    // An id that has no tool, such as 3, still gives an object, one whose own id is -1, so the
    // result can be used without a null check.
    EXPECT_EQ(owner.FindTool(3)->GetToolId(), -1);
    EXPECT_EQ(owner.GetSelectTool()->GetToolId(), 0);
}
