// The viewer window's localizer-lines object as its load and close
// sequences see it (IScoutLines): a clsScout over Velkor, filled with the
// view's image list or the opener's whole list, drawing on the window's
// small localizer control.
#pragma once

#include <functional>

#include "orvoview/viewer/form/ViewerToolbarSeams.h"
#include "orvoview/viewer/form/clsScout.h"

namespace orvoview::viewer {

// The program's global viewer settings, which keep the last localizer
// calculation for later windows; made on first use.
clsView& GlobalViewSettings();

class clsScoutLines final : public IScoutLines {
public:
    // lists(whole): the opener's whole image list when whole, else the view's.
    clsScoutLines(std::function<clsImages*(bool whole)> lists, IScoutView* localizer,
                  const clsScout::Factory& factory = CreateScoutCalc, clsView* cache = nullptr);
    bool RunOK() override { return scout_.RunOK; }
    bool Fill(bool wholeExamList) override;
    bool DisplayAllLines() override { return scout_.DisplayAllLines(); }
    void SetDisplayAllLines(bool all) override { scout_.SetDisplayAllLines(all); }
    void SetView() override { scout_.SetView(localizer_); }
    clsScout& Scout() { return scout_; }  // the cells' IScout, the floating window's

private:
    std::function<clsImages*(bool)> lists_;
    IScoutView* localizer_;
    clsScout scout_;
};

}  // namespace orvoview::viewer
