// Video files and DICOM: AVI to multi-frame DICOM, DICOM frames to AVI and to
// back-to-back JPEG (".mjpg") files, and the frame rate of DICOM timing.
#pragma once
#include "platform/win32/wintypes.h"

class CFrameProcessor;
class DC3ListofAttributes;

// user, frame number from 1, frame count; 0 stops the conversion (E_ABORT).
using AviProgressProc = int (*)(void* user, int frame, int count);

// Frames first..last (indices from 0; a negative last or one past the end means
// to the end) into a multi-frame DICOM file. 0 or an HRESULT / writer code.
HRESULT ConvertAviToDicom(const char* aviName, int first, int last, DC3ListofAttributes* dataSet, const char* dicomName,
                          const char* transferSyntaxUid, AviProgressProc progress, void* user,
                          CFrameProcessor* processor);
float DicomFrameRate(DC3ListofAttributes* dataSet);
// compressor: null for the default ("DIB "), "" for "DIB ", "ASK" for the chooser,
// else a FOURCC text.
HRESULT ConvertDicomToAvi(const char* dicomName, const char* aviName, const char* compressor, HWND parent,
                          AviProgressProc progress, void* user);
HRESULT ConvertDicomToMjpeg(const char* dicomName, const char* outputName, int quality, AviProgressProc progress,
                            void* user);
