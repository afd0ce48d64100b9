// The COM contract of the localizer library: type library VELKORLib 1.0, the
// dual interface IScoutCalc and its class ScoutCalc.
#pragma once

#include "platform/com/oaidl.h"

extern const IID LIBID_VELKORLib;    // {1539A75B-04C6-44AF-BDD8-34A70438514F}
extern const CLSID CLSID_ScoutCalc;  // {409490E0-CDC3-4306-8AA2-9AA2B1F2702E}
extern const IID IID_IScoutCalc;     // {F059ED49-B628-4912-92A3-37C471A485C7}

enum LocalizersFoundBy : int32_t {
    lfReferencedLocalizer = 0,  // never produced
    lfNonReferencedLocalizer = 1,
    lfReferencedImage = 2,
};

// Indices are image positions in the order images were handed in. Arrays
// handed out are new one-dimensional VT_I4 arrays with lower bound 0 that
// belong to the caller; what the out pointer held before is destroyed.
struct IScoutCalc : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE SetFileList(SAFEARRAY** filenames) = 0;
    virtual HRESULT STDMETHODCALLTYPE Localizers(SAFEARRAY** indices) = 0;
    virtual HRESULT STDMETHODCALLTYPE LocalizerCount(LONG localizer, LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLine(LONG localizer, LONG index, LONG* image,
                                              SAFEARRAY** corner_coordinates) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSingleLine(LONG localizer, LONG index, LONG* image,
                                                    SAFEARRAY** endpoint_coordinates) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImageLocalizers(LONG image, SAFEARRAY** localizers, SAFEARRAY** loc_indices) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImageSeries(LONG image, LONG* series) = 0;
    virtual HRESULT STDMETHODCALLTYPE SeriesMembers(LONG series, SAFEARRAY** members) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexInLocalizer(LONG image, LONG localizer, LONG* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE LocalizerSearchMethod(LONG image, LocalizersFoundBy* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIntersectionLine(LONG forslice, LONG withslice, SAFEARRAY** endpoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddImageDataList(BSTR imageuid, BSTR frameuid, BSTR seriesuid,
                                                       VARIANT_BOOL isLocalizer, BSTR imageposition, BSTR imageorient,
                                                       BSTR pixelspacing, LONG imagewidth, LONG imageheight,
                                                       BSTR refimages) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveImageDataList(BSTR imageuid) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecalculateImageDataList() = 0;
};

ORVO_INTERFACE_IID(IScoutCalc, IID_IScoutCalc);
