// A real viewer window (offscreen, the real imaging control) on copies of
// pydicom's CT_small; skipped where Kivra is not built or pydicom's files are
// not installed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/Form.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace viewer_test {

inline const std::filesystem::path kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

struct SilentMessages : orvoview::viewer::IMessages {
    void ShowMessageBox(const orvoview::String&, const orvoview::String&) override {}
    void ShowError(long, const orvoview::String&) override {}
};

class RealViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!std::filesystem::exists(kCtSmall)) GTEST_SKIP() << "pydicom's test files are not installed";
        orvoview::SetLogFolder(temp.Path().string());
        orvoview::LoadTexts(orvoview::kLanguageEnglish);
        orvoview::SetTextResolver(&orvoview::ResolveText);
    }
    // n images, in runs of perSeries per series number 1, 2, ...; madeAhead:
    // the window is made while the program waits, as View's next window is.
    void Open(int n, int perSeries, bool madeAhead = false) {
        for (int i = 1; i <= n; ++i) {
            orvoview::clsImage img;
            images.Add(AsDicomFile(img, i, 1 + (i - 1) / perSeries, kCtSmall));
        }
        window = orvo::forms::New<orvoview::viewer::frmViewer>();
        if (madeAhead) window->PrepareAhead();
        window->ShowMe(images, 1, false, header, &messages);
    }
    void TearDown() override {
        if (window && window->Loaded()) window->Commands().CloseWindow();
        window.reset();
        orvoview::SetTextResolver(nullptr);
        orvoview::SetLogFolder("");
    }

    orvo_test::KivraScope kivra;
    orvo_test::TempDir temp{"orvo-real-viewer"};
    orvoview::clsExam header;
    orvoview::clsImages images;
    SilentMessages messages;
    std::shared_ptr<orvoview::viewer::frmViewer> window;
};

}  // namespace viewer_test
