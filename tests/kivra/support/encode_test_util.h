// Shared by the writer tests: DCMTK's view of the files we write and our input
// DIBs in the sample layout of the decoding tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "dicom_test_util.h"
#include "kivra/pixels/dib_test_util.h"
#include "decode_support.h"

namespace encodetest {

using dibtest::TestDib;

// dcmdump's top-level values by "gggg,eeee" (upper-case hex).
inline std::map<std::string, std::string> Dump(const std::string& file) {
    bool ok = false;
    std::map<std::string, std::string> m;
    for (const auto& e : dicomtest::Dcmdump(file, &ok)) {
        char key[16];
        std::snprintf(key, sizeof key, "%04X,%04X", e.group, e.element);
        std::string v = e.value;
        while (!v.empty() && v.back() == ' ') v.pop_back();
        if (v.size() >= 2 && v.front() == '[' && v.back() == ']') v = v.substr(1, v.size() - 2);
        // Padding as dcmdump shows it.
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.pop_back();
        if (v.size() >= 2 && v.compare(v.size() - 2, 2, "\\0") == 0) v.resize(v.size() - 2);
        m[key] = v;
    }
    EXPECT_TRUE(ok) << file;
    return m;
}

inline bool Dcmftest(const std::string& file) {
    return dicomtest::RunCommand("dcmftest '" + file + "'").rfind("yes:", 0) == 0;
}

// Our input as DCMTK's samples: top-down, unpadded, colour as R G B.
inline decodetest::Samples SamplesOf(TestDib& d) {
    decodetest::Samples s;
    s.width = d.width();
    s.height = d.height();
    s.bits = d.bitCount() == 32 ? 24 : d.bitCount();
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x) {
            uint32_t v = d.Get(x, y);
            if (d.bitCount() == 8) {
                s.data.push_back(uint8_t(v));
            } else if (d.bitCount() == 16) {
                s.data.push_back(uint8_t(v));
                s.data.push_back(uint8_t(v >> 8));
            } else {
                s.data.push_back(uint8_t(v >> 16));
                s.data.push_back(uint8_t(v >> 8));
                s.data.push_back(uint8_t(v));
            }
        }
    return s;
}

// DCMTK's native samples of a file, decompressed with dcmdjpeg first when needed.
inline decodetest::Samples DcmtkSamples(const std::string& file, bool compressed) {
    if (!compressed) return decodetest::Reference(file);
    std::string native = file + ".native.dcm";
    if (!decodetest::Shell("dcmdjpeg '" + file + "' '" + native + "'")) return {};
    return decodetest::Reference(native);
}

// Peak signal-to-noise ratio in dB (99 when equal, 0 when the layouts differ).
inline double Psnr(const decodetest::Samples& a, const decodetest::Samples& b, double peak) {
    if (a.data.size() != b.data.size() || a.data.empty()) return 0;
    double se = 0;
    for (size_t i = 0; i < a.data.size(); ++i) {
        double d = double(a.data[i]) - double(b.data[i]);
        se += d * d;
    }
    if (se == 0) return 99;
    return 10 * std::log10(peak * peak / (se / double(a.data.size())));
}

}  // namespace encodetest
