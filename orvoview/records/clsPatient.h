// The patient record an exam file's reader fills and the exam list shows.
#pragma once

#include <cstdint>
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

struct clsPatient {
    String Code;
    String Name;             // "^" already replaced by ", "
    double BirthDate = 0.0;  // OLE Automation date; 0 when the file stores none
    String Place;
    int16_t SexID = 0;  // 0 none, 1 male, 2 female, 3 other
    String ID;
    String Address;
    String Telephone;
    String Anamnesis;
    bool ForStudent = false;
    String UID;
    String ExamNumber;
    double ExamDate = 0.0;  // date and time of the file's exam
    String ExamType;
    String Department;
    String sBirthDate;
    String sSex;
};

}  // namespace orvoview
