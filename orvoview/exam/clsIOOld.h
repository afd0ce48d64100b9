// Reader of exam files of the older format ("ORVO"): sections of named,
// typed fields for the patient, the exam and each embedded image. Called by
// clsIO for every file that does not start with "PELKORVA".
#pragma once

#include <cstdint>

#include "orvoview/exam/ExamHost.h"
#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/records/clsPatient.h"

namespace orvoview {

class clsIOOld {
public:
    explicit clsIOOld(ExamHost& host) : host_(host) {}

    // Without cExam only the patient section is read: 1 when a section tag
    // other than 0 follows it. Otherwise 0. Embedded images are unpacked under
    // the image root and marked NeedDelete; a sound recording is listed in cMM
    // (when given) as a ".wav" file. Failures are shown through the host.
    int32_t ReadExam(const String& FileName, clsPatient& cPatient, clsExam* cExam, clsImages* cImages,
                     clsImages* cMM = nullptr);

private:
    ExamHost& host_;
};

}  // namespace orvoview
