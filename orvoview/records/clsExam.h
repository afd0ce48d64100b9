// The exam record: filled by the exam file readers, shown by the exam window
// and handed to the viewers. Dates are texts, formatted by the reader.
#pragma once

#include <cstdint>
#include "platform/forms/core/Err.h"
#include <vector>

namespace orvoview {

using orvo::forms::String;

// One custom report of an exam (caption and file under "files\creport\").
struct CustomReport {
    String Caption;
    String FileName;
};

struct clsExam {
    int32_t ExamID = 0;
    String ExamIDS;
    String PatientName;
    String ImportWSUID;
    String UID;
    String ExamNumber;
    int32_t PatientID = 0;
    String UsersIDName;
    int32_t UsersID = 0;
    int32_t UsersIDResult = 0;
    String ExamDate;
    String Technician;
    String ExamType;
    String ExamDevice;
    String ExamNote;
    String Result;
    String ResultDate;
    String CurrentDisease;
    String ExamStatus;
    String SentFrom;
    String ClinicalDiagnosis;
    String PreceedingExams;
    String SFDoctor;
    String SFDate;
    String SecondOpinion;
    String SODoctor;
    String SODate;
    bool SOEnabled = false;
    String UserCode;
    String username;
    bool Enabled = false;
    std::vector<String> colRefering;
    bool EmptyRefer = false;
    String Typist;
    int32_t TypistID = 0;
    int32_t StatusMask = 0;
    String addendum;
    String AccessionNumber;
    String Department;
    String AdmissionID;
    bool Hospital = false;
    String UsersOverView;
    int32_t UsersOverViewID = 0;
    String VerifyBy;
    String VerifyDate;
    int32_t Draft = 0;
    int32_t Sound = 0;
    String SoundResultFileName;
    String SoundResultTempFN, SoundResultDownFN, SoundResultCRC, SoundResultLen;
    String PDFFileName, PDFTempFN, PDFDownFN, PDFCRC, PDFLen;
    String ExtraMemo_1, ExtraMemo_2;
    std::vector<CustomReport> CustomReports;
    String CustomReportIndex;
    std::vector<CustomReport> CustomReportsAll;
};

}  // namespace orvoview
