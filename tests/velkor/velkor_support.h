// Fixtures for the localizer tests: the CT and MR studies of python3-pydicom,
// copies changed with DCMTK's dcmodify in a temporary folder, values read back
// with dcmdump, and an independent plane/rectangle intersection.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace velkor_test {

inline const std::string kPydicomDir = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests";
inline const std::string kCtStudy = kPydicomDir + "/98892001";
inline const std::string kMrStudy = kPydicomDir + "/98892003";

inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveStudies() { return std::filesystem::exists(kCtStudy) && std::filesystem::exists(kMrStudy); }

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

inline std::string RunOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A scratch folder of its own, removed with the test.
struct TempDir : orvo_test::TempDir {
    TempDir() : orvo_test::TempDir("velkor-test") {}
};

// Copies a file and applies dcmodify arguments to the copy; false when dcmodify fails.
inline bool CopyAndModify(const std::string& from, const std::string& to, const std::string& dcmodifyArgs) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    if (dcmodifyArgs.empty()) return true;
    return std::system(("dcmodify -q -nb " + dcmodifyArgs + " " + Quote(to) + " >/dev/null 2>&1").c_str()) == 0;
}

// The files of a study folder in a fixed order (series folder, then file name).
inline std::vector<std::string> StudyFiles(const std::string& study) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(study)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Copies a study with every Pixel Spacing set to `spacing` (the files were
// shrunk to 16 x 16, so at their own spacing most lines fall outside).
inline std::vector<std::string> RescaledStudy(const std::string& study, const std::string& into,
                                              const std::map<std::string, std::string>& spacingByName,
                                              const std::string& defaultSpacing) {
    std::vector<std::string> copies;
    for (const std::string& file : StudyFiles(study)) {
        const std::string relative = std::filesystem::relative(file, study).string();
        const std::string name = std::filesystem::path(file).filename().string();
        auto special = spacingByName.find(name);
        const std::string& spacing = special != spacingByName.end() ? special->second : defaultSpacing;
        const std::string copy = into + "/" + relative;
        if (!CopyAndModify(file, copy, "-m " + Quote("(0028,0030)=" + spacing))) return {};
        copies.push_back(copy);
    }
    return copies;
}

// Geometry of a file as dcmdump prints it.
struct DumpedGeometry {
    std::string uid, frame, series;
    double position[3] = {};
    double orientation[6] = {};
    double spacing[2] = {};  // as stored: row spacing, column spacing
    int rows = 0, columns = 0;
};

inline std::vector<double> Numbers(const std::string& text) {
    std::vector<double> values;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        values.push_back(std::strtod(text.substr(start, end - start).c_str(), nullptr));
        start = end + 1;
    }
    return values;
}

inline std::optional<DumpedGeometry> Dump(const std::string& file) {
    const std::string out = RunOutput(
        "dcmdump -q +L +P 0008,0018 +P 0020,0052 +P 0020,000e +P 0020,0032 "
        "+P 0020,0037 +P 0028,0030 +P 0028,0010 +P 0028,0011 " +
        Quote(file));
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() < 15 || line[0] != '(') continue;
        const std::string tag = line.substr(1, 9);
        const size_t open = line.find('[');
        const size_t close = line.find(']', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) {
            values[tag] = line.substr(open + 1, close - open - 1);
        } else {
            // US values are printed bare after the VR.
            values[tag] = line.substr(15, line.find('#') - 15);
        }
    }
    if (values.size() < 8) return std::nullopt;
    DumpedGeometry g;
    g.uid = values["0008,0018"];
    g.frame = values["0020,0052"];
    g.series = values["0020,000e"];
    auto position = Numbers(values["0020,0032"]);
    auto orientation = Numbers(values["0020,0037"]);
    auto spacing = Numbers(values["0028,0030"]);
    if (position.size() != 3 || orientation.size() != 6 || spacing.size() != 2) return std::nullopt;
    std::copy(position.begin(), position.end(), g.position);
    std::copy(orientation.begin(), orientation.end(), g.orientation);
    std::copy(spacing.begin(), spacing.end(), g.spacing);
    g.rows = std::atoi(values["0028,0010"].c_str());
    g.columns = std::atoi(values["0028,0011"].c_str());
    return g;
}

// The segment where b's plane cuts the rectangle of image a, mapped into b's
// pixels, found by clipping the planes' common line against a's rectangle in
// a's own coordinates (not by walking a's edges). Empty when they do not meet.
inline std::optional<std::array<int, 4>> ExpectedLine(const DumpedGeometry& a, const DumpedGeometry& b) {
    using V = std::array<double, 3>;
    auto dot = [](V x, V y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    auto cross = [](V x, V y) {
        return V{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    };
    const V ar{a.orientation[0], a.orientation[1], a.orientation[2]};
    const V ac{a.orientation[3], a.orientation[4], a.orientation[5]};
    const V br{b.orientation[0], b.orientation[1], b.orientation[2]};
    const V bc{b.orientation[3], b.orientation[4], b.orientation[5]};
    const V bn = cross(br, bc);
    const V ap{a.position[0], a.position[1], a.position[2]};
    const V bp{b.position[0], b.position[1], b.position[2]};
    const double width = a.columns * a.spacing[1], height = a.rows * a.spacing[0];

    // Points of a's plane: ap + s*ar + t*ac. On b's plane: s*(ar.bn) + t*(ac.bn) = (bp-ap).bn.
    const double ka = dot(ar, bn), kc = dot(ac, bn);
    const double rhs = dot(V{bp[0] - ap[0], bp[1] - ap[1], bp[2] - ap[2]}, bn);
    if (std::abs(ka) < 1e-9 && std::abs(kc) < 1e-9) return std::nullopt;
    // Line in (s, t): origin o + lambda * d with d perpendicular to (ka, kc).
    const double norm2 = ka * ka + kc * kc;
    double o[2] = {ka * rhs / norm2, kc * rhs / norm2};
    double d[2] = {-kc, ka};
    // Liang-Barsky against 0 <= s <= width, 0 <= t <= height.
    double lo = -1e300, hi = 1e300;
    const double p[4] = {-d[0], d[0], -d[1], d[1]};
    const double q[4] = {o[0], width - o[0], o[1], height - o[1]};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(p[i]) < 1e-12) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) lo = std::max(lo, r);
        else hi = std::min(hi, r);
    }
    if (lo > hi) return std::nullopt;
    std::array<int, 4> result{};
    const double lambdas[2] = {lo, hi};
    for (int k = 0; k < 2; ++k) {
        const double s = o[0] + lambdas[k] * d[0], t = o[1] + lambdas[k] * d[1];
        const V point{ap[0] + s * ar[0] + t * ac[0], ap[1] + s * ar[1] + t * ac[1], ap[2] + s * ar[2] + t * ac[2]};
        const V rel{point[0] - bp[0], point[1] - bp[1], point[2] - bp[2]};
        // b's spacing as stored: [0] between rows, [1] between columns.
        result[2 * k] = int(dot(rel, br) / b.spacing[1] + 0.5);
        result[2 * k + 1] = int(dot(rel, bc) / b.spacing[0] + 0.5);
    }
    return result;
}

}  // namespace velkor_test
