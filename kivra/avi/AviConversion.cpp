/*
 * Converts between AVI files and multi-frame DICOM files, and exports DICOM frames as a bare run
 * of JPEG images. Each conversion takes its output format from the first frame, then works through
 * the frames in order, stopping at the first error or when the progress callback returns false.
 * The two DICOM readers share OpenDicom, then pass the same stream and data set to DecodeFrame.
 * FrameFromSection turns a decoded section into a self-contained DIB, with a Window carried from
 * frame to frame for 16-bit data. Where the source is already compressed in a suitable form, its
 * bytes are copied instead of being decoded and encoded again.
 */
#include "kivra/avi/AviConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kivra/avi/CAviReadFile.h"
#include "kivra/avi/CAviWriteFile.h"
#include "kivra/avi/CFrameProcessor.h"
#include "kivra/avi/CMultiframeWriter.h"
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/ReplacingFile.h"
#include "kivra/imagefile/SaveImageAsDicom.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

namespace {

// Size of everything before the pixels in a packed DIB: header, the three masks of BI_BITFIELDS,
// and colour table. An 8-bit header with biClrUsed 0 means a full table, so 40 + 256 * 4 = 1064
// bytes; a plain 24-bit one is just 40. It serves both to copy headers and to find the pixels
// behind them.
size_t InfoBytes(const BITMAPINFOHEADER& h) {
    size_t colours = h.biClrUsed;
    if (!colours && h.biBitCount <= 8) colours = size_t(1) << h.biBitCount;
    // Bounds the table however large a count the file's header claims.
    if (colours > 256) colours = 256;
    return h.biSize + (h.biCompression == BI_BITFIELDS ? 12 : 0) + colours * 4;
}

// A decoded section as header + colour table and bottom-up bits; 16-bit frames
// reduced to 8-bit gray through a window so that they match the stream format.
struct Frame {
    // Header and colour table in one block, because Info() views it as a BITMAPINFO.
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// The gray range mapped to 0..255. Once set is true the range stays fixed, so one object passed
// for a whole sequence keeps the brightness from jumping between frames.
struct Window {
    bool set = false;
    double low = 0, high = 255;
};

// Copies the section's pixels into out, so the section may be freed as soon as this returns.
// 16-bit input comes out as 8-bit gray; other depths keep their depth. The window is read and
// written only for 16-bit input. Returns false for a null section or one that cannot be viewed.
bool FrameFromSection(HBITMAP section, Window* window, DC3ListofAttributes* ds, Frame* out) {
    dc3dib::SectionView v;
    if (!section || !dc3dib::View(section, &v)) return false;
    int bits = v.bits == 16 ? 8 : v.bits;
    int colours = bits <= 8 ? 256 : 0;
    out->info.assign(sizeof(BITMAPINFOHEADER) + size_t(colours) * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(out->info.data());
    DibInitHeader(h, v.width, v.height, bits);
    auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
    // An 8-bit section keeps its own colours. Depths reduced to 8 bits, or below 8, get a gray
    // ramp, and deeper ones have no table.
    if (v.bits == 8) {
        dc3dib::ColourTable(section, table);
    } else if (colours) {
        dc3dib::GrayRamp(table);
    }
    int64_t stride = orvo::DibRowStride(v.width, bits);
    out->bits.assign(size_t(stride * v.height), 0);
    // Rows go one at a time because the section's stride and the output's are separate values.
    if (v.bits != 16) {
        for (int y = 0; y < v.height; ++y)
            std::memcpy(out->bits.data() + y * stride, v.base + y * v.stride, size_t(stride));
        return true;
    }
    if (!window->set) {
        // The data set's window, else the first frame's range, for every frame.
        float wc = ds->GetFloat(dc3tag::WindowCenter, 0), ww = ds->GetFloat(dc3tag::WindowWidth, 0);
        // A width of 1 or less, including a missing one read as 0, falls through to the frame's
        // own range. Centre 2048 with width 4096 gives 0 to 4096.
        if (ww > 1) {
            window->low = wc - ww / 2;
            window->high = wc + ww / 2;
        } else {
            int lo = 65535, hi = 0;
            for (int y = 0; y < v.height; ++y) {
                const auto* row = reinterpret_cast<const uint16_t*>(v.base + y * v.stride);
                for (int x = 0; x < v.width; ++x) lo = std::min<int>(lo, row[x]), hi = std::max<int>(hi, row[x]);
            }
            window->low = lo;
            // A frame of one single value would give a zero span and a division by zero in the
            // scale below, so the range is made at least 1 wide.
            window->high = hi > lo ? hi : lo + 1;
        }
        window->set = true;
    }
    double scale = 255.0 / (window->high - window->low);
    for (int y = 0; y < v.height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(v.base + y * v.stride);
        BYTE* to = out->bits.data() + y * stride;
        for (int x = 0; x < v.width; ++x) {
            double g = (row[x] - window->low) * scale;
            // Clamped first, then rounded to nearest: with the range 0 to 4096, a pixel of 2048
            // gives 127.5 and is stored as 128. The largest unclamped value, 255, becomes 255.5
            // and truncates back to 255.
            to[x] = BYTE(g < 0 ? 0 : g > 255 ? 255 : g + 0.5);
        }
    }
    return true;
}

// Opens the stream and reads the data set, then records the file name and the stream's transfer
// syntax in it. The first failure, a null name included, stops the chain and returns false.
bool OpenDicom(const char* name, DC3ifstream* in, DC3ListofAttributes* ds) {
    if (!name || !in->Open(name, nullptr) || !ReadDataSet(in, ds)) return false;
    ds->SetFileName(name);
    SetStreamTransferSyntax(in, ds);
    return true;
}

}  // namespace

// Tries the sources in order: Frame Time, then Frame Time Vector, then a default of 25. A Frame
// Time of 40 ms gives 1000 / 40 = 25 frames per second. A frame count that is absent or 0 gives
// the default without looking at either.
float DicomFrameRate(DC3ListofAttributes* ds) {
    int frames = ds->GetInt(dc3tag::NumberOfFrames, 0);
    if (frames == 0) return 25.0f;
    if (ds->FindAttribute(dc3tag::FrameTime)) {
        float t = ds->GetFloat(dc3tag::FrameTime, 40.0f);
        if (t > 0 && std::isfinite(t)) return 1000.0f / t;  // a zero time has no rate
    }
    DC3Attribute* vector = ds->FindAttribute(dc3tag::FrameTimeVector);
    if (vector && vector->GetValueCount() > 0) {
        double sum = 0;
        int taken = 0;
        vector->Rewind();
        while (taken < frames && vector->HasCurrent()) {
            double v = vector->GetFloat();
            // Entries below 1 are taken as seconds and scaled to milliseconds, so 0.04 counts as
            // 40. Three entries of 40 sum to 120, and 3 / 120 * 1000 gives 25.
            sum += v >= 1 ? v : v * 1000.0;
            vector->Next();
            ++taken;
        }
        if (sum > 0) return float(frames / sum * 1000.0);
    }
    return 25.0f;
}

// Writes frames first to last, counted from 0, into one DICOM file, adding the frame count and,
// where needed, timing and compression attributes to the caller's data set. A negative last means
// up to the end. An active processor may change the frame format; its buffers are freed on each
// path after Start.
HRESULT ConvertAviToDicom(const char* aviName, int first, int last, DC3ListofAttributes* ds, const char* dicomName,
                          const char* uid, AviProgressProc progress, void* user, CFrameProcessor* processor) {
    if (!ds || !dicomName) return E_INVALIDARG;
    AVIFileInit();
    CAviReadFile avi;
    HRESULT hr = avi.OpenA(aviName);
    if (hr != 0) {
        avi.Close();
        AVIFileExit();
        return hr;
    }
    float lengthValue = 0;
    avi.GetLength(&lengthValue);
    int length = int(lengthValue);
    if (first < 0) first = 0;
    // With 100 frames, -1, 99 and 250 all end up as 99.
    if (last < 0 || last >= length - 1) last = length > 0 ? length - 1 : 0;
    // A last before first still gives one frame: first 5 and last 2 count as 1.
    int count = std::max(last, first) - first + 1;

    const BITMAPINFOHEADER* frame = nullptr;
    // The first frame is fetched ahead of the loop because its header decides the output format,
    // which the writer needs at construction.
    hr = avi.GetFrame(first, &frame);
    if (!frame) {
        avi.Close();
        AVIFileExit();
        // Nothing to convert is no success: no file would be written.
        return hr != 0 ? hr : E_INVALIDARG;
    }
    // A copy, because frame is pointed at other data by each later GetFrame, while the processor
    // is given this first header throughout.
    std::vector<BYTE> firstHeader(reinterpret_cast<const BYTE*>(frame),
                                  reinterpret_cast<const BYTE*>(frame) + InfoBytes(*frame));
    const BITMAPINFO* firstInfo = reinterpret_cast<const BITMAPINFO*>(firstHeader.data());
    bool active = processor && processor->IsActive();
    const BITMAPINFO* output = active ? processor->Prepare(firstInfo) : nullptr;
    // Without an active processor, or when it offers no format of its own, the source format is
    // written.
    if (!output) output = firstInfo;
    std::vector<BYTE> outHeader(reinterpret_cast<const BYTE*>(output),
                                reinterpret_cast<const BYTE*>(output) + InfoBytes(output->bmiHeader));

    int32_t frames = count;
    ds->ReplaceAttribute(new DC3IntegerString(dc3tag::NumberOfFrames, 1, &frames));
    // Frames from a compressed stream are marked as having been through lossy compression, even if
    // they are written without loss now.
    if (avi.IsCompressed()) {
        ds->ReplaceAttribute(new DC3CodeString(dc3tag::LossyImageCompression, "01"));
        MarkImageTypeDerived(ds);
    }
    // Timing already in the data set wins. Otherwise the AVI's rate is turned into milliseconds
    // per frame, 25 giving 40, and Frame Increment Pointer is set to name that attribute.
    if (!ds->FindAttribute(dc3tag::FrameTime) && !ds->FindAttribute(dc3tag::FrameTimeVector)) {
        float rate = 0;
        avi.GetRate(&rate);
        if (rate > 0) {
            std::ostringstream text;
            text << 1000.0f / rate;
            std::string value = text.str().substr(0, 40);
            ds->ReplaceAttribute(new DC3DecimalString(dc3tag::FrameTime, value.c_str()));
            ds->ReplaceAttribute(new DC3AttributeTag(dc3tag::FrameIncrementPointer, dc3tag::FrameTime));
        }
    }
    if (active) processor->Start(firstInfo);

    CMultiframeWriter writer(uid, ds, reinterpret_cast<const BITMAPINFO*>(outHeader.data()), count, 85.0f);
    // A result other than 0 is a failure and is handed back as it is, after the writer, processor
    // and AVI have been shut down.
    int begin = writer.Begin(dicomName, nullptr);
    if (begin != 0) {
        writer.End();
        if (active) processor->FreeBuffers();
        avi.Close();
        AVIFileExit();
        return begin;
    }
    DWORD handler = avi.StreamInfo().fccHandler;
    bool pegasus = handler == mmioFOURCC('P', 'I', 'M', 'J') || handler == mmioFOURCC('P', 'M', 'I', 'J');
    // Samples can be passed through undecoded only if the target is JPEG Lossless (first-order
    // prediction), the stream has one of the two handlers above, and the processor leaves the
    // pixels alone. Otherwise each frame is decoded and given to the writer as a bitmap.
    bool copy = uid && std::strcmp(uid, "1.2.840.10008.1.2.4.70") == 0 && avi.IsValid() && pegasus &&
                !(active && processor->Changed());
    hr = 0;
    std::vector<BYTE> sample;
    for (int i = 1; i <= count && hr == 0; ++i) {
        LONG index = first + i - 1;
        if (copy) {
            // Stream positions count from dwStart, frame indices from 0: with a start of 10, index
            // 3 is read at position 13.
            LONG position = LONG(index + avi.StreamInfo().dwStart);
            LONG size = 0;
            // Called with no buffer, this only reports the sample's size; the second read fetches
            // the bytes.
            hr = AVIStreamRead(avi.Stream(), position, 1, nullptr, 0, &size, nullptr);
            if (hr != 0) break;
            sample.resize(size_t(std::max<LONG>(size, 0)));
            hr = AVIStreamRead(avi.Stream(), position, 1, sample.data(), size, nullptr, nullptr);
            if (hr != 0) break;
            writer.AddEncodedFrame(sample.data(), DWORD(size));
        } else {
            hr = avi.GetFrame(index, &frame);
            if (hr != 0) break;
            if (!frame) continue;  // a frame the reader could not give
            // GetFrame returns a packed DIB, so the pixels follow directly after header and colour
            // table.
            const void* bits = reinterpret_cast<const BYTE*>(frame) + InfoBytes(*frame);
            if (active) {
                const BITMAPINFO* oh = nullptr;
                const void* ob = nullptr;
                // When Process returns false the source pixels are written unchanged.
                if (processor->Process(firstInfo, bits, &oh, &ob)) bits = ob;
            }
            writer.AddFrame(bits);
        }
        if (!writer.IsGood()) {
            hr = E_OUTOFMEMORY;
        } else if (progress && !progress(user, i, count)) {
            hr = E_ABORT;
        }
    }
    if (active) processor->FreeBuffers();
    // End runs after an error or a cancel as well, but its result counts only if nothing went
    // wrong before, so the first error is the one returned.
    int complete = writer.End();
    if (hr == 0 && complete != 1) hr = E_FAIL;  // the file was not completed
    avi.Close();
    AVIFileExit();
    return hr;
}

// Writes each DICOM frame as an AVI frame. If the first cannot be decoded the call fails before
// the AVI is opened; a later one is left out and the video is shorter by that frame.
HRESULT ConvertDicomToAvi(const char* dicomName, const char* aviName, const char* compressor, HWND parent,
                          AviProgressProc progress, void* user) {
    DC3ifstream in;
    DC3ListofAttributes ds;
    if (!OpenDicom(dicomName, &in, &ds)) return E_INVALIDARG;
    // A single-frame image has no Number of Frames: it is one frame, not none.
    int frames = std::max(1, ds.GetInt(dc3tag::NumberOfFrames, 1));
    float fps = DicomFrameRate(&ds);
    Window window;
    Frame frame;
    // The temporary GdiObject owns the section until the end of this statement, by which time the
    // pixels are in frame. This call also fixes the window for the later 16-bit frames.
    bool ok = FrameFromSection(GdiObject(DecodeFrame(&in, &ds, 1)).Get(), &window, &ds, &frame);
    if (!ok) return E_INVALIDARG;

    CAviWriteFile writer;
    if (compressor) {
        std::string text = compressor;
        bool ask = text.size() == 3 && std::toupper(text[0]) == 'A' && std::toupper(text[1]) == 'S' &&
                   std::toupper(text[2]) == 'K';
        // The word ASK, in upper or lower case, brings up the compressor choice with parent as its
        // owner; other text is taken as a compressor name. A null pointer sets neither.
        if (ask) {
            writer.AskCompressor(parent);
        } else {
            writer.SetCompressorName(compressor);
        }
    }
    // The rate is passed as a fraction over 100 to keep two decimals: 12.5 frames per second
    // becomes 1250 / 100.
    HRESULT hr = writer.Open(aviName, frame.Info(), int(fps * 100), 100);
    if (hr != 0) {
        writer.Close();
        return hr;
    }
    for (int i = 1; i <= frames && hr == 0; ++i) {
        if (i > 1) {
            ok = FrameFromSection(GdiObject(DecodeFrame(&in, &ds, i)).Get(), &window, &ds, &frame);
            if (!ok) continue;
        }
        hr = writer.AddFrame(&frame.Info()->bmiHeader, frame.bits.data());
        if (hr == 0 && progress && !progress(user, i, frames)) hr = E_ABORT;
    }
    writer.Close();
    return hr;
}

// Writes the JPEG images one behind the other with no container or index. Quality matters only for
// frames that are encoded here, not for copied ones.
HRESULT ConvertDicomToMjpeg(const char* dicomName, const char* outputName, int quality, AviProgressProc progress,
                            void* user) {
    DC3ifstream in;
    DC3ListofAttributes ds;
    if (!OpenDicom(dicomName, &in, &ds)) return E_INVALIDARG;
    const DC3TransferSyntax* syntax = in.Syntax();
    const char* photometric = ds.GetText(dc3tag::PhotometricInterpretation, "MONOCHROME2");
    // Existing JPEG data is reused only for 8-bit lossy frames in these two colour forms; the
    // rest, including a stream with no known syntax, is decoded and encoded again.
    bool copy = syntax && syntax->codec == DC3CodecJpegLossy && ds.GetInt(dc3tag::BitsStored, 0) == 8 &&
                (std::strcmp(photometric, "MONOCHROME2") == 0 || std::strcmp(photometric, "YBR_FULL_422") == 0);
    int frames = ds.GetInt(dc3tag::NumberOfFrames, 1);
    // A trial decode, so that an unreadable image fails before the temporary file is opened.
    if (!GdiObject(DecodeFrame(&in, &ds, 1))) return E_INVALIDARG;
    // Written beside the target, which it replaces only at the end.
    ReplacingFile target(outputName ? outputName : "");
    FILE* out = target.TemporaryName().empty()
                    ? nullptr
                    : std::fopen(orvo::FileNameFromAnsi(target.TemporaryName().c_str()).c_str(), "wb");
    if (!out) return E_INVALIDARG;
    HRESULT hr = 0;
    for (int f = 1; f <= frames && hr == 0; ++f) {
        // Declared inside the loop so that each frame's memory is released before the next is
        // read.
        GlobalMemory block;
        if (copy) {
            block.Reset(ReadEncapsulatedFrame(&in, &ds, f));
        } else if (const GdiObject section{DecodeFrame(&in, &ds, f)}) {
            Frame frame;
            Window window;
            dc3dib::SectionView v;
            if (dc3dib::View(section.Get(), &v) && v.bits != 16 &&
                FrameFromSection(section.Get(), &window, &ds, &frame)) {
                block.Reset(EncodeJpegLossy(frame.Info(), frame.bits.data(), quality));
            } else if (v.bits == 16) {
                // 16-bit frames: the glue's 12-bit JPEG of the stored values.
                std::vector<BYTE> info(sizeof(BITMAPINFOHEADER), 0);
                auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
                DibInitHeader(h, v.width, v.height, 16);
                block.Reset(EncodeJpegLossy(reinterpret_cast<BITMAPINFO*>(h), v.base, quality));
            }
        }
        const GlobalLockScope<const BYTE> p{block.Get()};
        SIZE_T size = p.Size();
        // A frame that could not be read, decoded or encoded leaves the block empty and ends up
        // here, so the export stops instead of skipping it.
        if (!p || size == 0) {
            hr = E_OUTOFMEMORY;
        } else {
            if (p.Get()[size - 1] == 0) --size;  // the fragment's pad byte
            if (std::fwrite(p.Get(), 1, size, out) != size) hr = E_FAIL;
        }
        if (hr == 0 && progress && !progress(user, f, frames)) hr = E_ABORT;
    }
    // Closing flushes buffered data, so a full disk may show up only here. It must come before
    // Commit, which puts this file in the target's place.
    if (std::fclose(out) != 0 && hr == 0) hr = E_FAIL;
    // A cancelled export keeps the whole frames written so far, as the other
    // conversions do; a failed one keeps the earlier file.
    if ((hr == 0 || hr == E_ABORT) && !target.Commit() && hr == 0) hr = E_FAIL;
    return hr;
}
