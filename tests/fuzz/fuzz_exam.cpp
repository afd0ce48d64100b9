// What a CD hands the program: any bytes read as an exam file (both formats,
// the whole exam and the patient record alone) and as the CD index (its
// records deciphered, then its text read for entries and names). Failures
// are reported through the host or raised; none may crash.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "orvoview/cd/CdIndex.h"
#include "orvoview/cd/ImageRoot.h"
#include "orvoview/exam/clsIO.h"
#include "platform/forms/core/Strings.h"

namespace {

using orvo::forms::FromUtf8;
using orvoview::String;

// Unpacks under a scratch folder of its own; no thumbnails, no attributes.
class Host final : public orvoview::ExamHost {
public:
    explicit Host(String root) : root_(std::move(root)) {}
    void ShowMessageBox(int32_t) override {}
    void ShowError(const String&, const orvo::forms::RuntimeError&) override {}
    String NewFileNameLarge(int32_t id, int32_t fileType, const String& extension) override {
        return orvoview::UnpackedFileName(root_, id, fileType, extension);
    }
    String SaveThumbnailFromLarge(const String&, int32_t, int32_t) override { return {}; }
    orvoview::ImageAttributes LoadAttributes(const String&) override { orvo::forms::Raise(5); }

private:
    String root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string d = fuzz::ScratchFile(".d");
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string exam = folder + "/exam.orv";
    {
        std::ofstream out(exam, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) return 0;
    }
    Host host(FromUtf8(folder + "/unpacked/"));
    orvoview::clsIO io(host);
    orvo::forms::Trap([&] {
        orvoview::clsExam cExam;
        orvoview::clsImages images, multimedia;
        io.ReadExam(FromUtf8(exam), cExam, images, multimedia);
    });
    orvo::forms::Trap([&] {
        orvoview::clsPatient patient;
        io.ReadPatient(FromUtf8(exam), patient);
    });

    const orvoview::CdIndexKeys keys{"key-one", "key-two", "[ORVO]"};
    orvo::forms::Trap([&] {
        const std::string text =
            orvoview::DecipherIndexBytes(std::string(reinterpret_cast<const char*>(data), size), keys);
        const std::string ini = folder + "/index.ini";
        {
            std::ofstream out(ini, std::ios::binary | std::ios::trunc);
            out << text;
        }
        for (const orvoview::IndexEntry& e : orvoview::ReadIndexEntries(FromUtf8(ini)))
            (void)orvoview::ExamFilePath(FromUtf8(folder), e.name);
    });
    // The raw bytes read as an index text too: the cipher rarely lets a mutation through.
    orvo::forms::Trap([&] {
        for (const orvoview::IndexEntry& e : orvoview::ReadIndexEntries(FromUtf8(exam)))
            (void)orvoview::ExamFilePath(FromUtf8(folder), e.name);
    });
    orvo::forms::Err().Clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder + "/unpacked", ignored);
    return 0;
}
