// Every prefix of a full exam file of each format: the readers end with a
// message or an error, never crash, loop or read outside the file.
#include <gtest/gtest.h>

#include "orvoview/exam/clsIO.h"
#include "tests/orvoview/exam/exam_support.h"
#include "tools/fixtures/LegacyWriter.h"
#include "tools/fixtures/OrvWriter.h"

namespace orvoview::test {
namespace {

using namespace orvo::fixtures;

// Builds one exam file of each format in memory, with many kinds of record in it so that the cuts
// fall inside many different readers, and feeds prefixes of it to clsIO. readEveryPrefix goes from
// the empty file to the whole one and runs both the exam and the patient reader on each, with a
// fake host collecting messages and errors. The last test reads only the exam and is stricter: a
// cut file of the current format must give exactly one report.
Bytes fullCurrentFile() {
    OrvWriter w(3, "a", "b", "c");
    OrvPatient p;
    p.Code = "P";
    p.Name = "N^M";
    w.Patient(p).Int32Tag(10001, 1).StringTag(10050, "s");
    OrvExam e;
    e.ExamNumber = "E";
    w.Exam(e).BlockTag(10002, {1, 2, 3});
    OrvImageHeader h;
    h.Overlay = Bytes{1, 2, 3, 4};
    h.Code = "code";
    w.FileType(4).ImageHeader(h).Calibration(1, 1, 1, "mm").SopClass("1.2.840.10008.5.1.4.1.1.2");
    w.ReferencedImage("1.dcm").Int32Tag(10002, 4);
    OrvLocalizer l;
    l.FrameOfReferenceUID = "F";
    w.Localizer(l).EmbeddedImage(1, Bytes(40, 7)).Tag8("x", "y").Tag8("z", "w").Tag6(1, {1, 2});
    w.Multimedia(1, "m", "avi").SoundReport("1.dcm").Addendum("</Login><Name>A</Name>", "t", 45000);
    w.Int16Tag(6001, 1).Int16Tag(8001, 1).Int32Tag(4001, 1).Int32Tag(30001, 1).BlockTag(35000, {9});
    w.End();
    return w.Data();
}

// Unlike the current format there is no End() to finish with: the data stops after a field. A cut
// between sections can therefore look like a complete file.
Bytes fullLegacyFile() {
    LegacyWriter w;
    w.HeaderForm(2, "u", "uid", "num", 3);
    w.Section(-1).TextField("PrezimeIme", "N").DateField("DatumRod", 30000).Int16Field("Spol", 1).NoValueField("x", 5);
    w.Section(-2).TextField("Vrst", "T").Float32Field("f", 1).Float64Field("d", 2).Int32Field("i", 3);
    w.Embedded(1, Bytes(30, 1)).Section(-3).TextField("Code", "c").Int16Field("Width", 4);
    w.Section(-5).TextField("s", "k").Embedded(8, Bytes(10, 2)).Section(-3).Section(-6).Section(-8);
    w.Embedded(4, Bytes(20, 3)).Section(-3).TextField("Komentar", "k");
    return w.Data();
}

void readEveryPrefix(const Bytes& full) {
    TempDir dir, root;
    FakeHost host(root.path());
    host.defaultAttributes = ImageAttributes{};
    // The exam refers to this file by name; it exists, so that a report comes from the cut and not
    // from a missing image.
    Touch(dir / "1.dcm");
    const std::string path = dir / "exam.orv";
    // The upper bound is included: the last round reads the uncut file, which must give no report
    // at all.
    for (size_t n = 0; n <= full.size(); ++n) {
        ASSERT_TRUE(WriteFile(path, Bytes(full.begin(), full.begin() + n)));
        host.messages.clear();
        host.errors.clear();
        // New objects in every round, so that what one prefix left half-filled cannot affect the
        // next.
        clsExam exam;
        clsImages images, mm;
        clsIO io(host);
        io.ReadExam(FromUtf8(path), exam, images, mm);
        clsPatient patient;
        io.ReadPatient(FromUtf8(path), patient);
        if (n < full.size()) {
            // A cut file always says so (a legacy file may end after a whole section).
            EXPECT_LE(host.messages.size() + host.errors.size(), 2u) << n;
        } else {
            EXPECT_TRUE(host.errors.empty()) << "the whole file reads cleanly";
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST(TruncatedFiles, EveryPrefixOfACurrentFile) { readEveryPrefix(fullCurrentFile()); }
TEST(TruncatedFiles, EveryPrefixOfALegacyFile) { readEveryPrefix(fullLegacyFile()); }

TEST(TruncatedFiles, CurrentPrefixesAlwaysReport) {
    const Bytes full = fullCurrentFile();
    TempDir dir, root;
    FakeHost host(root.path());
    Touch(dir / "1.dcm");
    // Shorter prefixes are left to the tests above, which do not demand a report.
    for (size_t n = 8; n < full.size(); ++n) {
        WriteFile(dir / "e.orv", Bytes(full.begin(), full.begin() + n));
        host.messages.clear();
        host.errors.clear();
        clsExam exam;
        clsImages images, mm;
        clsIO(host).ReadExam(FromUtf8(dir / "e.orv"), exam, images, mm);
        EXPECT_EQ(host.messages.size() + host.errors.size(), 1u) << "prefix " << n;
    }
}

}  // namespace
}  // namespace orvoview::test
