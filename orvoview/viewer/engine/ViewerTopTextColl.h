// The overlay texts of one image (clsTopTextColl, kept with its record):
// items placed by quadrant and row, built once from the layout records or a
// default layout, sent to a cell, rewritten in place by the live updates and
// the orientation letters, plus the mammography label drawn as a scout line.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImage.h"
#include "orvoview/records/clsPatient.h"
#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/clsTTRecordColl.h"

namespace orvoview::viewer {

// QuadrantConstants of the imaging control.
enum : int32_t {
    qcTopLeft = 0,
    qcTopRight = 1,
    qcBottomLeft = 2,
    qcBottomRight = 3,
    qcTopCenter = 4,
    qcBottomCenter = 5,
    qcLeftCenter = 6,
    qcRightCenter = 7
};

struct clsTopText {
    int32_t Quadrant = 0;
    int32_t Row = 0;
    String Caption;
    String FirstPart;          // caption of the record, put before a rewritten value
    String rsTag;              // key or DICOM path of its record
    bool IsFuncGroup = false;  // an "MF>" path: rewritten on every frame change
};

class clsTopTextColl {
public:
    bool Full = false;      // the items are built
    clsTTRecordColl TTrec;  // this image's layout, copied in before each showing

    // Collection. Keys compare without regard to case, as the runtime's Collection.
    clsTopText& Add(int32_t Quadrant, int32_t Row, const String& Caption, const String& sKey = {},
                    const String& FirstPart = {}, const String& rsTag = {},
                    bool IsFuncGroup = false);  // 457 on a duplicate key
    clsTopText& Item(int32_t position);         // 9 outside 1..Count
    clsTopText& Item(const String& key);        // 5 when absent
    clsTopText* Find(const String& key);        // null when absent
    int32_t Count() const { return int32_t(items_.size()); }
    void Remove(int32_t position);
    void Remove(const String& key);
    void Clear(bool bClearSort);  // items and the window/frame/compression flags; the map too with bClearSort

    // Building and sending (the view passes its patient, may be null).
    void AddImage(ICell& View, const String& PatientName, const String& ExamNumber, const String& ExamDate,
                  clsImage& cImage, int32_t& ViewTopTextID, const clsExam& cExam, const clsPatient* patient = nullptr);
    void AddFromRecords(ICell& View, const String& PatientName, const String& ExamNumber, const String& ExamDate,
                        clsImage& cImage);
    void SetTopFont(ICell& View);
    void SendTopTextItem(ICell& View, const clsTopText& item);
    void AddTopTextWC(ICell& View);
    static String FormatShortDate(const String& text);  // 13 when not a date

    // Default layouts (no layout records).
    void AddDefaultTopText(ICell& View, const String& PatientName, const String& ExamNumber, const String& ExamDate,
                           clsImage& cImage);
    void AddDefaultTopTextDicom(ICell& View, clsImage& cImage, const String& PatientName, const String& ExamNumber,
                                const String& ExamDate);
    // Top-left and bottom-left captions of rows 1..50 as CR LF lines; rows outside 0..50 are left out.
    void AddImage3D(String& Str1, String& Str2) const;

    // Fields.
    void ResolveField(ICell& View, const String& PatientName, const String& ExamNumber, const String& ExamDate,
                      clsImage& cImage, String& rsCaption, bool rsOrvoField, const String& rsTag, int32_t rsSection,
                      int32_t rsPosition);
    static String PrimaryAngleText(ICell& View, int32_t frameIndex);
    static String SecondaryAngleText(ICell& View, int32_t frameIndex);
    static String CompressionText(clsImage& cImage, const String& prefix);

    // Live updates: only built images, only items whose flag is set.
    void UpdateFrameNumber(ICell& View, int32_t lFrame);
    void UpdateFPS(ICell& View, int32_t lFps);
    void UpdateCompression(clsImage& c, ICell* View);
    void UpdateWindow(ICell& View, bool send = true);  // send false: the captions alone

    // Orientation letters (edges 1 top, 2 right, 3 bottom, 4 left).
    void AddOrientationTexts(ICell& View);
    // Index 1000: no transform; Index2 counts when above 0.
    void UpdateDCMOrientation(ICell& View, int16_t Index, int16_t Index2 = 0);
    void UpdateDCMOrientationPosition(int16_t Index);
    void ResetOrientationMap();
    const std::array<String, 4>& OrientText() const { return mOrientText; }
    const std::array<int32_t, 4>& OrientMap() const { return mOrientMap; }

    // Mammography label.
    void DrawMammoLabel(ICell& View);
    const String& MammoView() const { return mMammoView; }
    const String& MammoLaterality() const { return mMammoLaterality; }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    struct Keyed {
        clsTopText item;
        String key;
    };
    int32_t IndexOf(const String& key) const;  // 0-based; -1 when absent
    String WindowText(ICell& View) const;
    String OrientationCaption(int32_t edge, int32_t caliper) const;
    void SendKeyed(ICell& View, const String& key, const String& caption, bool send = true);

    std::vector<Keyed> items_;
    bool mHasWindowWidth = false, mHasWindowCenter = false, mHasWindow = false, mHasFrameNumber = false;
    bool mHasSliceThickness = false, mHasFPS = false, mHasPosPA = false, mHasPosSA = false;
    bool mHasCompression = false, mHasOrientation = false;
    std::array<String, 4> mOrientText;
    std::array<int32_t, 4> mOrientMap{0, 0, 0, 0};
    String mMammoView, mMammoLaterality;
    String mPatientCode, mPatientDOB, mPatientSex, mExamDevice, mExamType, mPhysician, mDepartment, mAccessionNumber;
    bool mFailureLogged = false;  // a failed default build is logged once per image
};

// The record's overlay texts, made on first use and kept with the record.
clsTopTextColl& TopTextOf(clsImage& image);

// A value of the control as overlay text: numbers in the runtime's text form.
String AttrText(const AttrValue& v);

}  // namespace orvoview::viewer
