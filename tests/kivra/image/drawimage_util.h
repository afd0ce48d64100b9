// Fixtures for the image object tests: DICOM files written by DCMTK's
// dump2dcm from a dump text and raw pixel bytes, and pixel access to the
// display image.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/CDibSectionLite.h"
#include "kivra/pixels/Dib.h"

namespace drawtest {

inline const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
inline const char* kDump2Dcm = "/usr/bin/dump2dcm";
inline const char* kDcm2Pnm = "/usr/bin/dcm2pnm";

inline bool HaveDcmtk() { return dibtest::HaveTool(kDump2Dcm) && dibtest::HaveTool(kDcm2Pnm); }

// Writes dir/name.dcm from dump lines; pixels (when not empty) become Pixel
// Data of VR vr read from a raw file. Returns the path, "" on failure.
inline std::string MakeDicom(const std::string& dir, const std::string& name, const std::string& dump,
                             const std::vector<uint8_t>& pixels = {}, const char* vr = "OW") {
    std::string text = "(0008,0018) UI [1.2.3.4]\n" + dump;
    if (dump.find("(0008,0016)") == std::string::npos) text = "(0008,0016) UI =SecondaryCaptureImageStorage\n" + text;
    if (!pixels.empty()) {
        std::ofstream raw(dir + "/" + name + ".raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
        text += std::string("(7fe0,0010) ") + vr + " =" + dir + "/" + name + ".raw\n";
    }
    {
        std::ofstream f(dir + "/" + name + ".txt");
        f << text;
    }
    const std::string path = dir + "/" + name + ".dcm";
    if (dibtest::Run(std::string(kDump2Dcm) + " " + dir + "/" + name + ".txt " + path) != 0) return "";
    return path;
}

// The image header of a gray image (rows, columns, bits).
inline std::string GrayHeader(int rows, int columns, int bits, bool isSigned, const char* photometric = "MONOCHROME2") {
    return "(0028,0002) US 1\n(0028,0004) CS [" + std::string(photometric) + "]\n" + "(0028,0010) US " +
           std::to_string(rows) + "\n(0028,0011) US " + std::to_string(columns) + "\n(0028,0100) US " +
           std::to_string(bits) + "\n(0028,0101) US " + std::to_string(bits) + "\n(0028,0102) US " +
           std::to_string(bits - 1) + "\n(0028,0103) US " + (isSigned ? "1" : "0") + "\n";
}

inline std::vector<uint8_t> Words(const std::vector<int>& values) {
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

// Pixel (x, y from the top) of an 8-bit section as its index, or of a 24-bit
// one as 0xRRGGBB; colour of an 8-bit one through its table as 0xRRGGBB.
inline uint32_t Pixel(const CDibSectionLite& d, int x, int y) {
    DibRows rows(d.GetInfo(), d.GetBits());
    const BYTE* p = rows.at(x, y);
    if (d.GetBitCount() == 8) return p[0];
    if (d.GetBitCount() == 16) return uint32_t(p[0] | (p[1] << 8));
    return uint32_t(p[2] << 16 | p[1] << 8 | p[0]);
}

inline uint32_t Colour(const CDibSectionLite& d, int x, int y) {
    if (d.GetBitCount() > 8) return Pixel(d, x, y);
    DibRows rows(d.GetInfo(), d.GetBits());
    const UINT index = d.GetBitCount() == 8 ? Pixel(d, x, y) : DibSubPixel(rows.row(y), x, d.GetBitCount());
    const RGBQUAD q = DibColorTable(d.GetInfo())[index];
    return uint32_t(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue);
}

}  // namespace drawtest
