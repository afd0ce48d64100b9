// orvo-bench-save [--repeat N] [FILE]
// Save of a 512 x 512 16-bit CT as JPEG lossless (process 14, first-order
// prediction) through the imaging control, against DCMTK's dcmjpeg encoding the
// same pixels into a file in the same run. The CT is FILE (pydicom's CT_small by
// default) resampled to 512 x 512 and stored natively first. Prints the median
// milliseconds of both and the ratio ours/theirs (target <= 1.0).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>

#include "BenchStats.h"
#include "kivra/control/CImageCtrl.h"
#include "platform/win32/winnls.h"

namespace {

using Clock = std::chrono::steady_clock;

BSTR Bstr(const std::string& s) { return SysAllocString(orvo::Utf16FromUtf8(s).c_str()); }

bool Check(HRESULT hr, const char* what) {
    if (SUCCEEDED(hr)) return true;
    std::fprintf(stderr, "%s failed: 0x%08x\n", what, unsigned(hr));
    return false;
}

bool PutText(IImageCtrl* c, LONG tag, const char* text) {
    BSTR b = Bstr(text);
    const HRESULT hr = c->put_AttributeText(tag, b);
    SysFreeString(b);
    return Check(hr, "AttributeText");
}

bool Save(IImageCtrl* c, const std::string& name) {
    BSTR b = Bstr(name);
    const HRESULT hr = c->Save(b, VARIANT_FALSE, VARIANT_TRUE);
    SysFreeString(b);
    return Check(hr, "Save");
}

bool Load(IImageCtrl* c, const std::string& name) {
    BSTR b = Bstr(name);
    const HRESULT hr = c->Load(b);
    SysFreeString(b);
    return Check(hr, "Load");
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 15;
    std::string source = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else source = argv[i];
    }
    const auto dir = std::filesystem::temp_directory_path() / ("orvo-bench-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string native = (dir / "ct512.dcm").string();
    const std::string ours = (dir / "ours.dcm").string();
    const std::string theirs = (dir / "theirs.dcm").string();

    IImageCtrl* c = nullptr;
    if (!Check(kivra::CImageCtrl::CreateInstance(IID_IImageCtrl, reinterpret_cast<void**>(&c)), "create")) return 1;
    // The 512 x 512 CT, stored natively so both sides start from the same file.
    if (!Load(c, source) || !Check(c->Resample(512, 512, VARIANT_FALSE, plkBilinear), "Resample") ||
        !PutText(c, 0x00020010, "1.2.840.10008.1.2.1") || !Save(c, native) || !Load(c, native) ||
        !PutText(c, 0x00020010, "1.2.840.10008.1.2.4.70"))
        return 1;
    LONG w = 0, h = 0, bits = 0;
    c->get_ImageWidth(&w);
    c->get_ImageHeight(&h);
    c->get_ImageBitCount(&bits);

    DJEncoderRegistration::registerCodecs();
    DcmFileFormat file;
    if (file.loadFile(native.c_str()).bad()) {
        std::fprintf(stderr, "DCMTK cannot read %s\n", native.c_str());
        return 1;
    }
    file.getDataset()->loadAllDataIntoMemory();
    const DJ_RPLossless params(1, 0);

    std::vector<double> oursMs, theirsMs;
    for (int i = 0; i < repeat + 1; ++i) {  // the first round warms caches and is dropped
        auto t0 = Clock::now();
        if (!Save(c, ours)) return 1;
        const auto saved = Clock::now();
        // A fresh native copy each round (not timed): DCMTK keeps an encoded
        // representation once made, and would skip the encoding after the first.
        DcmFileFormat work(file);
        auto t1 = Clock::now();
        if (work.getDataset()->chooseRepresentation(EXS_JPEGProcess14SV1, &params).bad() ||
            work.saveFile(theirs.c_str(), EXS_JPEGProcess14SV1).bad()) {
            std::fprintf(stderr, "DCMTK encoding failed\n");
            return 1;
        }
        auto t2 = Clock::now();
        if (i == 0) continue;
        oursMs.push_back(std::chrono::duration<double, std::milli>(saved - t0).count());
        theirsMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double a = Median(oursMs), b = Median(theirsMs);
    std::printf("image %ldx%ld, %ld bits, %d rounds\n", long(w), long(h), long(bits), repeat);
    std::printf("ours   %.3f ms  (%ju bytes)\n", a, uintmax_t(std::filesystem::file_size(ours)));
    std::printf("dcmjpeg %.3f ms  (%ju bytes)\n", b, uintmax_t(std::filesystem::file_size(theirs)));
    std::printf("ratio ours/theirs %.3f\n", b > 0 ? a / b : 0.0);
    c->Release();
    DJEncoderRegistration::cleanup();
    std::filesystem::remove_all(dir);
    return 0;
}
