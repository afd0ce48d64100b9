#include "orvoview/controls/VAlbum.h"

#include <QCursor>
#include <QMenu>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "kivra/KIVRALibConstants.h"
#include "kivra/KIVRALibEvents.h"
#include "orvoview/controls/VAlbumThumbCache.h"
#include "orvoview/controls/frmImageInfo.h"
#include "orvoview/core/ComArgs.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlFunction.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/core/ReadAhead.h"
#include "platform/forms/Idle.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;
using orvo::com::Variant;

namespace {

constexpr OLE_COLOR kWorkspace = 0x8000000C;

using comarg::Long;
using comarg::Text;

int32_t ArgLong(const VARIANT& v) {
    const VARIANT& r = (v.vt & VT_BYREF) && (v.vt & ~VT_BYREF) == VT_VARIANT && v.pvarVal ? *v.pvarVal : v;
    const bool ref = (r.vt & VT_BYREF) != 0;
    switch (r.vt & ~VT_BYREF) {
    case VT_I4: return ref ? (r.plVal ? *r.plVal : 0) : r.lVal;
    case VT_I2: return ref ? (r.piVal ? *r.piVal : 0) : r.iVal;
    case VT_UI4: return ref ? 0 : int32_t(r.ulVal);
    case VT_BOOL: return (ref ? (r.pboolVal ? *r.pboolVal : 0) : r.boolVal) ? 1 : 0;
    default: return 0;
    }
}

// The built-in no-picture image as a packed DIB (the BMP file without its file header).
uint32_t BuiltInNoPicture() {
    const orvo::resources::Picture p = orvo::resources::FindPicture("nopic.bmp");
    if (!p || p.size <= 14) return 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, p.size - 14);
    if (!h) return 0;
    if (void* dst = GlobalLock(h)) {
        std::memcpy(dst, reinterpret_cast<const uint8_t*>(p.data) + 14, p.size - 14);
        GlobalUnlock(h);
        return uint32_t(h);
    }
    GlobalFree(h);
    return 0;
}

// The image list as the information window reads it.
class InfoList final : public ImageInfoList {
public:
    explicit InfoList(std::shared_ptr<clsImages> list) : list_(std::move(list)) {}
    std::optional<ImageInfoFacts> Facts(int32_t index) override {
        if (index < 1 || index > list_->Count()) return std::nullopt;
        clsImage& r = *list_->Item(index);
        ImageInfoFacts f;
        f.FileName = r.FileName;
        f.Thumbnail = r.Thumbnail;
        f.NOF = r.NOF;
        f.Width = r.Width;
        f.Height = r.Height;
        f.BitCount = r.BitCount;
        f.LargeFT = r.LargeFT();
        f.SmallNotExist = r.SmallNotExist();
        return f;
    }
    int32_t CountSelected() override { return list_->CountSelected(); }
    int64_t SelectedLargeFileSize() override { return list_->CalculateSelectedLargeFileSize(); }

private:
    std::shared_ptr<clsImages> list_;
};

// The focused image through the cache control, for the clipboard.
class CacheDibSource final : public DibSource {
public:
    CacheDibSource(OleControl& cache, const clsImage& image) : cache_(cache), image_(image) {}
    bool LoadImage() override {
        return Trap([&] { cache_.Call(u"Load", {Text(image_.FileName)}); });
    }
    long ImageBitCount() override {
        long bits = 0;
        Trap([&] { bits = ArgLong(cache_.Get(u"ImageBitCount")); });
        return bits;
    }
    void SetWindowWidthCenter(long width, long center) override {
        Trap([&] {
            cache_.Put(u"WindowWidth", Long(int32_t(width)));
            cache_.Put(u"WindowCenter", Long(int32_t(center)));
        });
    }
    void Convert(long bitCount) override {
        Trap([&] { cache_.Call(u"Convert", {Long(int32_t(bitCount))}); });
    }
    HGLOBAL GetDib() override {
        HGLOBAL h = 0;
        Trap([&] { h = HGLOBAL(ArgLong(cache_.Call(u"GetDib"))); });
        return h;
    }

private:
    OleControl& cache_;
    const clsImage& image_;
};

}  // namespace

String AlbumTestThumbPath(int stage) {
    const String folder = WorkFolder();
    if (folder.empty() || stage < 1 || stage > 6) return {};
    return folder + u"00" + FromUtf8(std::to_string(stage)) + u".bmp";
}

// ---------------------------------------------------------------- the view on real controls

class VAlbum::View final : public AlbumView {
public:
    explicit View(VAlbum& a) : a_(a) {}
    void ShowCell(int cell, uint32_t dib, bool fresh) override {
        OleControl* c = a_.vImg(cell);
        if (!c) return;
        SetBack(cell, *c, a_.model_->pImportImage ? kWorkspace : 0);
        const bool plain = fresh ? DropTopTexts(cell, *c) : Plain(cell, *c);
        Holds(cell, Trap([&] { c->Call(u"LoadDib", {Long(int32_t(dib)), Variant(false)}); }) ? kPicture : kUnknown);
        Plain(cell, *c, plain);  // a picture brings no top texts
        if (cell == 1 && a_.saveTestThumb_ && a_.model_->pFormView) SaveStage(*c, 6);
    }
    // Whether the cell is known to show no top texts: the album took them off
    // and nothing but the album's own calls reached the control since. Only
    // then may the calls that take them off be left out.
    bool Plain(int cell, const OleControl& c) const {
        return size_t(cell - 1) < plain_.size() && plain_[size_t(cell - 1)] != 0 &&
               plain_[size_t(cell - 1)] == c.ChangeSerial();
    }
    void Plain(int cell, const OleControl& c, bool plain) {
        if (plain_.size() < size_t(cell)) plain_.resize(size_t(cell), 0);
        plain_[size_t(cell - 1)] = plain ? c.ChangeSerial() : 0;
    }
    // Takes the cell's top texts off (unless it has none) and answers whether it did.
    bool DropTopTexts(int cell, OleControl& c) {
        if (Plain(cell, c)) return true;
        const bool removed = Trap([&] { c.Call(u"RemoveTopTextAll"); });
        return Trap([&] { c.Put(u"ShowTopText", Variant(false)); }) && removed;
    }
    // Quiet this long between the user's steps, the next pages' pictures are made.
    static constexpr int kAheadQuietMs = 40;
    void WantPicturesAhead() override {
        if (a_.ahead_) a_.ahead_->Watch(kAheadQuietMs);
    }
    void EmptyCell(int cell, OLE_COLOR back) override {
        OleControl* c = a_.vImg(cell);
        if (!c) return;
        const bool plain = DropTopTexts(cell, *c);
        Holds(cell, Trap([&] { c->Call(u"Clear"); }) ? kNoPicture : kUnknown);
        SetBack(cell, *c, back);
        Plain(cell, *c, plain);
    }
    // Whether a cell holds a picture, as the album last left it (a record's
    // DIB, made by an imaging control, always loads; nothing else loads into
    // a cell), so that its Paint need not ask. Unknown after a failed call.
    enum Holding : int8_t { kUnknown = -1, kNoPicture = 0, kPicture = 1 };
    Holding Holds(int cell) const { return size_t(cell - 1) < holds_.size() ? holds_[size_t(cell - 1)] : kUnknown; }
    void Holds(int cell, Holding h) {
        if (holds_.size() < size_t(cell)) holds_.resize(size_t(cell), kUnknown);
        holds_[size_t(cell - 1)] = h;
    }
    // The cell's back colour, set only when it changes (paging sets it on every cell).
    void SetBack(int cell, OleControl& c, OLE_COLOR back) {
        if (backs_.size() < size_t(cell)) backs_.resize(size_t(cell), kUnknownBack);
        if (backs_[size_t(cell - 1)] == back) return;
        if (Trap([&] { c.Put(u"BackColor", Long(int32_t(back))); })) backs_[size_t(cell - 1)] = back;
    }
    void ForgetBacks() { backs_.clear(); }
    bool HoldsPicture(int cell) const override {
        if (cell == 1 && a_.saveTestThumb_ && a_.model_->pFormView) return false;  // its load writes a test stage
        return Holds(cell) == kPicture;
    }
    // The controls themselves change places: each keeps its picture, its
    // marks and its back colour, and nothing is loaded or drawn again for it.
    bool ShiftCells(int d) override {
        const int n = a_.model_->CellCount();
        if (d == 0 || d >= n || d <= -n || int(a_.cells_.size()) < n) return false;
        auto turn = [&](auto& v, auto fill) {
            if (v.size() < size_t(n)) v.resize(size_t(n), fill);
            if (d > 0) std::rotate(v.begin(), v.begin() + d, v.begin() + n);
            else std::rotate(v.begin(), v.begin() + (n + d), v.begin() + n);
        };
        // Each control takes the place the one before it held, wherever the last layout put that.
        std::vector<std::array<float, 4>> places;
        // Moving a cell tells its control of the move and takes nothing off it.
        std::vector<bool> plain;
        for (int u = 1; u <= n; ++u) {
            const OleControl& c = *a_.cells_[size_t(u - 1)];
            places.push_back({c.Left(), c.Top(), c.Width(), c.Height()});
            plain.push_back(Plain(u, c));
        }
        const int dy = ScrollStep(d);
        turn(a_.cells_, nullptr);
        turn(holds_, kUnknown);
        turn(backs_, kUnknownBack);
        turn(asked_, std::optional<CellMarks>());
        turn(plain, false);
        // The surface's pixels move with the cells that stay: they are placed
        // where their pictures went without being drawn again, and only the
        // cells that came round, and what comes into view, are painted.
        QWidget* surface = dy != 0 && ScrollSurface(*a_.Widget(), dy) ? a_.Widget() : nullptr;
        {
            const Unmarked quiet(surface);
            for (int u = 1; u <= n; ++u) {
                const std::array<float, 4>& r = places[size_t(u - 1)];
                OleControl& c = *a_.cells_[size_t(u - 1)];
                const bool stays = u + d >= 1 && u + d <= n;
                const Unmarked still(surface && stays ? c.Widget() : nullptr);
                c.Move(r[0], r[1], r[2], r[3]);
            }
        }
        for (int u = 1; u <= n; ++u) Plain(u, *a_.cells_[size_t(u - 1)], plain[size_t(u - 1)]);
        return true;
    }
    // How far the surface's pixels move with the cells that stay on show, when
    // they all move the same whole rows on a surface on show; 0 otherwise.
    int ScrollStep(int d) const {
        QWidget* surface = a_.Widget();
        if (!surface || !surface->isVisible() || !surface->updatesEnabled()) return 0;
        const int n = a_.model_->CellCount();
        int dy = 0;
        for (int u = 1; u <= n; ++u) {
            if (u + d < 1 || u + d > n) continue;  // comes round from the other end
            const QWidget* from = a_.cells_[size_t(u + d - 1)]->Widget();
            const QWidget* to = a_.cells_[size_t(u - 1)]->Widget();
            if (!from || !to || from->parentWidget() != surface || !from->isVisible() || !to->isVisible()) return 0;
            const QRect a = from->geometry(), b = to->geometry();
            if (a.size() != b.size() || a.left() != b.left() || (dy != 0 && b.top() - a.top() != dy)) return 0;
            dy = b.top() - a.top();
        }
        return dy;
    }
    // While one lives, moving a widget marks nothing for painting, neither
    // under nor in it (what it leaves and where it goes are on show already).
    // Qt's own flag for a widget whose updates are off, without the repaint of
    // all of it that turning them on again asks for.
    struct Unmarked {
        explicit Unmarked(QWidget* w) : w_(w && w->updatesEnabled() ? w : nullptr) {
            if (w_) w_->setAttribute(Qt::WA_UpdatesDisabled, true);
        }
        ~Unmarked() {
            if (w_) w_->setAttribute(Qt::WA_UpdatesDisabled, false);
        }
        Unmarked(const Unmarked&) = delete;
        Unmarked& operator=(const Unmarked&) = delete;
        QWidget* w_;
    };
    // Scrolls the pixels of the cells' part of the surface (inside its border,
    // beside the bar); the strip that comes into view is painted. Answers
    // whether it did: not when a cell lies outside that part.
    bool ScrollSurface(QWidget& surface, int dy) {
        const int b = a_.UserControl::BorderStyle() != 0 ? 1 : 0;
        QRect area = surface.rect().adjusted(b, b, -b, -b);
        // The first column's frames reach no further left than half a gap.
        int left = area.right();
        for (int u = 1; u <= a_.model_->CellCount(); ++u)
            if (const QWidget* w = a_.cells_[size_t(u - 1)]->Widget())
                left = std::min(left, w->x() - a_.tDistance_ / 2);
        area.setLeft(std::max(area.left(), left));
        const QWidget* bar = a_.VScroll1().Widget();
        if (bar && bar->isVisible() && bar->x() > area.left()) area.setRight(std::min(area.right(), bar->x() - 1));
        for (int u = 1; u <= a_.model_->CellCount(); ++u)
            if (const QWidget* w = a_.cells_[size_t(u - 1)]->Widget(); !w || !area.contains(w->geometry()))
                return false;
        surface.scroll(0, dy, area);
        // What was drawn outside the area stayed where it was.
        drawn_ = (drawn_ - QRegion(area)) + ((drawn_ & QRegion(area)).translated(0, dy) & QRegion(area));
        mixed_ = true;
        return true;
    }
    void ApplyScroll(const AlbumScrollPlan& plan) override {
        FlatScrollBar& bar = a_.VScroll1();
        a_.settingBar_ = true;
        Trap([&] {
            if (plan.enabled) {
                bar.Enabled(true);
                bar.LargeChange(plan.largeChange);
                if (bar.Max() < plan.value) bar.Max(plan.max);
                bar.Value(plan.value);
                bar.Max(plan.max);
            } else {
                bar.Value(0);
                bar.Enabled(false);
            }
        });
        a_.settingBar_ = false;
    }
    // The cells draw their marks again where they change (a cell that was
    // just loaded has asked for a paint already; the picture of any other is
    // the same, and stepping through a stack moves the marks of two cells of
    // many). Of the album's own surface only the frames and boundary lines
    // change, so only where they were or will be is drawn again; the cells
    // hide what lies under them.
    void Repaint() override {
        if (held_ > 0) {
            pending_ = true;
            return;
        }
        QWidget* surface = a_.Widget();
        if (!surface) return;
        const bool shown = surface->isVisible() && surface->updatesEnabled();
        if (asked_.size() < a_.cells_.size()) asked_.resize(a_.cells_.size());
        const CellMarks common = CommonMarks();
        const std::shared_ptr<clsImages> list = a_.model_->ImagesCollection();
        for (size_t k = 0; k < a_.cells_.size(); ++k) {
            OleControl* c = a_.cells_[k];
            if (!c->Visible()) continue;
            const CellMarks now = Marks(int(k + 1), common, list.get());
            if (!shown || asked_[k] != now)
                if (HWND h = c->ControlWindow()) {
                    // Stepping through a stack moves the shown-image square alone:
                    // only its pixels are drawn again, not the whole picture.
                    const std::optional<RECT> part = shown ? ShowMarkOnly(asked_[k], now) : std::nullopt;
                    InvalidateRect(h, part ? &*part : nullptr, FALSE);
                    asked_[k] = shown ? std::optional<CellMarks>(now) : std::nullopt;
                }
        }
        if (!shown) {
            surface->update();
            return;
        }
        std::vector<AlbumStroke> strokes = a_.FrameStrokes();
        // The same frames and lines on show: what they cover is what the last one drew.
        if (!mixed_ && strokes == shown_) return;
        const QRegion next = Cover(strokes);
        // The cells hide what lies under them; only those the frames reach matter.
        QRegion changed = drawn_ + next;
        const QRect reach = changed.boundingRect();
        for (const OleControl* c : a_.cells_)
            if (const QWidget* w = c->Widget(); w && c->Visible() && w->parentWidget() == surface)
                if (const QRect r = w->geometry(); r.intersects(reach)) changed -= r;
        drawn_ = next;
        shown_ = std::move(strokes);
        mixed_ = false;
        // At the next paint, with the cells: drawing now would paint every
        // waiting part of the window as well (a viewer cell stepped to the
        // next image, say), and again when it waits for its texts.
        if (!changed.isEmpty()) surface->update(changed);
    }
    // Repaints asked for while held become one at the last release: they only
    // mark what the next paint draws, so the last state alone decides it.
    void Hold(bool hold) {
        if (hold) {
            ++held_;
            return;
        }
        if (held_ == 0 || --held_ > 0 || !std::exchange(pending_, false)) return;
        a_.Refresh();
    }
    // Everything a cell's marks are drawn from.
    struct CellMarks {
        int32_t tag = 0;
        bool wanted = false;
        int16_t compress = 0;
        int32_t frames = 0, largeFT = 0, number = 0, frame = 0;
        bool inReport = false, show = false;
        int width = 0, height = 0, tDistance = 0;
        bool grayscale = false, importImage = false, showNumber = false, notShowCompression = false;
        String reportLetter;
        HFONT font = 0;
        bool operator==(const CellMarks&) const = default;
    };
    // The square's pixels when the marks asked for before differ from these
    // in the shown-image square alone; none otherwise.
    static std::optional<RECT> ShowMarkOnly(const std::optional<CellMarks>& before, const CellMarks& now) {
        if (!before || before->show == now.show) return std::nullopt;
        CellMarks same = *before;
        same.show = now.show;
        if (same != now) return std::nullopt;
        return AlbumShowMarkRect(now.showNumber, now.frame);
    }
    CellMarks Marks(int n) const { return Marks(n, CommonMarks(), a_.model_->ImagesCollection().get()); }
    // A cell's marks from those every cell shares and the list they are read from.
    CellMarks Marks(int n, const CellMarks& common, const clsImages* list) const {
        CellMarks m = common;
        m.tag = a_.model_->TagOf(n);
        if (list && m.tag > 0 && m.tag <= list->Count()) {
            const clsImage& image = list->Record(m.tag);
            m.compress = image.Compress;
            m.frames = image.NOF;
            m.largeFT = image.LargeFT();
            m.number = image.ImageNumber;
            m.frame = image.CurrentFrame;
            m.inReport = image.InReport;
            m.show = image.Show;
        }
        return m;
    }
    CellMarks CommonMarks() const {
        CellMarks m;
        AlbumModel& model = *a_.model_;
        m.wanted = AlbumMarksWanted(a_.doNotPaint_, model.pFormView, model.pPrintPreview, model.IsAlbumEmpty(), true);
        if (const OleControl* c1 = a_.cells_.empty() ? nullptr : a_.cells_[0]) {
            m.width = int(std::lround(c1->Width()));
            m.height = int(std::lround(c1->Height()));
        }
        m.tDistance = a_.tDistance_;
        m.grayscale = a_.Grayscale;
        m.importImage = model.pImportImage;
        m.showNumber = ImageOptions().ShowImageNumber;
        m.notShowCompression = a_.NotShowCompression;
        m.reportLetter = a_.reportLetter_;
        m.font = a_.markFont_;
        return m;
    }
    // A cell painted with other marks than the last Repaint asked for shows
    // what no Repaint knows: the next one paints it again.
    void CellPainted(int n) {
        if (n >= 1 && size_t(n) <= asked_.size() && asked_[size_t(n - 1)] != Marks(n)) asked_[size_t(n - 1)].reset();
    }
    // Whatever the surface's paint drew, wherever it came from (a paint of part
    // of it with other strokes leaves a mix on show).
    void Drawn(const std::vector<AlbumStroke>& strokes) {
        if (!mixed_ && strokes == shown_) return;  // what they cover is on record already
        drawn_ += Cover(strokes);
        if (strokes != shown_) mixed_ = true;
    }
    // The pixels a stroke can touch (a wide pen spreads either side of its line).
    static QRegion Cover(const std::vector<AlbumStroke>& strokes) {
        QRegion r;
        for (const AlbumStroke& s : strokes) {
            const int x1 = int(std::floor(std::min(s.x1, s.x2))), x2 = int(std::floor(std::max(s.x1, s.x2)));
            const int y1 = int(std::floor(std::min(s.y1, s.y2))), y2 = int(std::floor(std::max(s.y1, s.y2)));
            const int m = s.width / 2 + 1;
            const QRect outer(QPoint(x1 - m, y1 - m), QPoint(x2 + m, y2 + m));
            if (s.box && x2 - x1 > 2 * m + 1 && y2 - y1 > 2 * m + 1)
                r += QRegion(outer) - QRegion(outer.adjusted(2 * m + 1, 2 * m + 1, -2 * m - 1, -2 * m - 1));
            else r += outer;
        }
        return r;
    }
    int PopupMenu(const AlbumMenu& menu) override {
        QMenu popup;
        QMenu* select = nullptr;
        for (const AlbumMenuDesign& d : AlbumMenuItems()) {
            auto it = menu.find(d.index);
            if (it == menu.end() || !it->second.shown) continue;
            const String caption = d.caption[0] == u'#' ? ResolveText(d.caption) : String(d.caption);
            if (caption == u"-") {
                popup.addSeparator();
                continue;
            }
            if (d.index == 34 && caption.empty()) continue;  // no caption in this language
            const QString text = QString::fromStdU16String(caption);
            if (d.index == 10) {
                select = popup.addMenu(text);
                select->setEnabled(it->second.enabled);
                const int subs[] = {10, 20, 30};
                const char16_t* refs[] = {u"#1208", u"#1209", u"#1210"};
                for (int k = 0; k < 3; ++k)
                    select->addAction(QString::fromStdU16String(ResolveText(refs[k])))->setData(1000 + subs[k]);
                continue;
            }
            QAction* action = popup.addAction(text);
            action->setEnabled(it->second.enabled);
            action->setData(d.index);
        }
        QAction* chosen = popup.exec(QCursor::pos());
        return chosen ? chosen->data().toInt() : 0;
    }
    bool ImageInfoVisible() override {
        auto& info = DefaultInstance<frmImageInfo>();
        return info && info->pVisible;
    }
    void ShowImageInfo(clsImages&, int32_t focus) override {
        // The window may keep reading the list after this album is gone: it holds its own reference.
        static std::unique_ptr<InfoList> shownList;
        auto next = std::make_unique<InfoList>(a_.model_->ImagesCollection());
        Default<frmImageInfo>().ShowMessage(*next, focus, 0, nullptr);
        shownList = std::move(next);
    }
    void CopyImage(clsImage& image) override {
        ClipboardImage facts;
        facts.largeFT = image.LargeFT();
        facts.frames = image.NOF;
        facts.windowWidth = image.WindowWidth;
        facts.windowCenter = image.WindowCenter;
        CacheDibSource source(a_.ImageCache(), image);
        CopyImageToClipboard(facts, source, a_.hWnd());
        Trap([&] { a_.ImageCache().Call(u"Clear"); });
    }
    static void SaveStage(OleControl& c, int stage) {
        const String path = AlbumTestThumbPath(stage);
        if (!path.empty()) Trap([&] { c.Call(u"Save", {Text(path)}); });
    }

private:
    static constexpr OLE_COLOR kUnknownBack = 0xFFFFFFFF;
    VAlbum& a_;
    std::vector<OLE_COLOR> backs_;
    std::vector<Holding> holds_;
    std::vector<uint64_t> plain_;     // per cell, the control's change serial when it was last known plain
    QRegion drawn_;                   // where frames and lines may show now
    std::vector<AlbumStroke> shown_;  // what the last Repaint drew
    bool mixed_ = false;
    std::vector<std::optional<CellMarks>> asked_;  // per cell, the marks its last full paint was asked for
    int held_ = 0;
    bool pending_ = false;  // a Repaint came while held
};

// ---------------------------------------------------------------- thumbnails through ImageCache

class VAlbum::Thumbnails final : public AlbumThumbnails {
public:
    explicit Thumbnails(VAlbum& a) : a_(a) {}
    uint32_t MakeDib(clsImage& r, bool formView) override {
        OleControl& cache = a_.ImageCache();
        stepFile_ = r.Thumbnail;
        const bool test = formView && a_.saveTestThumb_ && a_.model_->TagOf(1) == 0;
        // A plain thumbnail file's picture is the same in every album: decoded once per process.
        const AlbumModel& m = *a_.model_;
        const bool fromTemp = (m.pImportImage || m.pPrintPreview) && !r.TempThumbnail.empty();
        const bool overlay = !m.pImportImage && !m.pPrintPreview && r.Overlay;
        const bool shared = !test && !fromTemp && !overlay;
        const AlbumThumbKey key{r.Thumbnail, r.Width, r.Height, formView && a_.viewThumbToGray_};
        if (shared) {
            if (const uint32_t copy = AlbumThumbCopy(key)) {
                // The cache control is left as a decode leaves it.
                Trap([&] { cache.Put(u"ThumbnailMode", Variant(true)); });
                return copy;
            }
        }
        // Every step goes on after a failure of the one before (the picture may be the no-picture image).
        Trap([&] {
            cache.Put(u"ThumbnailMode", Variant(true));
            cache.Put(u"ImageWidth", Long(r.Width));
            cache.Put(u"ImageHeight", Long(r.Height));
        });
        bool thumbMode = true;
        const bool loaded = Trap([&] {
            if (a_.model_->pImportImage && !r.TempThumbnail.empty()) {
                cache.Put(u"ThumbnailMode", Variant(false));
                thumbMode = false;
                cache.Call(u"Load", {Text(r.TempThumbnail)});
                r.BitCount = int16_t(ArgLong(cache.Get(u"ImageBitCount")));
                r.Width = int16_t(ArgLong(cache.Get(u"ImageWidth")));
                r.Height = int16_t(ArgLong(cache.Get(u"ImageHeight")));
            } else if (a_.model_->pPrintPreview && !r.TempThumbnail.empty()) {
                cache.Call(u"Load", {Text(r.TempThumbnail)});
            } else {
                cache.Call(u"Load", {Text(r.Thumbnail)});
            }
        });
        if (!loaded) {
            // A missing or unreadable thumbnail: the no-picture image, no message; it stays cached.
            Err().Clear();
            if (a_.noPicture_) {
                Trap([&] { a_.noPicture_->NoPicture(cache); });
            } else if (const uint32_t nopic = BuiltInNoPicture()) {
                if (!Trap([&] { cache.Call(u"LoadDib", {Long(int32_t(nopic)), Variant(true)}); }))
                    GlobalFree(HGLOBAL(nopic));
            }
        } else if (!a_.model_->pImportImage && !a_.model_->pPrintPreview && r.Overlay) {
            Step([&] { cache.Call(u"LoadObjects", {Long(plkVariant), OverlayVariant(r)}); });
        }
        bool clean = true;  // every step went through: the picture may be shared
        if (test) View::SaveStage(cache, 1);
        if (thumbMode) {
            clean &= Step([&] { cache.Call(u"Embed"); });
            if (test) View::SaveStage(cache, 2);
            if (formView && a_.viewThumbToGray_)
                clean &= Step([&] { cache.Call(u"Convert", {Long(8), Variant(true)}); });
            if (test) View::SaveStage(cache, 3);
        } else {
            const int32_t w = a_.tWidth_ - 2, h = a_.tHeight_ - 2;
            if (a_.SmootResample)
                Step([&] { cache.Call(u"Resample", {Long(w), Long(h), Variant(true), Long(plkBilinear)}); });
            else Step([&] { cache.Call(u"Resample", {Long(w), Long(h)}); });
            if (test) View::SaveStage(cache, 4);
        }
        uint32_t dib = 0;
        clean &= Step([&] { dib = uint32_t(ArgLong(cache.Call(u"GetDib"))); });
        if (test) View::SaveStage(cache, 5);
        if (!clean) {
            // A picture that fails a step after loading shows as no picture.
            if (dib) GlobalFree(HGLOBAL(dib));
            dib = BuiltInNoPicture();
        }
        Trap([&] { cache.Call(u"Clear"); });
        if (shared && loaded && clean) AlbumThumbStore(key, dib);
        return dib;
    }

    void ReadAhead(const std::vector<ImagePtr>& images, bool formView) override {
        if (!namedAhead_) return;  // no thread yet: made at a quiet moment (Prepare)
        std::vector<String> files;
        for (const ImagePtr& r : images) {
            // A picture the process keeps is copied, its file not read.
            if (r->Thumbnail.empty() ||
                AlbumThumbHeld({r->Thumbnail, r->Width, r->Height, formView && a_.viewThumbToGray_}))
                continue;
            files.push_back(r->Thumbnail);
        }
        if (files == *namedAhead_) return;  // named already
        ReadAheadOn(a_.ImageCache().Object(), files);
        namedAhead_ = std::move(files);
    }
    void Prepare() {
        if (namedAhead_) return;
        ReadAheadOn(a_.ImageCache().Object(), {});  // names nothing: makes the thread
        namedAhead_.emplace();
    }

private:
    // A failed step is logged with the file, never a box per thumbnail: an
    // album of undecodable pictures would show one for each.
    template <typename F>
    bool Step(F&& f) {
        if (Trap(f)) return true;
        LogError(u"VAlbum " + stepFile_);
        Err().Clear();
        return false;
    }
    static Variant OverlayVariant(const clsImage& r) {
        Variant v;
        const std::vector<uint8_t>& bytes = *r.Overlay;
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
        if (!sa) return v;
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(sa, &data))) {
            if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
            SafeArrayUnaccessData(sa);
        }
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = sa;
        return v;
    }
    VAlbum& a_;
    String stepFile_;                                // the thumbnail whose steps run, for the log
    std::optional<std::vector<String>> namedAhead_;  // the files last named to be read ahead; none before the thread
};

// ---------------------------------------------------------------- the control

VAlbum::VAlbum()
    : view_(std::make_unique<View>(*this)),
      thumbs_(std::make_unique<Thumbnails>(*this)),
      model_(std::make_unique<AlbumModel>(*view_, *thumbs_)),
      ahead_(std::make_unique<IdleTask>([this] {
          if (model_->ScrollEnabled()) thumbs_->Prepare();  // an album that cannot scroll reads nothing ahead
          // One picture a run: input that comes meanwhile goes first.
          if (model_->MakeAhead()) ahead_->Soon();
          else ahead_->Stop();
      })) {
    ScaleMode(vbPixels);
}

VAlbum::~VAlbum() {
    ahead_.reset();
    model_.reset();
    if (markFont_) DeleteObject(markFont_);
}

void VAlbum::PrepareReadAhead() {
    Trap([&] { thumbs_->Prepare(); });
}

void VAlbum::RefreshThumbnail(int32_t n) {
    auto list = model_->ImagesCollection();
    if (list && n >= 1 && n <= list->Count()) AlbumThumbForget(list->Item(n)->Thumbnail);
    model_->RefreshThumbnail(n);
}

OleControl* VAlbum::vImg(int n) const { return n >= 1 && n <= int(cells_.size()) ? cells_[size_t(n - 1)] : nullptr; }

void VAlbum::UserControl_Initialize() {
    scroll_ = &AddControl<FlatScrollBar>(u"VScroll1", -1, 0, 0, 255, 2000);
    scroll_->Orientation(cc2OrientationVertical);
    scroll_->Min(0);
    scroll_->SmallChange(1);
    scroll_->Change += [this] {
        if (!settingBar_) VScroll1_Change();
    };
    scroll_->Scroll += [this] {
        if (!settingBar_) VScroll1_Change();
    };
    cache_ = &AddControl<OleControl>(u"ImageCache", -1, 0, 0, 1470, 1200);
    cache_->Visible(false);
    Trap([&] { cache_->ProgID(u"Kivra.ImageCtrl"); });
    MakeCell(1);
    markFont_ = CreateAlbumMarkFont();
    reportLetter_ = ResolveText(u"#4840");
    if (reportLetter_.empty()) reportLetter_ = u"K";
    doNotPaint_ = SettingsGetBool(kStoreMachine, u"AppOptions", u"DoNotPaint", false);
    saveTestThumb_ = SettingsGetBool(kStoreMachine, u"AppOptions", u"SaveTestThumb", false);
    viewThumbToGray_ = SettingsGetBool(kStoreMachine, u"AppOptions", u"SetViewThumbnailToGray", false);
}

OleControl& VAlbum::MakeCell(int n) {
    // Cells past the first are made by Layout, which places them at once: made
    // without a size, their window's frame change and first picture cost nothing.
    const double w = n == 1 ? 1470 : 0, h = n == 1 ? 1200 : 0;
    OleControl& c = AddControl<OleControl>(u"vImg", n, 0, 0, w, h);
    Trap([&] { c.ProgID(u"Kivra.ImageCtrl"); });
    Trap([&] { c.Put(u"Appearance", Long(appearance_)); });
    Trap([&] { c.Put(u"BackColor", Long(int32_t(model_->TBackColor))); });
    // Cells change places while scrolling: the event is of the place the control holds now.
    c.ObjectEvent += [this, &c](DISPID id, DISPPARAMS& p) {
        const auto at = std::find(cells_.begin(), cells_.end(), &c);
        if (at != cells_.end()) CellEvent(int(at - cells_.begin()) + 1, id, p);
    };
    cells_.push_back(&c);
    return c;
}

void VAlbum::MakeCellsAhead(int n) {
    // A hidden cell is as Layout leaves a cell it does not use.
    while (int(cells_.size()) < n) MakeCell(int(cells_.size()) + 1).Visible(false);
}

void VAlbum::CellEvent(int n, DISPID id, DISPPARAMS& p) {
    if (!Ambient().UserMode) return;
    // Arguments arrive reversed.
    if (id == IImageCtrlEventsId::Paint && p.cArgs >= 1) {
        PaintCell(n, HDC(ArgLong(p.rgvarg[0])));
    } else if (id == IImageCtrlEventsId::MouseDown && p.cArgs >= 4) {
        model_->CellMouseDown(n, int16_t(ArgLong(p.rgvarg[3])), int16_t(ArgLong(p.rgvarg[2])));
    } else if (id == IImageCtrlEventsId::DblClick) {
        model_->CellDblClick(n);
    }
}

void VAlbum::PaintCell(int n, HDC dc) {
    view_->CellPainted(n);
    const int32_t i = model_->TagOf(n);
    OleControl* c = vImg(n);
    bool isImage = false;
    if (c && i > 0) {
        if (const View::Holding h = view_->Holds(n); h != View::kUnknown) isImage = h == View::kPicture;
        else Trap([&] { isImage = ArgLong(c->Get(u"IsImage")) != 0; });
    }
    if (!AlbumMarksWanted(doNotPaint_, model_->pFormView, model_->pPrintPreview, model_->IsAlbumEmpty(),
                          i > 0 && isImage))
        return;
    auto list = model_->ImagesCollection();
    if (i > list->Count()) return;
    AlbumMarkStyle s;
    s.cellWidth = tWidth_;
    s.cellHeight = tHeight_;
    if (OleControl* c1 = vImg(1)) {
        s.cellWidth = int(std::lround(c1->Width()));
        s.cellHeight = int(std::lround(c1->Height()));
    }
    s.tDistance = tDistance_;
    s.grayscale = Grayscale;
    s.importImage = model_->pImportImage;
    s.showImageNumber = ImageOptions().ShowImageNumber;
    s.notShowCompression = NotShowCompression;
    s.reportLetter = reportLetter_;
    s.markFont = markFont_;
    PaintAlbumMarks(dc, list->Record(i), s);
}

void VAlbum::PaintMF(HDC dc, int32_t LargeFT, bool bDownload) {
    OleControl* c1 = vImg(1);
    PaintAlbumMF(dc, LargeFT, bDownload, c1 ? int(std::lround(c1->Width())) : tWidth_,
                 c1 ? int(std::lround(c1->Height())) : tHeight_);
}

std::vector<AlbumStroke> VAlbum::FrameStrokes() const {
    if (model_->pPrintPreview || model_->IsAlbumEmpty()) return {};
    AlbumFrameInput in;
    for (int u = 1; u <= model_->CellCount() && u <= int(cells_.size()); ++u) {
        const OleControl& c = *cells_[size_t(u - 1)];
        in.cells.push_back({int(std::lround(c.Left())), int(std::lround(c.Top())), int(std::lround(c.Width())),
                            int(std::lround(c.Height()))});
        in.tags.push_back(model_->TagOf(u));
    }
    auto list = model_->ImagesCollection();
    in.list = list.get();
    in.focus = model_->Focus;
    in.allowMultiSelect = model_->AllowMultiSelect;
    in.grayscale = Grayscale;
    in.paintFocus = pbPaintFocus;
    in.notShowSeries = NotShowDifrentSeries;
    in.notShowExam = NotShowDifrentExam;
    in.tDistance = tDistance_;
    in.tWidth = tWidth_;
    in.numX = model_->Cols();
    in.focusColor = colours_.focus;
    in.seriesColor = colours_.series;
    in.selectionColor = colours_.selection;
    in.backColor = Control::BackColor();
    return AlbumFrameStrokes(in);
}

void VAlbum::UserControl_Paint() {
    const std::vector<AlbumStroke> strokes = FrameStrokes();
    view_->Drawn(strokes);
    DrawAlbumStrokes(hDC(), strokes);
}

void VAlbum::EraseFrame(int n) {
    OleControl* c = vImg(n);
    if (!c || !hDC()) return;
    const AlbumRect r{int(std::lround(c->Left())), int(std::lround(c->Top())), int(std::lround(c->Width())),
                      int(std::lround(c->Height()))};
    DrawAlbumStrokes(hDC(),
                     AlbumCellFrame(Control::BackColor(), r, false, Grayscale, model_->AllowMultiSelect, tDistance_));
}

void VAlbum::Refresh() {
    if (!model_->pHidden) view_->Repaint();
}

void VAlbum::HoldRepaint(bool hold) { view_->Hold(hold); }

// ---------------------------------------------------------------- properties

void VAlbum::UserControl_InitProperties() { scrollWidth_ = int16_t(std::lround(VScroll1().Width())); }

void VAlbum::UserControl_ReadProperties(const PropertyBag& bag) {
    const int16_t barWidth = int16_t(std::lround(VScroll1().Width()));
    tWidth_ = int16_t(bag.ReadProperty(u"TWidth", 98).AsLong());
    tHeight_ = int16_t(bag.ReadProperty(u"THeight", 80).AsLong());
    tDistance_ = int16_t(bag.ReadProperty(u"TDistance", 7).AsLong());
    useGrayscale_ = bag.ReadProperty(u"UseGrayscale", false).AsBool();
    scrollWidth_ = int16_t(bag.ReadProperty(u"ScrollWidth", long(barWidth)).AsLong());
    model_->AllowMultiSelect = bag.ReadProperty(u"AllowMultiSelect", false).AsBool();
    model_->ReadOnly = bag.ReadProperty(u"Readonly", false).AsBool();
    model_->AllowPopupMenu = bag.ReadProperty(u"AllowPopupMenu", false).AsBool();
    VScroll1().Width(float(std::max<int16_t>(scrollWidth_, 0)));
    appearance_ = int32_t(bag.ReadProperty(u"TAppearance", 2).AsLong());
    if (OleControl* c = vImg(1)) Trap([&] { c->Put(u"Appearance", Long(appearance_)); });
    model_->TBackColor = OLE_COLOR(bag.ReadProperty(u"TBackColor", long(vbButtonFace)).AsLong());
    if (OleControl* c = vImg(1)) Trap([&] { c->Put(u"BackColor", Long(int32_t(model_->TBackColor))); });
    view_->ForgetBacks();
    propsRead_ = true;
    UserControl::BorderStyle(int(bag.ReadProperty(u"BorderStyle", 0).AsLong()));
    Control::BackColor(OLE_COLOR(bag.ReadProperty(u"BackColor", long(vbButtonFace)).AsLong()));
    // The gap is fixed at run time whatever the design says.
    tDistance_ = 8;
    Grayscale = useGrayscale_;
    ReadColours();
    // The host's first Resize follows the properties; ours may already have passed.
    Layout();
}

void VAlbum::ReadColours() {
    const AlbumColors d = AlbumDefaultColors(Grayscale);
    colours_.focus = OLE_COLOR(SettingsGetLong(kStoreMachine, u"AppOptions", u"FocusColor", int32_t(d.focus)));
    colours_.series = OLE_COLOR(SettingsGetLong(kStoreMachine, u"AppOptions", u"SeriesColor", int32_t(d.series)));
    colours_.selection =
        OLE_COLOR(SettingsGetLong(kStoreMachine, u"AppOptions", u"SelectionColor", int32_t(d.selection)));
}

void VAlbum::UserControl_WriteProperties(PropertyBag& bag) {
    bag.WriteProperty(u"TWidth", long(tWidth_), 98);
    bag.WriteProperty(u"THeight", long(tHeight_), 80);
    bag.WriteProperty(u"TDistance", long(tDistance_), 7);
    bag.WriteProperty(u"UseGrayscale", useGrayscale_, false);
    bag.WriteProperty(u"ScrollWidth", long(scrollWidth_), long(std::lround(VScroll1().Width())));
    bag.WriteProperty(u"AllowMultiSelect", model_->AllowMultiSelect, false);
    bag.WriteProperty(u"Readonly", model_->ReadOnly, false);
    bag.WriteProperty(u"AllowPopupMenu", model_->AllowPopupMenu, false);
    bag.WriteProperty(u"TBackColor", long(model_->TBackColor), long(vbButtonFace));
    bag.WriteProperty(u"BorderStyle", long(UserControl::BorderStyle()), 0);
    bag.WriteProperty(u"BackColor", long(Control::BackColor()), long(vbButtonFace));
    bag.WriteProperty(u"TAppearance", long(TAppearance()), 2);
}

void VAlbum::TWidth(int16_t v) {
    tWidth_ = v;
    PropertyChanged(u"TWidth");
}
void VAlbum::THeight(int16_t v) {
    tHeight_ = v;
    PropertyChanged(u"THeight");
}
void VAlbum::TDistance(int16_t v) {
    tDistance_ = v;
    PropertyChanged(u"TDistance");
    Layout();
}
void VAlbum::ScrollWidth(int16_t v) {
    scrollWidth_ = v;
    PropertyChanged(u"ScrollWidth");
    Layout();
}
void VAlbum::UseGrayscale(bool v) {
    useGrayscale_ = v;
    PropertyChanged(u"UseGrayscale");
}

int32_t VAlbum::TAppearance() const {
    int32_t a = appearance_;
    if (OleControl* c = vImg(1)) Trap([&] { a = ArgLong(c->Get(u"Appearance")); });
    return a;
}

void VAlbum::TAppearance(int32_t v) {
    appearance_ = v;
    for (OleControl* c : cells_) Trap([&] { c->Put(u"Appearance", Long(v)); });
    PropertyChanged(u"TAppearance");
}

void VAlbum::TBackColor(OLE_COLOR v) {
    model_->TBackColor = v;
    for (OleControl* c : cells_) Trap([&] { c->Put(u"BackColor", Long(int32_t(v))); });
    view_->ForgetBacks();
    PropertyChanged(u"TBackColor");
}

// ---------------------------------------------------------------- layout

AlbumGeometry VAlbum::Geometry() const {
    AlbumGeometry g;
    g.ScaleWidth = int(std::lround(ScaleWidth()));
    g.ScaleHeight = int(std::lround(ScaleHeight()));
    g.ScrollBarWidth = scrollWidth_ == 0 ? 0 : int(std::lround(VScroll1().Width()));
    g.BorderStyle = UserControl::BorderStyle();
    g.TDistance = tDistance_;
    g.TWidth = tWidth_;
    g.THeight = tHeight_;
    g.TBegin = TBegin;
    g.TopBegin = mTopBegin;
    g.PrintPreview = model_->pPrintPreview;
    return g;
}

void VAlbum::GetXY(int16_t& x, int16_t& Y, int16_t TW, int16_t TH) {
    const AlbumGrid grid = AlbumGridFor(Geometry(), TW, TH);
    x = grid.cols;
    Y = grid.rows;
}

int VAlbum::CellsFor(int w, int h, int tw, int th, int td) const {
    AlbumGeometry g = Geometry();
    g.ScaleWidth = w;
    g.ScaleHeight = h;
    g.TDistance = td;
    const AlbumGrid grid = AlbumGridFor(g, tw, th);
    return grid.cols * grid.rows;
}

void VAlbum::SetTSize(int32_t lWidth, int32_t lHeight, bool bResize) {
    TWidth(ClampThumbSize(lWidth));
    THeight(ClampThumbSize(lHeight));
    if (bResize) {
        forceLayout_ = true;
        Layout();
        forceLayout_ = false;
    }
}

void VAlbum::SetNumberRowsCols(int32_t rows, int32_t cols) {
    const AlbumFittedGrid f = FitAlbumGrid(int(std::lround(ScaleWidth())), int(std::lround(ScaleHeight())),
                                           scrollWidth_, tDistance_, rows, cols);
    TBegin = f.tBegin;
    mTopBegin = f.topBegin;
    SetTSize(f.tw, f.th, true);
}

void VAlbum::Layout() {
    if (pNotResize || !Ambient().UserMode || !propsRead_) return;
    FlatScrollBar& bar = VScroll1();
    const int oldCols = model_->Cols(), oldRows = model_->Rows();
    const int b = UserControl::BorderStyle() == 0 ? 2 : 0;
    const AlbumGeometry g = Geometry();
    const AlbumGrid grid = AlbumGridFor(g, tWidth_, tHeight_);
    if (scrollWidth_ != 0) {
        bar.Move(float(g.ScaleWidth - scrollWidth_ - b), float(b), float(scrollWidth_),
                 float(std::max(0, g.ScaleHeight - 2 * b)));
    } else {
        bar.Left(-1000);
    }
    OleControl* first = vImg(1);
    if (grid.cols == oldCols && grid.rows == oldRows && first && std::lround(first->Left()) == tDistance_ &&
        !forceLayout_)
        return;
    const int count = grid.cols * grid.rows;
    for (int n = 1; n <= count; ++n) {
        const AlbumRect r = AlbumCellRect(g, grid.cols, n);
        OleControl& c = n <= int(cells_.size()) ? *cells_[size_t(n - 1)] : MakeCell(n);
        EraseFrame(n);
        c.Move(float(r.left), float(r.top), float(r.width), float(r.height));
        c.Visible(true);
    }
    for (int n = count + 1; n <= int(cells_.size()); ++n) {
        EraseFrame(n);
        cells_[size_t(n - 1)]->Visible(false);
    }
    if (grid.cols != oldCols || grid.rows != oldRows) model_->SetGrid(grid.cols, grid.rows);
    else model_->FillCells();
}

}  // namespace orvoview
