// DIBs written back into DICOM: the Image Pixel module rewritten to describe the
// DIB, the transfer syntax the pixels can really be stored in, native or JPEG
// pixel data, lossy marking, and the Part-10 file.
#pragma once

#include "platform/win32/wintypes.h"

class DC3ListofAttributes;
struct DC3TransferSyntax;

// Image Type (0008,0008): a first value "ORIGINAL" (any case) becomes "DERIVED".
void MarkImageTypeDerived(DC3ListofAttributes* dataSet);

// New descriptor (caller deletes) for the syntax the DIB is stored in; its UID is
// null when the requested one is unknown. dataSet may be null.
DC3TransferSyntax* ChooseOutputTransferSyntax(const char* uid, DC3ListofAttributes* dataSet, const BITMAPINFO* header);

// Rows, Columns, samples, bits, Photometric Interpretation and the palette
// attributes for the DIB. 1, or 0 for fewer than 8 bits per pixel.
int SetImagePixelModule(DC3ListofAttributes* dataSet, const DC3TransferSyntax* syntax, const BITMAPINFO* header);

// For 16-bit DIBs: the stored window mapped onto 32..4063 for 12-bit lossy JPEG,
// the data set switched to 12 bits with the rescale that keeps modality values.
// Other DIBs: 0..255 onto 0..255, the data set unchanged.
void PrepareLossy12Bit(DC3ListofAttributes* dataSet, const BITMAPINFO* header, const void* bits, int* sourceLow,
                       int* sourceHigh, int* targetLow, int* targetHigh, int* pixelRepresentation);
// A JPEG block (caller frees) of the DIB, 16-bit values mapped first; null on failure.
HGLOBAL EncodeJpegLossyMapped(DC3ListofAttributes* dataSet, const BITMAPINFO* header, const void* bits, int sourceLow,
                              int sourceHigh, int targetLow, int targetHigh, int pixelRepresentation, int quality);

// Writes the data set with the DIB as its pixel data (the data set is changed: see
// the header comment). sourceFileName (or null) supplies large values. TRUE only
// when the file was written completely with its pixel data: an unknown syntax or
// a failed encoder writes nothing and gives FALSE.
BOOL SaveImageAsDicom(const char* fileName, const char* uid, DC3ListofAttributes* dataSet, const BITMAPINFO* header,
                      const void* bits, const char* sourceFileName, int quality);
// The same for a packed DIB in global memory (kept by the caller).
BOOL SaveGlobalDibAsDicom(const char* fileName, const char* uid, DC3ListofAttributes* dataSet, HGLOBAL dib,
                          const char* sourceFileName, int quality);
