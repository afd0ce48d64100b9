// The report button: enabled by the CRC of the file the index names, and
// opening that same file; index numbers that are not numbers read as 0.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "exam_support.h"
#include "orvoview/exam/ExamReportButton.h"

namespace orvoview::test {
namespace {

std::optional<int32_t> ZlibCrc(const String& path) {
    std::ifstream in(ToUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    return int32_t(crc32_z(0, reinterpret_cast<const Bytef*>(all.data()), all.size()));
}

TEST(ExamReportButton, EnabledByTheNamedFileWhichItOpens) {
    TempDir t;
    std::ofstream(t / "report-a.pdf", std::ios::binary) << "%PDF-1.4 the report";
    const std::string crc = std::to_string(*ZlibCrc(FromUtf8(t / "report-a.pdf")));
    const String exam = FromUtf8(t / "exam1.orv");
    const struct {
        const char* name;
        std::string crc;
        bool enabled;
    } cases[] = {
        {"report-a.pdf", crc, true},
        {"REPORT-A.PDF", crc, true},       // CD names are case-insensitive
        {"report-a.pdf", "12345", false},  // wrong CRC
        {"", crc, false},                  // no name
        {"missing.pdf", "0", false},       // a missing file is not CRC 0
        {"report-a.pdf", "not a number", false},
        {"..\\report-a.pdf", crc, false},  // outside the exam's folder
    };
    for (const auto& c : cases) {
        const ReportButtonState s = PdfReportButton(exam, FromUtf8(c.name), FromUtf8(c.crc), ZlibCrc);
        EXPECT_EQ(s.enabled, c.enabled) << c.name << " " << c.crc;
        // The button opens the file it checked, not the exam file's companion name.
        if (c.enabled) EXPECT_EQ(ToUtf8(s.file), t / "report-a.pdf");
        else EXPECT_TRUE(s.file.empty());
    }
}

TEST(ExamReportButton, IndexNumbers) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12}, {" 3 ", 3}, {"-5", -5},         {"", 0},
                 {"abc", 0}, {"7x", 0},  {"99999999999", 0}, {"&HFFFFFFFF", -1}};
    for (const auto& c : cases) EXPECT_EQ(IndexNumberOrZero(FromUtf8(c.text)), c.value) << c.text;
}

}  // namespace
}  // namespace orvoview::test
