/*
 * Holds the overlay texts of one image, builds them once and sends them to whichever cell shows
 * the image. AddImage is the main path: if the collection is not Full it builds from the layout
 * records, or from a DICOM or plain default when there are none, then sets the font, clears the
 * cell and sends every item. The Update methods afterwards rewrite single captions, found by key
 * and guarded by the mHas flags, and do nothing before Full is set. Captions are changed in the
 * stored items too, so the next AddImage sends the current values without a new build.
 */
#include "orvoview/viewer/engine/ViewerTopTextColl.h"

#include <cmath>
#include <mutex>
#include <set>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/AttributePath.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

using orvo::forms::Raise;

namespace {

// Only a to z are folded, so keys that differ in the case of any other letter stay different.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Makes lookups ignore case: "window" finds the item added as "Window".
bool SameKey(const String& a, const String& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

constexpr long kDisconnected = long(int32_t(0x80010108));  // RPC_E_DISCONNECTED

}  // namespace

String AttrText(const AttrValue& v) {
    if (const String* s = std::get_if<String>(&v)) return *s;
    if (const double* d = std::get_if<double>(&v)) {
        // A single-precision value of the control prints as a Single does.
        if (std::isfinite(*d) && double(float(*d)) == *d) return orvo::forms::CStrSingle(float(*d));
        return orvo::forms::CStr(*d);
    }
    return {};
}

// Creates the collection on first use and leaves the image owning it, so the reference must not
// outlive the image's holder.
clsTopTextColl& TopTextOf(clsImage& image) {
    auto& holder = image.TopText().Viewer;
    if (!holder) holder = std::make_shared<clsTopTextColl>();
    return *holder;
}

// ---- Collection ----

int32_t clsTopTextColl::IndexOf(const String& key) const {
    // An empty key means "no key" and is never found. That lets many items go without one, since
    // Add would otherwise raise a duplicate error on the second.
    if (key.empty()) return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (SameKey(items_[i].key, key)) return int32_t(i);
    return -1;
}

// The returned reference may become invalid with a later Add or Remove, so it is for immediate
// use.
clsTopText& clsTopTextColl::Add(int32_t Quadrant, int32_t Row, const String& Caption, const String& sKey,
                                const String& FirstPart, const String& rsTag, bool IsFuncGroup) {
    if (IndexOf(sKey) >= 0) Raise(orvo::forms::errDuplicateKey);
    items_.push_back({clsTopText{Quadrant, Row, Caption, FirstPart, rsTag, IsFuncGroup}, sKey});
    return items_.back().item;
}

clsTopText& clsTopTextColl::Item(int32_t position) {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    return items_[size_t(position - 1)].item;
}

// Raises when the key is missing; Find is the form for callers to whom a missing item is normal.
clsTopText& clsTopTextColl::Item(const String& key) {
    const int32_t i = IndexOf(key);
    if (i < 0) Raise(orvo::forms::errInvalidCall);
    return items_[size_t(i)].item;
}

clsTopText* clsTopTextColl::Find(const String& key) {
    const int32_t i = IndexOf(key);
    return i < 0 ? nullptr : &items_[size_t(i)].item;
}

// Positions count from 1, and the items after the removed one move down by one.
void clsTopTextColl::Remove(int32_t position) {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    items_.erase(items_.begin() + (position - 1));
}

void clsTopTextColl::Remove(const String& key) {
    const int32_t i = IndexOf(key);
    if (i < 0) Raise(orvo::forms::errInvalidCall);
    items_.erase(items_.begin() + i);
}

// Dropping Full is what makes the next AddImage build again. The builders pass false so that the
// orientation map survives their fresh start.
void clsTopTextColl::Clear(bool bClearSort) {
    items_.clear();
    mHasWindowWidth = mHasWindowCenter = mHasWindow = mHasFrameNumber = mHasCompression = false;
    if (bClearSort) ResetOrientationMap();
    Full = false;
}

// ---- Building and sending ----

void clsTopTextColl::AddImage(ICell& View, const String& PatientName, const String& ExamNumber, const String& ExamDate,
                              clsImage& cImage, int32_t& ViewTopTextID, const clsExam& cExam,
                              const clsPatient* patient) {
    // Patient and exam values are copied only for a build; a later change to them does not show
    // until Clear() has dropped Full. A null patient gives empty texts.
    if (!Full) {
        mPatientCode = patient ? patient->Code : String();
        mPatientDOB = patient ? patient->sBirthDate : String();
        mPatientSex = patient ? patient->sSex : String();
        mExamDevice = cExam.ExamDevice;
        mExamType = cExam.ExamType;
        mPhysician = cExam.UsersIDName;
        mDepartment = cExam.Department;
        mAccessionNumber = cExam.AccessionNumber;
        // Layout records win over both defaults, whatever the file type.
        if (TTrec.Count() != 0) AddFromRecords(View, PatientName, ExamNumber, ExamDate, cImage);
        else if (cImage.LargeFT() == kFtDicom) AddDefaultTopTextDicom(View, cImage, PatientName, ExamNumber, ExamDate);
        else AddDefaultTopText(View, PatientName, ExamNumber, ExamDate, cImage);
    }
    // ViewTopTextID is the caller's note of the layout whose font the cell has. A cell noted with
    // 3 that now shows another image of layout 3 skips the font calls. The note is written first
    // and SetTopFont absorbs its runtime errors, so a failed font is not tried again until the
    // layout ID differs.
    if (!TTrec.rsFontName.empty() && TTrec.ID != ViewTopTextID) {
        ViewTopTextID = TTrec.ID;
        SetTopFont(View);
    }
    // The cell may still carry another image's texts, in rows this image does not use, so
    // everything goes before the items are sent.
    View.RemoveTopTextAll();
    const bool mirror = !mMammoView.empty() && !mMammoLaterality.empty();
    // Quadrant and caption are copied so that mirroring leaves the stored item as it was built.
    // With laterality "L" an item at bottom left, row 1, goes to bottom right, row 1, and a
    // left-center text is blanked; items already on the right stay. Any other laterality is
    // treated the opposite way.
    for (const Keyed& k : items_) {
        int32_t q = k.item.Quadrant;
        String text = k.item.Caption;
        // A mammogram's corner texts go to the side away from the breast.
        if (mirror && !text.empty()) {
            if (mMammoLaterality == u"L") {
                if (q == qcTopLeft) q = qcTopRight;
                else if (q == qcBottomLeft) q = qcBottomRight;
                else if (q == qcLeftCenter) text.clear();
            } else {
                if (q == qcTopRight) q = qcTopLeft;
                else if (q == qcBottomRight) q = qcBottomLeft;
                else if (q == qcRightCenter) text.clear();
            }
        }
        View.AddTopText(q, k.item.Row, text);
    }
    DrawMammoLabel(View);
}

void clsTopTextColl::AddFromRecords(ICell& View, const String& PatientName, const String& ExamNumber,
                                    const String& ExamDate, clsImage& cImage) {
    // A build that broke off may have left items behind, and adding the same keys again would
    // raise a duplicate error.
    Clear(false);
    for (int32_t i = 1; i <= TTrec.Count(); ++i) {
        const clsTTRecordset& r = TTrec.Item(i);
        String caption = r.rsCaption;
        ResolveField(View, PatientName, ExamNumber, ExamDate, cImage, caption, r.rsOrvoField, r.rsTag, r.rsSection,
                     r.rsPosition);
    }
    // Reached only when every record was resolved: an error raised on the way leaves Full false
    // and the next showing builds again.
    Full = true;
}

// A runtime error here is logged and cleared, and the remaining font calls are skipped. AddImage
// then goes on, so the texts still appear, in whatever style the cell has by then.
void clsTopTextColl::SetTopFont(ICell& View) {
    try {
        View.SetTopTextFont(TTrec.rsFontName, TTrec.rsFontSize, TTrec.rsBold, TTrec.rsItalic, int16_t(TTrec.rsCharset));
        View.SetTopTextBackMode(plkBackModeShadow);
        View.SetTopTextForeColor(TTrec.rsFontColor);
        View.SetTopTextBackColor(TTrec.rsShadowColor);
    } catch (const orvo::forms::RuntimeError& e) {
        orvo::forms::Err().Set(e);
        LogError(u"clsSetTopTextColl.SetTopFont");
        orvo::forms::Err().Clear();
    }
}

void clsTopTextColl::SendTopTextItem(ICell& View, const clsTopText& item) {
    View.AddTopText(item.Quadrant, item.Row, item.Caption);
}

// Width 400 and center 40 give "WW: 400    WC: 40".
String clsTopTextColl::WindowText(ICell& View) const {
    return u"WW: " + orvo::forms::CStrSingle(View.WindowWidth()) + u"    WC: " +
           orvo::forms::CStrSingle(View.WindowCenter());
}

void clsTopTextColl::AddTopTextWC(ICell& View) {
    const String text = WindowText(View);
    // After the build only an existing item is rewritten, so a layout without a "Window" item does
    // not gain one. During the build the item is added if needed, and mHasWindow lets UpdateWindow
    // find it later.
    if (Full) {
        if (clsTopText* w = Find(u"Window")) w->Caption = text;
        return;
    }
    if (clsTopText* w = Find(u"Window")) {
        w->Caption = text;
    } else {
        Add(qcBottomLeft, 1, text, u"Window");
    }
    mHasWindow = true;
}

String clsTopTextColl::FormatShortDate(const String& text) {
    // Both an empty text and "0" count as no date and must not reach CDate.
    if (text.empty() || text == u"0") return {};
    return orvo::forms::FormatDate(orvo::forms::CDate(text), u"Short Date");
}

// ---- Default layouts ----

namespace {

// Uncompressed size divided by file size, rounded: 512 x 512 at 16 bits is 524288 bytes, so a file
// of 65536 bytes gives 8. The arithmetic is in double, which avoids integer overflow for large
// images and keeps the half byte of a 12-bit depth. A size of 0 returns the given word instead of
// dividing by zero.
String Ratio(clsImage& cImage, const char16_t* unknown) {
    cImage.CalculateFileSize();
    if (cImage.LargeSize == 0) return unknown;
    const double r =
        double(cImage.Width) / double(cImage.LargeSize) * double(cImage.Height) * (double(cImage.BitCount) / 8.0);
    return orvo::forms::CStr(orvo::forms::Round(r));
}

}  // namespace

// Only the window text gets a key here, so it is the one item live updates can reach. Rows 2 and 6
// are left out to separate the groups.
void clsTopTextColl::AddDefaultTopText(ICell& View, const String& PatientName, const String& ExamNumber,
                                       const String& ExamDate, clsImage& cImage) {
    Clear(false);
    Add(qcTopLeft, 1, PatientName);
    Add(qcTopLeft, 3, u"EXAM");
    Add(qcTopLeft, 4, u"  NUMBER: " + ExamNumber);
    Add(qcTopLeft, 5, u"  DATE:   " + ExamDate);
    Add(qcTopLeft, 7, u"SERIES: " + orvo::forms::CStr(int(cImage.SeriesNumber)));
    Add(qcTopLeft, 8, u"IMAGE: " + orvo::forms::CStr(int(cImage.ImageNumber)));
    if (cImage.LargeFT() == kFtJpg) Add(qcBottomRight, 1, u"Compression: JPEG(1:" + Ratio(cImage, u"Unkonwn") + u")");
    AddTopTextWC(View);
    Full = true;
}

void clsTopTextColl::AddDefaultTopTextDicom(ICell& View, clsImage& cImage, const String& PatientName,
                                            const String& ExamNumber, const String& ExamDate) {
    // Attributes are read from the control, not the record, so View must already hold this image.
    auto value = [&](int32_t tag) { return AttrText(View.GetAttributeValue(tag, 0)); };
    // Each line is its own step so that one failure can cost just that line. The order matters:
    // clearing comes first, and Full is set last, only if no step ended the build.
    const std::function<void()> steps[] = {
        [&] { Clear(false); },
        [&] { Add(qcTopLeft, 1, PatientName); },
        [&] { Add(qcTopLeft, 3, u"EXAM"); },
        [&] { Add(qcTopLeft, 4, u"  NUMBER: " + ExamNumber); },
        [&] { Add(qcTopLeft, 5, u"  DATE:   " + ExamDate); },
        [&] { Add(qcTopLeft, 7, u"SERIES: " + value(dicomtag::SeriesNumber)); },
        [&] { Add(qcTopLeft, 8, u"IMAGE: " + value(dicomtag::InstanceNumber)); },
        [&] { Add(qcTopLeft, 9, u"ST: " + value(dicomtag::SliceThickness)); },
        [&] { AddOrientationTexts(View); },
        [&] {
            if (cImage.Compress != 0) Add(qcBottomRight, 1, u"Compression: JPEG(1:" + Ratio(cImage, u"Unknown") + u")");
        },
        [&] { AddTopTextWC(View); },
        [&] { Full = true; },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (const orvo::forms::RuntimeError& e) {
            orvo::forms::Err().Set(e);
            // The code is tested in both forms because a 64-bit long can hold it sign-extended, as
            // -2147417848, or unsigned, as 2147549448. A disconnected control loses the current
            // line only: the later steps still run and Full is set, so that line stays out until a
            // rebuild.
            if (e.Number() == kDisconnected || e.Number() == long(0x80010108)) {
                LogError(u"AddTopTextDicom");
                orvo::forms::Err().Clear();
                continue;
            }
            // The build stops and is tried again at the next showing: one
            // log line per image, no dialog per display.
            if (!mFailureLogged) LogError(u"AddTopTextDicom");
            mFailureLogged = true;
            // Items added before the error remain and AddImage still sends them, so the cell shows
            // a partial text meanwhile.
            orvo::forms::Err().Clear();
            return;
        }
    }
}

// Sorts the left-hand texts into tables by row, so the output follows row order whatever the order
// of adding. For two items in one row the later wins, and empty rows produce no blank line. The
// text is appended to Str1 and Str2, which are not cleared first.
void clsTopTextColl::AddImage3D(String& Str1, String& Str2) const {
    constexpr int32_t kLastRow = 50;  // rows 1..50 (0 is held, never written)
    std::array<String, kLastRow + 1> left, bottom;
    for (const Keyed& k : items_) {
        // Rows outside the tables have no line to go to.
        if (k.item.Row < 0 || k.item.Row > kLastRow) continue;
        if (k.item.Quadrant == qcTopLeft) left[size_t(k.item.Row)] = k.item.Caption;
        if (k.item.Quadrant == qcBottomLeft) bottom[size_t(k.item.Row)] = k.item.Caption;
    }
    for (size_t row = 1; row <= size_t(kLastRow); ++row) {
        if (!left[row].empty()) Str1 += left[row] + u"\r\n";
        if (!bottom[row].empty()) Str2 += bottom[row] + u"\r\n";
    }
}

// ---- Live updates ----

void clsTopTextColl::SendKeyed(ICell& View, const String& key, const String& caption, bool send) {
    // A flag whose item was never added has nothing to rewrite.
    clsTopText* item = Find(key);
    if (!item) return;
    // Stored even when nothing is sent, so that the next full send in AddImage carries the new
    // text.
    item->Caption = caption;
    if (send) SendTopTextItem(View, *item);
}

void clsTopTextColl::UpdateFrameNumber(ICell& View, int32_t lFrame) {
    if (!Full) return;
    if (mHasFrameNumber)
        if (clsTopText* i = Find(u"FrameNumber"))
            SendKeyed(View, u"FrameNumber", i->FirstPart + u" " + orvo::forms::CStr(int(lFrame)));
    // The angle helpers count frames from 0, the frame-group lookups from 1: frame 1 is passed as
    // 0 here and as 1 below.
    if (mHasPosPA) SendKeyed(View, u"PosPA", PrimaryAngleText(View, lFrame - 1));
    if (mHasPosSA) SendKeyed(View, u"PosSA", SecondaryAngleText(View, lFrame - 1));
    if (mHasSliceThickness)
        if (clsTopText* i = Find(u"SliceThickness"))
            SendKeyed(View, u"SliceThickness",
                      i->FirstPart + u" " +
                          AttrText(GetFrameGroupValue(View, lFrame, dicomtag::PixelMeasuresSequence,
                                                      dicomtag::SliceThickness)));
    // These items are recognized by IsFuncGroup, not by key, and rsTag holds the attribute path.
    // The caption is made anew from FirstPart each time, so values do not pile up behind the
    // label.
    for (Keyed& k : items_) {
        if (!k.item.IsFuncGroup) continue;
        k.item.Caption = k.item.FirstPart + u" " + AttrText(GetFrameAttributeByPath(View, k.item.rsTag, lFrame));
        SendTopTextItem(View, k.item);
    }
}

void clsTopTextColl::UpdateFPS(ICell& View, int32_t lFps) {
    if (!Full || !mHasFPS) return;
    clsTopText* i = Find(u"FPS");
    if (!i) return;
    // A rate of 0 sends an empty caption, which takes the old rate off the cell; 25 gives the
    // label followed by "25 fps".
    SendKeyed(View, u"FPS", lFps == 0 ? String() : i->FirstPart + u" " + orvo::forms::CStr(int(lFps)) + u" fps");
}

void clsTopTextColl::UpdateCompression(clsImage& c, ICell* View) {
    if (!Full || !mHasCompression) return;
    clsTopText* i = Find(u"Compression");
    if (!i) return;
    i->Caption = CompressionText(c, i->FirstPart);
    // Without a cell only the stored caption changes, and it appears at the next AddImage.
    if (View) SendTopTextItem(*View, *i);
}

void clsTopTextColl::UpdateWindow(ICell& View, bool send) {
    if (!Full) return;
    // An active VOI LUT replaces the numbers in the combined item, so LUT 2 reads "Voi Lut - 2".
    // The separate width and center items below show their numbers in either case.
    if (mHasWindow) {
        const int32_t voi = View.ActiveVoiLut();
        SendKeyed(View, u"Window", voi > 0 ? u"Voi Lut - " + orvo::forms::CStr(int(voi)) : WindowText(View), send);
    }
    if (mHasWindowWidth)
        if (clsTopText* i = Find(u"WindowWidth"))
            SendKeyed(View, u"WindowWidth", i->FirstPart + u" " + orvo::forms::CStrSingle(View.WindowWidth()), send);
    if (mHasWindowCenter)
        if (clsTopText* i = Find(u"WindowCenter"))
            SendKeyed(View, u"WindowCenter", i->FirstPart + u" " + orvo::forms::CStrSingle(View.WindowCenter()), send);
}

}  // namespace orvoview::viewer
