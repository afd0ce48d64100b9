// The AVIFile interface (reading and writing AVI files) served by FFmpeg.
// Files, streams and frame readers are opaque objects of ours; only our own
// byte streams reach FFmpeg (no URL or protocol is ever opened by it).
#pragma once
#include "platform/win32/wintypes.h"

struct AviFileObject;
struct AviStreamObject;
struct AviGetFrameObject;
using PAVIFILE = AviFileObject*;
using PAVISTREAM = AviStreamObject*;
using PGETFRAME = AviGetFrameObject*;

constexpr DWORD mmioFOURCC(char a, char b, char c, char d) { return MAKEFOURCC(a, b, c, d); }
constexpr DWORD streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr DWORD streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

// Open modes.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_CREATE = 0x1000;

constexpr DWORD AVIIF_KEYFRAME = 0x10;
constexpr DWORD AVICOMPRESSF_VALID = 0x08;
constexpr UINT ICMF_CHOOSE_KEYFRAME = 0x1;
constexpr UINT ICMF_CHOOSE_DATARATE = 0x2;
constexpr UINT MMIO_TOUPPER = 0x10;
constexpr LONG AVISTREAMREAD_CONVENIENT = -1;

constexpr HRESULT MAKE_AVIERR(unsigned code) { return HRESULT(0x80044000u + code); }
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = MAKE_AVIERR(101);
constexpr HRESULT AVIERR_BADFORMAT = MAKE_AVIERR(102);
constexpr HRESULT AVIERR_MEMORY = MAKE_AVIERR(103);
constexpr HRESULT AVIERR_INTERNAL = MAKE_AVIERR(104);
constexpr HRESULT AVIERR_BADFLAGS = MAKE_AVIERR(105);
constexpr HRESULT AVIERR_BADPARAM = MAKE_AVIERR(106);
constexpr HRESULT AVIERR_BADSIZE = MAKE_AVIERR(107);
constexpr HRESULT AVIERR_BADHANDLE = MAKE_AVIERR(108);
constexpr HRESULT AVIERR_FILEREAD = MAKE_AVIERR(109);
constexpr HRESULT AVIERR_FILEWRITE = MAKE_AVIERR(110);
constexpr HRESULT AVIERR_FILEOPEN = MAKE_AVIERR(111);
constexpr HRESULT AVIERR_COMPRESSOR = MAKE_AVIERR(112);
constexpr HRESULT AVIERR_NOCOMPRESSOR = MAKE_AVIERR(113);
constexpr HRESULT AVIERR_READONLY = MAKE_AVIERR(114);
constexpr HRESULT AVIERR_NODATA = MAKE_AVIERR(115);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = MAKE_AVIERR(116);
constexpr HRESULT AVIERR_CANTCOMPRESS = MAKE_AVIERR(117);
constexpr HRESULT AVIERR_USERABORT = MAKE_AVIERR(198);
constexpr HRESULT AVIERR_ERROR = MAKE_AVIERR(199);

struct AVIFILEINFO {
    DWORD dwMaxBytesPerSec;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwLength;
    DWORD dwEditCount;
    char szFileType[64];
};

struct AVISTREAMINFO {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

struct AVICOMPRESSOPTIONS {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    LPVOID lpFormat;
    DWORD cbFormat;
    LPVOID lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

void AVIFileInit();
void AVIFileExit();
// Read mode opens an existing AVI; OF_CREATE | OF_WRITE makes a new one (the
// file is written when the last stream and the file are released). handler: null.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, void* handler);
HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR name, UINT mode, void* handler);
inline HRESULT AVIFileOpen(PAVIFILE* f, LPCSTR n, UINT m, void* h) { return AVIFileOpenA(f, n, m, h); }
HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO* info, LONG size);
// The index-th stream of the given type (0: any type); AVIERR_NODATA when none.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
ULONG AVIFileRelease(PAVIFILE file);
ULONG AVIFileAddRef(PAVIFILE file);

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size);
ULONG AVIStreamRelease(PAVISTREAM stream);
// The stream's format (BITMAPINFO for video); with a null buffer only *size is set.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Raw sample data: with a null buffer only *bytes (and *samples) are set.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead);
// Frame readers hand out bottom-up packed DIBs (8 bits with a palette for
// palette and gray video, else 24-bit blue-green-red) owned by the reader and
// valid until its next GetFrame or close. wanted: null for the stream's own format.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);

// Writing.
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info);
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options,
                                void* handler);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
// No dialog here: the options get the default compressor and TRUE is returned.
BOOL AVISaveOptions(HWND parent, UINT flags, int streams, PAVISTREAM* list, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int streams, LPAVICOMPRESSOPTIONS* options);

DWORD mmioStringToFOURCCA(LPCSTR text, UINT flags);
inline DWORD mmioStringToFOURCC(LPCSTR t, UINT f) { return mmioStringToFOURCCA(t, f); }
