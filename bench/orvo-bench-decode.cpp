// orvo-bench-decode [--repeat N] [--raw OUT] FILE...
// Decodes frame 1 of each file with DecodeFrame + NormalizePixelValues and with
// DCMTK (dcmdata with the JPEG, JPEG-LS and RLE decoders), printing per file the
// median microseconds of both, the ratio ours/theirs and "ok" or the reason.
// --raw OUT (one file) writes frame 1's samples top-down, unpadded, little-endian:
// 1 byte per 8-bit gray or palette index, 2 per 16-bit sample, R G B per colour pixel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcfcache.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include "BenchStats.h"
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WriteRaw(const char* path, HBITMAP bm) {
    // The view is taken before the output is opened, so a bitmap that cannot be viewed leaves an
    // existing OUT file untouched.
    dc3dib::SectionView v;
    if (!dc3dib::View(bm, &v)) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::vector<uint8_t> row;
    for (int y = 0; y < v.height; ++y) {
        const uint8_t* p = v.Row(y);
        // The row is rebuilt from width pixels, which leaves out the padding a DIB has at the end
        // of its rows.
        row.clear();
        for (int x = 0; x < v.width; ++x) {
            switch (v.bits) {
            case 8: row.push_back(p[x]); break;
            case 16:
                row.push_back(p[2 * x]);
                row.push_back(p[2 * x + 1]);
                break;
            // DIB pixels lie in memory as B, G, R, so the bytes are taken backwards: pixel 1
            // occupies bytes 3 to 5 and is written as 5, 4, 3. The 32-bit case does the same and
            // drops the fourth byte.
            case 24: row.insert(row.end(), {p[3 * x + 2], p[3 * x + 1], p[3 * x]}); break;
            case 32: row.insert(row.end(), {p[4 * x + 2], p[4 * x + 1], p[4 * x]}); break;
            case 48:
                // The channels are reversed but the two bytes inside a sample keep their order, so
                // pixel 0 is written as bytes 4 5, 2 3, 0 1 and the samples stay little-endian.
                for (int c = 2; c >= 0; --c) row.insert(row.end(), {p[6 * x + 2 * c], p[6 * x + 2 * c + 1]});
                break;
            }
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

// Median microseconds of our decode of frame 1, or -1 with the reason.
double Ours(const char* file, int repeat, const char* rawOut, std::string* reason) {
    DC3ifstream in;
    DC3ListofAttributes ds;
    // Opening and parsing happen once, outside the timed loop. The stream stays open because
    // DecodeFrame is given it again in every run.
    if (!in.Open(file, nullptr) || !ReadDataSet(&in, &ds)) {
        *reason = "not a DICOM file";
        return -1;
    }
    ds.SetFileName(file);
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        // The timed span covers decoding and normalising. The null check, the raw output and the
        // release of the bitmap come after t1, so they do not count.
        const auto t0 = Clock::now();
        HBITMAP bm = DecodeFrame(&in, &ds, 1);
        dc3dib::SectionView v;
        if (bm && dc3dib::View(bm, &v)) {
            BITMAPINFOHEADER h;
            // NormalizePixelValues wants a header beside the pixels, so one is built from the size
            // and depth of the view. It is handed the section's own memory, and WriteRaw later
            // reads that same memory.
            DibInitHeader(&h, v.width, v.height, v.bits);
            NormalizePixelValues(&ds, &h, v.base);
        }
        const auto t1 = Clock::now();
        if (!bm) {
            *reason = DC3GetDecodeError();
            return -1;
        }
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        // The first run's bitmap is enough for the raw file. A failed write gives a warning and
        // leaves both the timings and the "ok" result as they are.
        if (rawOut && i == 0 && !WriteRaw(rawOut, bm)) std::fprintf(stderr, "cannot write %s\n", rawOut);
        // The bitmap belongs to this loop; without the release a large --repeat would pile up one
        // frame per run.
        DeleteObject(bm);
    }
    *reason = "ok";
    return Median(times);
}

// Each run loads the file afresh (large values stay in the file, as ours do) and
// times only the decompression of frame 1.
double Theirs(const char* file, int repeat) {
    std::vector<double> times;
    std::vector<uint8_t> buffer;
    for (int i = 0; i < repeat; ++i) {
        DcmFileFormat ff;
        if (ff.loadFile(file).bad()) return -1;
        DcmDataset* ds = ff.getDataset();
        DcmElement* e = nullptr;
        // The element found still belongs to the data set, so it is not freed here and must not be
        // used after ff is gone.
        if (ds->findAndGetElement(DCM_PixelData, e).bad() || !e) return -1;
        auto* pixel = OFstatic_cast(DcmPixelData*, e);
        Uint32 size = 0;
        if (pixel->getUncompressedFrameSize(ds, size).bad() || size == 0) return -1;
        buffer.resize(size_t(size) + 1);
        // A start fragment of 0 means that it is not known, and DCMTK then finds the first
        // fragment of the frame itself.
        Uint32 start = 0;
        OFString model;
        DcmFileCache cache;
        const auto t0 = Clock::now();
        // DCMTK counts frames from 0, so this is the same frame that DecodeFrame calls 1.
        const OFCondition c = pixel->getUncompressedFrame(ds, 0, start, buffer.data(), size, model, &cache);
        const auto t1 = Clock::now();
        if (c.bad()) return -1;
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    const char* raw = nullptr;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        // Text that is not a number gives 0 from atoi and is raised to 1, so Median gets at least
        // one time. An option that comes last, without its value, is taken as a file name.
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--raw") && i + 1 < argc) raw = argv[++i];
        else files.push_back(argv[i]);
    }
    // With several inputs each one would overwrite the same OUT file.
    if (files.empty() || (raw && files.size() != 1)) {
        std::fprintf(stderr,
                     "usage: orvo-bench-decode [--repeat N] [--raw OUT] FILE...\n"
                     "       (--raw takes exactly one FILE)\n");
        return 2;
    }
    // The decoders must be registered before Theirs runs; without them DCMTK cannot decompress
    // JPEG, JPEG-LS or RLE frames and those files would show -1.
    DJDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    int failures = 0;
    std::printf("%-40s %12s %12s %7s  %s\n", "file", "ours(us)", "dcmtk(us)", "ratio", "result");
    for (const char* f : files) {
        std::string reason;
        // The reason comes from our side alone. A failure in DCMTK shows as -1.0 in its column
        // while the result can still read "ok".
        const double ours = Ours(f, repeat, raw, &reason);
        const double theirs = Theirs(f, repeat);
        const char* name = std::strrchr(f, '/') ? std::strrchr(f, '/') + 1 : f;
        char ratio[32] = "-";
        // The ratio stays "-" unless both sides have a time; asking for theirs > 0 also rules out
        // a division by zero.
        if (ours >= 0 && theirs > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours / theirs);
        std::printf("%-40s %12.1f %12.1f %7s  %s\n", name, ours, theirs, ratio, reason.c_str());
        // The exit status depends on our decoder alone: a file that just DCMTK fails on does not
        // count as a failure.
        failures += ours < 0;
    }
    DJDecoderRegistration::cleanup();
    DcmRLEDecoderRegistration::cleanup();
    DJLSDecoderRegistration::cleanup();
    return failures ? 1 : 0;
}
