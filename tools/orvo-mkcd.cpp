// orvo-mkcd FOLDER: writes the demo CD into FOLDER (replacing what is there):
// two current exams and a legacy one with their images, thumbnails, reports,
// multimedia, the overlay-text layout and the enciphered index. The same run
// gives the same bytes: dates, UIDs and versions are fixed, nothing is timed.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/LegacyWriter.h"
#include "tools/fixtures/OrvWriter.h"
#include "tools/fixtures/PhantomSeries.h"
#include "tools/fixtures/SmallFiles.h"

using namespace orvo::fixtures;
namespace fs = std::filesystem;

namespace {

// File-type codes of the exam format.
constexpr int32_t kFtJpg = 1, kFtDicom = 4, kFtAvi = 9;

// Reads the whole file as raw bytes; one that cannot be opened gives an empty result rather than
// an exception.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A thumbnail's size as the program makes them: fitted into 112 x 84, aspect kept.
std::pair<int, int> thumbnailSize(int width, int height) {
    // Starts from the full box and shrinks one side. A 128 x 128 slice is not wider than the box,
    // so tw = 128 * 84 / 128 and the thumbnail is 84 x 84; a 128 x 96 one fills 112 x 84 exactly.
    int tw = 112, th = 84;
    // Cross-multiplying compares the two aspect ratios without integer division losing the
    // fraction. The lower bound of 2 keeps a very long or narrow image from shrinking to zero.
    if (width * 84 > height * 112) th = std::max(2, height * 112 / width);
    else tw = std::max(2, width * 84 / height);
    return {tw, th};
}

// A slice's thumbnail: its first frame at its own window, scaled to fit.
Bytes sliceThumbnail(const PhantomFile& f) {
    const auto [tw, th] = thumbnailSize(f.Columns, f.Rows);
    // Start frame 0 and count 1 limit the work to one frame, which matters for the 12-frame
    // ultrasound cine.
    DicomImage image(f.Path.c_str(), CIF_UsePartialAccessToPixelData, 0, 1);
    if (image.getStatus() != EIS_Normal) throw std::runtime_error("cannot read " + f.Path);
    // The pixels are taken from the scaled copy, so the window has to be set before that copy is
    // made. A width of zero or less counts as no window, and colour images have none.
    if (image.isMonochrome() && f.WindowWidth > 0) image.setWindow(f.WindowCenter, f.WindowWidth);
    std::unique_ptr<DicomImage> scaled(
        image.createScaledImage(static_cast<unsigned long>(tw), static_cast<unsigned long>(th), 1));
    const int components = image.isMonochrome() ? 1 : 3;
    // The buffer belongs to `scaled`, which must stay alive until the bytes are copied below. A
    // null here covers both a failed scaling and a failed rendering.
    const void* px = scaled ? scaled->getOutputData(8) : nullptr;
    if (!px) throw std::runtime_error("cannot scale " + f.Path);
    const auto* bytes = static_cast<const uint8_t*>(px);
    return Jpeg(std::vector<uint8_t>(bytes, bytes + size_t(tw) * size_t(th) * size_t(components)), tw, th, components);
}

// A video's thumbnail: its second frame, scaled to fit.
Bytes videoThumbnail(int width, int height) {
    const auto [tw, th] = thumbnailSize(width, height);
    // Frames count from 0, so 1 is the second.
    const std::vector<uint8_t> frame = RawAviFrame(width, height, 1);
    std::vector<uint8_t> rgb(size_t(tw) * size_t(th) * 3);
    // Nearest-neighbour sampling: each target pixel copies the three bytes of one source pixel.
    // For 64 x 48 into 112 x 84, the last column reads 111 * 64 / 112 = 63 and the last row 83 *
    // 48 / 84 = 47, so the source index stays inside the frame.
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            std::memcpy(&rgb[(size_t(y) * size_t(tw) + size_t(x)) * 3],
                        &frame[(size_t(y * height / th) * size_t(width) + size_t(x * width / tw)) * 3], 3);
    return Jpeg(rgb, tw, th, 3);
}

// The header repeats what was written into the DICOM file, so the exam file and its images agree
// on numbers, window and size. Only `code` is chosen by the caller.
OrvImageHeader headerOf(const PhantomFile& f, const std::string& code) {
    OrvImageHeader h;
    h.ImageNumber = f.InstanceNumber;
    h.SeriesNumber = f.SeriesNumber;
    h.FileType = kFtDicom;
    h.NOF = f.Frames;
    h.WindowWidth = f.WindowWidth;
    h.WindowCenter = f.WindowCenter;
    h.Code = code;
    h.Width = int16_t(f.Columns);
    h.Height = int16_t(f.Rows);
    h.BitCount = int16_t(f.BitsAllocated);
    return h;
}

OrvLocalizer localizerOf(const PhantomFile& f) {
    OrvLocalizer l;
    l.Localizer = f.Localizer ? 1 : 0;
    l.FrameOfReferenceUID = f.FrameOfReferenceUID;
    l.ImageOrientation = f.ImageOrientation;
    l.ImagePosition = f.ImagePosition;
    l.PixelSpacing = f.PixelSpacing;
    return l;
}

// Adds a DICOM series to an exam file: header, SOP class, name, geometry; and
// its thumbnails under <folder>/THUMB/ (all but `skipThumb`, 0-based; -1 none).
void addSeries(OrvWriter& w, const std::vector<PhantomFile>& files, const std::string& cd,
               const std::string& diskFolder, const std::string& examFolder, int skipThumb) {
    // Set once ahead of the loop, as every image added here is DICOM.
    w.FileType(kFtDicom);
    for (size_t i = 0; i < files.size(); ++i) {
        const PhantomFile& f = files[i];
        const std::string base = fs::path(f.Path).stem().string();
        w.ImageHeader(headerOf(f, f.Localizer ? "Scout" : "Slice " + std::to_string(f.InstanceNumber)));
        w.SopClass(f.SopClassUID);
        // The exam file stores a backslash path built from `examFolder`, while the thumbnail goes
        // to `diskFolder`. Keeping the two apart lets the stored name differ in case from the
        // folder on disk, as with Exam1\Ct and EXAM1/CT.
        w.ReferencedImage(examFolder + "\\" + fs::path(f.Path).filename().string());
        // The geometry is written only for images that have a frame of reference.
        if (!f.FrameOfReferenceUID.empty()) w.Localizer(localizerOf(f));
        // A thumbnail is named M plus the image's base name. A `skipThumb` of -1 matches no index,
        // so every image gets one.
        if (int(i) != skipThumb) WriteFile(cd + "/" + diskFolder + "/THUMB/M" + base + ".JPG", sliceThumbnail(f));
    }
}

// `name` is stored as given, so a caller with accented letters must pass it through Ansi first;
// the address is converted here.
OrvPatient patient(const std::string& code, const std::string& name, double born, int16_t sex) {
    OrvPatient p;
    p.Code = code;
    p.Name = name;
    p.BirthDate = born;
    p.Place = "Zagreb";
    p.SexID = sex;
    p.ID = "0101970330001";
    p.Address = Ansi("Ilica 1, Zagreb", 1250);
    p.Telephone = "+385 1 000 000";
    p.Anamnesis = "None known.";
    return p;
}

// `number` must not be empty, since its last character ends the UID: "E-0001" gives "2.25.330491".
// Numbers that end in the same digit would share a UID.
OrvExam exam(const std::string& name, const std::string& number, const std::string& type, double date) {
    OrvExam e;
    e.PatientName = name;
    e.UID = "2.25.33049" + number.substr(number.size() - 1);
    e.ExamNumber = number;
    e.ExamDate = date;
    e.ExamType = type;
    e.ExamDevice = "Demo scanner";
    e.Technician = "T. Tech";
    e.Result = "No acute findings.";
    // OLE dates count days, so the result is dated one day after the exam.
    e.ResultDate = date + 1;
    e.UserCode = "DR1";
    e.UserName = "Dr. Demo";
    return e;
}

// The text starts right after the opening parenthesis because an XML declaration must be the first
// thing in the file. It is plain ASCII, so it fits the declared windows-1250 encoding without
// conversion.
const char* const kTopText = R"(<?xml version="1.0" encoding="windows-1250"?>
<toptextmain>
  <toptext modality="CT" fontname="DejaVu Sans" fontsize="9" fontbold="False" fontitalic="False" charset="238" fontcolor="#FFFF00" shadowcolor="0">
    <element caption="Patient:" orvotag="Patient.Name" section="0" position="1"/>
    <element caption="Exam:" orvotag="Exam.ExamNumber" section="0" position="2"/>
    <element caption="Series:" orvotag="Image.SeriesNumber" section="1" position="1"/>
    <element caption="Image:" orvotag="Image.ImageNumber" section="1" position="2"/>
    <element orvotag="Special.WidthCenter" section="2" position="1"/>
    <element caption="kVp" dcmtag="00180060" section="3" position="1"/>
  </toptext>
  <toptext modality="ANY">
    <element orvotag="Patient.Name" section="0" position="1"/>
    <element orvotag="Exam.ExamDate" section="0" position="2"/>
    <element orvotag="Image.ImageNumber" section="1" position="1"/>
  </toptext>
</toptextmain>
)";

// The order of steps matters: images are written before the exams that describe or embed them, and
// the index comes last because it holds checksums of the finished files.
void write(const std::string& cd) {
    // Removes everything under `cd`, not just files of an earlier run, so no leftovers mix with
    // the new CD.
    fs::remove_all(cd);
    fs::create_directories(cd);
    const double born = OleDate(1970, 4, 12), examDate = OleDate(2024, 3, 7, 10, 15, 0);

    // Exam 1: CT crossed by an AP and a lateral scout, and an MR series, in
    // upper-case folders that the exam file names in mixed case.
    PhantomSpec ct;
    ct.Modality = "CT";
    ct.Slices = 8;
    ct.Rows = ct.Columns = 128;
    ct.Scouts = true;
    ct.SeriesNumber = 2;
    // Each series gets its own fixed seed (11, 12 and 21), which keeps the UIDs repeatable and the
    // series distinct.
    ct.UidSeed = 11;
    ct.PatientName = "Horvat^Ana";
    ct.PatientID = "P-1001";
    std::vector<PhantomFile> ctFiles = WritePhantomSeries(ct, cd + "/EXAM1/CT", "CT");
    // Starts as a copy of the CT spec, so patient, matrix size and the rest carry over; only the
    // fields set below differ.
    PhantomSpec mr = ct;
    mr.Modality = "MR";
    mr.Slices = 6;
    mr.Scouts = false;
    mr.SeriesNumber = 3;
    mr.StudyUID = "";
    mr.UidSeed = 12;
    std::vector<PhantomFile> mrFiles = WritePhantomSeries(mr, cd + "/EXAM1/MR", "MR");

    OrvWriter e1(3, "OrvoCD demo", "2.25.330490001", "");
    e1.Patient(patient("P-1001", "Horvat^Ana", born, 2)).Exam(exam("Horvat^Ana", "E-0001", "CT", examDate));
    addSeries(e1, ctFiles, cd, "EXAM1/CT", "Exam1\\Ct", -1);
    addSeries(e1, mrFiles, cd, "EXAM1/MR", "Exam1\\Mr", int(mrFiles.size()) - 1);  // the last one has none
    // Dated two days after the exam, hence one day after the result.
    e1.Addendum("<Login>dr1</Login><Name>Dr. Demo</Name>", "Addendum: compared with the prior exam.", examDate + 2);
    e1.End();
    e1.Save(cd + "/exam1.orv");
    WriteFile(cd + "/exam1.pdf", OnePagePdf("OrvoView demo report: exam E-0001"));
    // The index lists this report by its bare name, "summary.pdf", so the file name here and the
    // entry below have to change together.
    WriteFile(cd + "/files/creport/summary.pdf", OnePagePdf("Custom report: summary of exam E-0001"));

    // Exam 2: an ultrasound cine, a short AVI, an embedded JPEG and a multimedia entry.
    PhantomSpec us;
    us.Modality = "US";
    us.Rows = 96;
    us.Columns = 128;
    us.BitsAllocated = 8;
    us.Frames = 12;
    us.SeriesNumber = 1;
    us.UidSeed = 21;
    us.PatientName = "Zagar^Ivan";
    us.PatientID = "P-1002";
    std::vector<PhantomFile> usFiles = WritePhantomSeries(us, cd + "/exam2/us", "US");
    // The same bytes serve as the exam's video and as its multimedia file. Size and frame count
    // must match the `video` header below: 64 x 48 with 6 frames.
    const Bytes avi = RawAvi(64, 48, 6, 10);
    WriteFile(cd + "/exam2/video/clip.avi", avi);
    WriteFile(cd + "/exam2/video/thumb/mclip.jpg", videoThumbnail(64, 48));
    // The name pairs with the Multimedia entry below, which carries number 1 and the extension
    // "avi".
    WriteFile(cd + "/files/mm/mm1.avi", avi);

    OrvWriter e2(3, "OrvoCD demo", "2.25.330490002", "");
    // The exam file holds the accented name in code page 1250, while the DICOM files carry the
    // plain "Zagar^Ivan" from the spec.
    e2.Patient(patient("P-1002", Ansi("Žagar^Ivan", 1250), OleDate(1985, 11, 30, 0, 1, 1), 1));
    e2.Exam(exam(Ansi("Žagar^Ivan", 1250), "E-0002", "US", examDate + 10));
    addSeries(e2, usFiles, cd, "exam2/us", "exam2\\us", -1);
    OrvImageHeader video;
    video.ImageNumber = 1;
    video.SeriesNumber = 2;
    video.NOF = 6;
    video.Width = 64;
    video.Height = 48;
    video.BitCount = 24;
    video.Code = "Cine loop";
    e2.FileType(kFtAvi).ImageHeader(video).ReferencedImage("exam2\\video\\clip.avi");
    OrvImageHeader photo;
    photo.ImageNumber = 1;
    photo.SeriesNumber = 3;
    photo.Width = 160;
    photo.Height = 120;
    photo.BitCount = 8;
    photo.Code = "Photo";
    // The photo has no file of its own: the JPEG bytes go into the exam file, and its type code is
    // passed with them.
    e2.ImageHeader(photo).EmbeddedImage(kFtJpg, GreyJpeg(160, 120, 7));
    e2.Multimedia(1, "Doppler clip", "avi");
    e2.End();
    e2.Save(cd + "/exam2.orv");

    // Exam 3: the legacy format, with a BMP, a JPEG and a DICOM image embedded.
    LegacyWriter e3;
    e3.HeaderForm(2, "OrvoCD demo", "2.25.330490003", "E-0003");
    // Section -1 holds the patient's fields, -2 the exam's and -3 those of the embedded image just
    // before it.
    e3.Section(-1).TextField("BrojIskaznice", "P-1003").TextField("PrezimeIme", Ansi("Šuštar, Petra", 1250));
    e3.DateField("DatumRod", OleDate(1962, 1, 20)).TextField("MjestoRod", "Split").TextField("Spol", "Z");
    e3.TextField("JMBG", "2001962385000").TextField("Adresa", "Riva 2, Split");
    e3.Section(-2).DateField("Datum", OleDate(2003, 6, 5, 9, 0, 0)).TextField("Vrst", "RTG");
    e3.TextField("Uredjaj", "Demo X-ray").TextField("Nalaz", "Normal findings.").TextField("UID", "2.25.330490003");
    e3.Embedded(1, GreyBmp(120, 90, 1)).Section(-3).TextField("Code", "Chest PA").TextField("Komentar", "BMP");
    e3.Embedded(2, GreyJpeg(120, 90, 2)).Section(-3).TextField("Code", "Chest lateral");
    // Embeds a file written for exam 1, so this must run after the CT series exists.
    e3.Embedded(3, readFile(ctFiles[0].Path)).Section(-3).TextField("Code", "CT slice");
    e3.Save(cd + "/exam3.orv");

    // Binary mode keeps the line ends as they are in the literal, so the bytes do not depend on
    // the platform.
    std::ofstream(cd + "/toptext.xml", std::ios::binary) << kTopText;

    std::vector<IndexEntry> entries(3);
    entries[0].FileName = "exam1.orv";
    // Counts every image added to the exam, scouts included, because addSeries writes a header for
    // each file.
    entries[0].ImageNo = int32_t(ctFiles.size() + mrFiles.size());
    entries[0].PdfName = "exam1.pdf";
    entries[0].PdfCrc = IndexCrcText(cd + "/exam1.pdf");
    entries[0].Reports = {{"Summary", "summary.pdf"}};
    entries[1].FileName = "exam2.orv";
    // The 2 stands for the AVI and the embedded photo, which are not in `usFiles`.
    entries[1].ImageNo = int32_t(usFiles.size() + 2);
    entries[2].FileName = "exam3.orv";
    entries[2].ImageNo = 3;
    // Checksums are taken from the saved files, so any later change to an exam file would make its
    // entry stale.
    for (IndexEntry& e : entries) e.Crc = IndexCrcText(cd + "/" + e.FileName);
    if (!WriteIndex(cd + "/view.ini", IndexText(entries))) throw std::runtime_error("cannot write view.ini");
}

}  // namespace

// Exit status is 2 for wrong usage, 1 when writing fails and 0 on success. An empty argument is
// refused too, since paths such as cd + "/exam1.orv" would then point at the root folder.
int main(int argc, char** argv) {
    // An option is no folder: "--help" must not become a CD written over a folder of that name.
    if (argc != 2 || argv[1][0] == '-' || !argv[1][0]) {
        std::fprintf(stderr, "usage: orvo-mkcd FOLDER\n");
        return 2;
    }
    // Errors from the file system calls and the runtime_errors thrown above all end here. The old
    // content is already gone by then, so a failed run can leave a partly written folder.
    try {
        write(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvo-mkcd: %s\n", e.what());
        return 1;
    }
    return 0;
}
