// ScoutCalc: the COM object over one ScoutCalculator. Single-threaded (it is
// registered without a threading model), so its reference count is plain.
#pragma once

#include "platform/com/dispatch_table.h"
#include "velkor/IScoutCalc.h"
#include "velkor/ScoutCalculator.h"

namespace velkor {

// A namespace-level const has internal linkage by default; extern makes this the same object that
// ScoutCalcTable.cpp defines and DispatchImpl takes as its template argument.
extern const orvo::com::DispTable kScoutCalcTable;
// Named as the source of reported errors; it must match the versioned name in the registration
// script.
inline constexpr const char16_t* kScoutCalcProgId = u"Velkor.ScoutCalc.1";

// DispatchImpl supplies the IDispatch part from the table, while this class implements reference
// counting and the interface's own methods. A change to a method signature needs the same change
// in its table row.
class ScoutCalc final : public orvo::com::DispatchImpl<IScoutCalc, kScoutCalcTable> {
public:
    // A new object with one reference; it counts as a live object of the module.
    static HRESULT Create(REFIID riid, void** object);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Returned arrays belong to the caller. Each output array pointer must be null or hold a valid
    // array, because HandArray destroys the old one.
    HRESULT STDMETHODCALLTYPE SetFileList(SAFEARRAY** filenames) override;
    HRESULT STDMETHODCALLTYPE Localizers(SAFEARRAY** indices) override;
    HRESULT STDMETHODCALLTYPE LocalizerCount(LONG localizer, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetLine(LONG localizer, LONG index, LONG* image, SAFEARRAY** corners) override;
    HRESULT STDMETHODCALLTYPE GetSingleLine(LONG localizer, LONG index, LONG* image, SAFEARRAY** endpoints) override;
    HRESULT STDMETHODCALLTYPE ImageLocalizers(LONG image, SAFEARRAY** localizers, SAFEARRAY** locIndices) override;
    HRESULT STDMETHODCALLTYPE ImageSeries(LONG image, LONG* series) override;
    HRESULT STDMETHODCALLTYPE SeriesMembers(LONG series, SAFEARRAY** members) override;
    HRESULT STDMETHODCALLTYPE IndexInLocalizer(LONG image, LONG localizer, LONG* index) override;
    HRESULT STDMETHODCALLTYPE LocalizerSearchMethod(LONG image, LocalizersFoundBy* method) override;
    HRESULT STDMETHODCALLTYPE GetIntersectionLine(LONG forslice, LONG withslice, SAFEARRAY** endpoints) override;
    HRESULT STDMETHODCALLTYPE AddImageDataList(BSTR imageuid, BSTR frameuid, BSTR seriesuid, VARIANT_BOOL isLocalizer,
                                               BSTR imageposition, BSTR imageorient, BSTR pixelspacing, LONG imagewidth,
                                               LONG imageheight, BSTR refimages) override;
    HRESULT STDMETHODCALLTYPE RemoveImageDataList(BSTR imageuid) override;
    HRESULT STDMETHODCALLTYPE RecalculateImageDataList() override;

private:
    // Private, so that objects are made only by Create and end in Release; a stack object or an
    // outside delete would bypass the count.
    ScoutCalc();
    ~ScoutCalc();
    HRESULT SectionLine(LONG localizer, LONG index, LONG* image, SAFEARRAY** out, bool corners);

    // Starts with the creator's reference, which Create gives up after QueryInterface.
    ULONG refs_ = 1;
    // Each object has its own records, so image and series indices from one object have no meaning
    // in another.
    ScoutCalculator calc_;
};

}  // namespace velkor
