// VImageMF (IImageMF): writes multi-frame DICOM and AVI files frame by frame
// from a source image (its data set and frame format), with the attribute
// members of VImage for that source.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kivra/control/ComObject.h"
#include "kivra/control/ImageAttributeAccess.h"
#include "kivra/control/KIVRALib.h"
#include "platform/com/connection_point.h"

class CAviWriteFile;
class CDrawImage;
class CMultiframeWriter;

namespace kivra {

class CImageMF : public ComObject<CImageMF, IImageMF, kIImageMFTable>, public IConnectionPointContainer {
public:
    CImageMF();
    ~CImageMF() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT STDMETHODCALLTYPE Load(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE SaveMultiframeStart(BSTR filename, BSTR outsyntax, LONG Maxframes,
                                                  FLOAT Frametime) override;
    HRESULT STDMETHODCALLTYPE AddFrame(LONG hBitmap) override;
    HRESULT STDMETHODCALLTYPE AddFrameFromFile(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE SaveMultiframeClose() override;
    HRESULT STDMETHODCALLTYPE get_Attribute(LONG Tag, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE put_Attribute(LONG Tag, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE SetRoi(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT STDMETHODCALLTYPE SetFilter(ConvertAviConstants filtertype) override;
    HRESULT STDMETHODCALLTYPE LoadFromImage(LONG hFrame) override;
    HRESULT STDMETHODCALLTYPE SetImageInfo(LONG lpBitmapInfo) override;
    HRESULT STDMETHODCALLTYPE SaveAviStart(BSTR filename, BSTR codec, FLOAT Frametime, LONG hwndParent) override;
    HRESULT STDMETHODCALLTYPE get_CompressionQuality(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_CompressionQuality(FLOAT value) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValue(LONG Tag, LONG Index, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE get_AttributeCount(LONG Tag, LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_AttributeText(LONG Tag, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AttributeText(LONG Tag, BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG Index, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE SetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG ItemIndex, VARIANT pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqText(LONG SequencePtr, LONG Tag, BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqCount(LONG SequencePtr, LONG Tag, LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValuesArray(LONG Tag, VARIANT* pVal) override;

private:
    AttributeTarget Attributes();
    // Deleting the DICOM writer completes its file; the AVI writer closes its own.
    void EndSaves();
    // The override when set, else the source image's BITMAPINFO; null without either.
    const BITMAPINFO* FrameFormat() const;
    // The format the open writer was made with: it encodes whole frames of it,
    // whatever SetImageInfo says afterwards. Null without a save.
    const BITMAPINFO* WriterFormat() const;
    // Hands one frame's bits to the writer of the current mode.
    HRESULT WriteFrame(const void* bits);
    void CropSource(CDrawImage* image) const;

    CDrawImage* source_ = nullptr;  // owned
    std::unique_ptr<CMultiframeWriter> dicom_;
    std::unique_ptr<CAviWriteFile> avi_;
    RECT crop_{0, 0, 0, 0};
    LONG filter_ = 0;
    std::vector<BYTE> format_;        // format override: header and colour table or masks
    std::vector<BYTE> writerFormat_;  // copy of the frame format at the start of the save
    std::string sourceName_;          // ANSI name given to Load; empty after LoadFromImage
    bool aviMode_ = false;
    FLOAT quality_ = 85.0f;
    ImageTokens tokens_;
    orvo::com::ConnectionPoint events_{static_cast<IConnectionPointContainer*>(this), DIID__IImageMFEvents};
};

}  // namespace kivra
