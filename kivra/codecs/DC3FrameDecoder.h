// One frame of a data set's Pixel Data to a bottom-up DIB section (owned by the
// caller): native samples, encapsulated JPEG and RLE, and the first picture of
// video objects. Frames are read on demand from the stream the data set was read
// from. Every failure gives null (or 0) with the reason in DC3GetDecodeError().
#pragma once
#include <cstdint>
#include "platform/win32/gdi_owner.h"

class DC3istream;
class DC3ListofAttributes;
class Dib16RangeRows;

// frame counts from 1; target sizes of 0 mean full size, otherwise the result
// fits target width x height with the image's aspect ratio.
HBITMAP DecodeDicomFrame(DC3istream* stream, DC3ListofAttributes* dataSet, int frame, int targetWidth,
                         int targetHeight);
HBITMAP DecodeFrame(DC3istream* stream, DC3ListofAttributes* dataSet, int frame);
HBITMAP DecodeFirstFrame(DC3istream* stream, DC3ListofAttributes* dataSet);
// A full-size frame; *normalized true when its 16-bit values already are as
// NormalizePixelValues leaves them (done while reading), false when the caller
// still normalises. range, when given, gets the rows of such a frame as they
// are written: it holds the frame's range when its Rows() are the frame's height.
HBITMAP DecodeFrameNormalizing(DC3istream* stream, DC3ListofAttributes* dataSet, int frame, bool* normalized,
                               Dib16RangeRows* range = nullptr);
// Opens its own stream on the file (read from the data set beforehand).
HBITMAP DecodeFrameFromFile(const char* fileName, DC3ListofAttributes* dataSet, int frame, int targetWidth,
                            int targetHeight);

// Switches the stream to the data set's Transfer Syntax UID when the table knows it.
void SetStreamTransferSyntax(DC3istream* stream, DC3ListofAttributes* dataSet);
// The fragments of an encapsulated frame back to back in a movable global block
// (caller frees), or null.
HGLOBAL ReadEncapsulatedFrame(DC3istream* stream, DC3ListofAttributes* dataSet, int frame);
// Decodes an RLE frame block into a DIB of rows x columns (8, 24 or 32 bits: one
// segment per byte of a pixel). 1 on success, 0 when the block is not such a frame.
int DecodeRleFrame(HGLOBAL block, const BITMAPINFOHEADER* header, void* bits, int rows, int columns);
// Nearest-neighbour row resampling; 24 and 32 bits also reverse each pixel's bytes
// (red-green-blue to blue-green-red, alpha-red-green-blue to blue-green-red-alpha).
void ResampleRow(void* destination, int destinationCount, const void* source, int sourceCount, int bitCount);
// Takes the bitmap: the same one when it already has the fitted size, else a
// nearest-neighbour copy fitted into width x height (the old one deleted, as it
// is when null comes back).
HBITMAP ResizeDibSection(GdiObject bitmap, int width, int height);
// name: "vdicommpeg2:" followed by a DICOM file name. The first picture of its
// video stream as a packed DIB (malloc'd; a previous block in *packedDib is freed).
HRESULT GrabVideoFrame(const char* name, int frame, BYTE** packedDib, DWORD* size);

// 16-bit stored values brought down so that Bits Stored end at bit 0 (sign-extended
// for Pixel Representation 1), overlay bits in the mask kept. 0, or the getter's code.
int NormalizePixelValues(DC3ListofAttributes* dataSet, const BITMAPINFOHEADER* header, void* bits);
uint16_t GetOverlayBitMask(DC3ListofAttributes* dataSet);
// count bytes at the stream's position; the number read.
int64_t ReadStreamBytes(DC3istream* stream, void* buffer, int64_t count);
