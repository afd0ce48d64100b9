#include "orvoview/viewer/tools/clsScout.h"

#include <string>

#include "orvoview/core/mdlDatabaseClassInterface.h"

namespace orvoview::viewer {

namespace {

// The calculator leaves end points at zero where it finds no crossing (a
// slice that does not reach the other plane, no common frame): no line.
bool HoldsLine(const std::vector<int32_t>& e) {
    return e.size() >= 4 && (e[0] != 0 || e[1] != 0 || e[2] != 0 || e[3] != 0);
}

}  // namespace

clsScout::clsScout(clsView& cache, const Factory& factory) : cache_(cache) {
    // A calculator that cannot be made leaves the viewer without lines, silently.
    if (factory) {
        if (!orvo::forms::Trap([&] { mScoutCalc = factory(); })) mScoutCalc.reset();
    }
    RunOK = mScoutCalc != nullptr;
}

int32_t clsScout::CountLocalizers() const {
    int32_t n = 0;
    for (const ImagePtr& img : *mImages)
        if (img->DA().Localizer != 0) ++n;
    return n;
}

bool clsScout::CacheFits(const clsImages& cImage, bool bRecalcScout) const {
    if (bRecalcScout || cache_.ScoutEID < 1 || !cache_.ScoutObj || !cache_.ScoutImages) return false;
    if (cImage.Count() == 0 || cache_.ScoutEID != cImage.Item(1)->ExamID) return false;
    const clsImages& cached = *cache_.ScoutImages;
    if (cached.Count() != cImage.Count()) return false;
    auto a = cImage.begin();
    for (auto b = cached.begin(); b != cached.end(); ++a, ++b)
        if ((*a)->ID() != (*b)->ID()) return false;
    return true;
}

void clsScout::Calculate() {
    IScoutCalc& calc = *mScoutCalc;
    calc.RemoveImageDataList();
    calc.AddImageDataList({}, {}, {}, 0, {}, {}, {}, 0, 0, {});  // the blank record takes index 0
    const int32_t J = CountLocalizers();
    int32_t prevExam = 0, prevSeries = 0, L = 0, i = 0;
    for (const ImagePtr& img : *mImages) {
        ++i;
        // Without flagged localizers, the middle image of every run of one
        // exam and series is offered as one: the other series show on it.
        if (J == 0 && (img->ExamID != prevExam || img->SeriesID != prevSeries)) {
            L = mImages->GetMiddleInSeriesSpeed(*img);
            prevExam = img->ExamID;
            prevSeries = img->SeriesID;
        }
        const clsImageExtra& da = img->DA();
        const int16_t flag = da.Localizer > 0 ? -1 : (J == 0 && i == L ? 1 : 0);
        calc.AddImageDataList(img->ImageUID, da.FrameOfReferenceUID, img->SeriesUID, flag, da.ImagePosition,
                              da.ImageOrientation, da.PixelSpacing, img->Width, img->Height, da.RefImagesUids);
    }
    calc.RecalculateImageDataList();

    // Later windows on the same images take this calculation. The list kept
    // is a copy of the identities only: the window's own list dies with it.
    auto snapshot = std::make_shared<clsImages>();
    for (const ImagePtr& img : *mImages) {
        clsImage id;
        id.SetID(img->ID());
        id.ExamID = img->ExamID;
        id.CurrentFrame = img->CurrentFrame;
        snapshot->Add(id);
    }
    cache_.ScoutEID = mImages->Count() > 0 ? mImages->Item(1)->ExamID : 0;
    cache_.ScoutObj = mScoutCalc;
    cache_.ScoutImages = std::move(snapshot);
}

bool clsScout::Fill(clsImages& cImage, bool bRecalcScout) {
    mLocColl.clear();
    const bool fits = CacheFits(cImage, bRecalcScout);
    mImages = &cImage;
    pLastImageCount = cImage.Count();
    if (fits) {
        mScoutCalc = std::static_pointer_cast<IScoutCalc>(cache_.ScoutObj);
    } else {
        if (!mScoutCalc) return false;
        Calculate();
    }
    bool any = false;
    for (int32_t loc : mScoutCalc->Localizers()) {
        if (mScoutCalc->LocalizerCount(loc) > 0) any = true;
        if (loc >= 1 && loc <= cImage.Count()) mLocColl.emplace(cImage.Item(loc)->ID(), loc);
    }
    return any;
}

bool clsScout::ShowLocalizer(int32_t Index, int32_t activeLoc, int32_t& LocCount) {
    tagIndex_ = 0;
    if (Index < 0 || Index > pLastImageCount || !mScoutCalc) return false;
    std::vector<int32_t> positions;
    mScoutCalc->ImageLocalizers(Index, mImageLocs, positions);
    LocCount = int32_t(mImageLocs.size()) - 1;
    if (mImageLocs.empty()) {
        SetLocImage(-1);
        return false;
    }
    size_t a = 0;
    if (activeLoc != 0) {
        for (size_t k = 0; k < mImageLocs.size(); ++k)
            if (mImageLocs[k] == activeLoc) {
                a = k;
                break;
            }
    } else {
        // The localizer taken just before the image in list order, else the first.
        size_t k = 0;
        while (k < mImageLocs.size() && mImageLocs[k] < Index) ++k;
        a = k == 0 ? 0 : k - 1;
    }
    SetLocImage(mImageLocs[a]);
    DrawScoutLines(mImageLocs[a], positions[a]);
    tagIndex_ = mImageLocs[a];
    return true;
}

void clsScout::SetLocImage(int32_t k) {
    auto show = [](IScoutView& v, const String& file) {
        if (file.empty()) {
            v.Clear();
        } else if (v.Tag() != file) {
            v.Load(file);
        } else {
            v.DeleteAll();  // the same localizer: keep its display, drop the old lines
        }
        v.SetTag(file);
    };
    const bool ok = orvo::forms::Trap([&] {
        String file;
        if (k != -1) {
            if (!mImages || k < 1 || k > mImages->Count()) orvo::forms::Raise(orvo::forms::errSubscript);
            file = mImages->Item(k)->FileName;
        }
        if (mView) show(*mView, file);
        if (SecondView && mView2) show(*mView2, file);
    });
    if (!ok) {
        // Emptied tags make the next showing load the file again.
        LogError(u"clsScout.SetLocImage");
        orvo::forms::Trap([&] {
            if (mView) mView->SetTag({});
            if (SecondView && mView2) mView2->SetTag({});
        });
    }
}

void clsScout::Draw(int32_t type, const std::vector<int32_t>& points, int32_t width, int32_t color) {
    if (!mView) return;
    // Within one drawing nothing else sets the pen: a pen already in force
    // (all lines: hundreds of pale yellow ones in a row) is not set again.
    const bool newPen = !penSet_ || width != penWidth_ || color != penColor_;
    if (newPen) {
        mView->SetLineWidth(width);
        mView->SetForeColor(color);
        penSet_ = true;
        penWidth_ = width;
        penColor_ = color;
    }
    mView->CreateObject(type, points);
    if (SecondView && mView2) {
        if (newPen) {
            mView2->SetLineWidth(mView->LineWidth());
            mView2->SetForeColor(mView->ForeColor());
        }
        mView2->CreateObject(type, points);
    }
}

void clsScout::DrawScoutLines(int32_t loc, int32_t q) {
    IScoutCalc& calc = *mScoutCalc;
    penSet_ = false;
    std::vector<int32_t> line;
    const int32_t c = calc.GetSingleLine(loc, q, line);
    const std::vector<int32_t> M = calc.SeriesMembers(calc.ImageSeries(c));
    if (displayAllLines_) {
        for (int32_t m : M) {
            const int32_t j = calc.IndexInLocalizer(m, loc);
            if (j >= 0) DrawScoutLine(loc, j, Role::Other, c);
        }
    } else if (!M.empty()) {
        std::vector<int32_t> F, L;
        int32_t tally = 0;
        int32_t j = calc.IndexInLocalizer(M.front(), loc);
        if (j >= 0) {
            calc.GetSingleLine(loc, j, F);
            tally = 1;
        }
        j = calc.IndexInLocalizer(M.back(), loc);
        if (j >= 0) {
            calc.GetSingleLine(loc, j, L);
            tally += 2;
        }
        if (tally == 3 && HoldsLine(F) && HoldsLine(L))
            Draw(plkPolygon, {F[0], F[1], F[2], F[3], L[2], L[3], L[0], L[1]}, 0, kScoutOutlineColor);
    }
    DrawScoutLine(loc, q, Role::Active, 0);
}

void clsScout::DrawScoutLine(int32_t loc, int32_t j, Role role, int32_t skip) {
    std::vector<int32_t> E;
    const int32_t r = mScoutCalc->GetSingleLine(loc, j, E);
    if (role == Role::Other && r == skip) return;
    if (!HoldsLine(E)) return;
    E.resize(4);
    if (role == Role::Active) Draw(plkLine, E, 1, kScoutActiveColor);
    else Draw(plkLine, E, 0, kScoutOtherColor);
}

bool clsScout::GetIntersectionLine(int32_t forslice, ICell& v, int32_t withslice) {
    // A pair the calculator refuses (an image with broken geometry, an index
    // it does not know) leaves this cell without a line; the others still get theirs.
    std::vector<int32_t> E;
    if (!mScoutCalc || !orvo::forms::Trap([&] { E = mScoutCalc->GetIntersectionLine(forslice, withslice); }))
        return false;
    if (!HoldsLine(E)) return false;
    v.SetScoutLineForeColor(kReferenceLineColor);
    v.AddScoutLine(E[0], E[1], E[2], E[3], {});
    return true;
}

void clsScout::Clear() {
    if (mView) {
        mView->SetTag({});
        mView->Clear();
    }
    if (SecondView && mView2) {
        mView2->SetTag({});
        mView2->Clear();
    }
}

void clsScout::UpdateLW(float w, float c) {
    if (mView && mView->IsImage()) mView->SetWindowWidthCenter(w, c);
    if (SecondView && mView2 && mView2->IsImage()) mView2->SetWindowWidthCenter(w, c);
}

int32_t clsScout::LocalizerIndex(int32_t n) {
    if (n < 0 || size_t(n) >= mImageLocs.size()) orvo::forms::Raise(orvo::forms::errSubscript, u"clsScout");
    return mImageLocs[size_t(n)];
}

bool clsScout::IfImageLocalizer(int32_t imageID) {
    auto it = mLocColl.find(imageID);
    return it != mLocColl.end() && it->second > 0;
}

}  // namespace orvoview::viewer
