// Reader of exam files of the current format ("PELKORVA", version 3 or more):
// patient and exam records, image headers, embedded and referenced images,
// calibration, localizer geometry, multimedia entries and addenda. Files of
// the older format go to clsIOOld. Names from the file are Windows paths
// resolved under the exam file's folder; one that leaves it counts as missing.
#pragma once

#include <cstdint>
#include <functional>

#include "orvoview/exam/ExamHost.h"
#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/records/clsPatient.h"

namespace orvoview {

class clsIO {
public:
    explicit clsIO(ExamHost& host) : host_(host) {}

    // Raised before each referenced image whose file exists, with its full
    // path; a handler that sets cancel stops the reading.
    std::function<void(const String& fileName, bool& cancel)> ProgressNextImage;

    // Fills cExam and appends to cImages and cMM (nothing is cleared first).
    // Always 0; failures are shown through the host and what was read stays.
    int32_t ReadExam(const String& FileName, clsExam& cExam, clsImages& cImages, clsImages& cMM);
    // The patient record and the exam's number, date and type: true when read.
    bool ReadPatient(const String& FileName, clsPatient& cPatient);

private:
    ExamHost& host_;
};

}  // namespace orvoview
