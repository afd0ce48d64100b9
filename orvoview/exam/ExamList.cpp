/*
 * Builds the rows of the exam list from the index of a disc folder. ReadExamList has the index
 * deciphered into a copy named by pIniFile, reads the entries from it, keeps those whose file has
 * the CRC the index gives, and lets AddOrvoToGrid turn each into a row through ReadPatient and
 * PatientRow. mPath must be set before AddOrvoToGrid runs, since names are resolved against it.
 * The copy outlives the reading until DeleteCopy removes it.
 */
#include "orvoview/exam/ExamList.h"

#include <cmath>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlConversions.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Format.h"

namespace orvoview {

using orvo::forms::Trap;

String BirthDateText(double birthDate) {
    // Zero means no date. A time of day of exactly 00:01:01 marks a date shown as its year alone,
    // so 1 January 1950 00:01:01 gives "1950".
    if (birthDate == 0) return {};
    const bool yearOnly =
        orvo::forms::Hour(birthDate) == 0 && orvo::forms::Minute(birthDate) == 1 && orvo::forms::Second(birthDate) == 1;
    return orvo::forms::FormatDate(birthDate, yearOnly ? u"yyyy" : u"General Date");
}

ExamRow PatientRow(const clsPatient& p, const String& folder, const String& name) {
    ExamRow row;
    row[0] = folder;
    // An empty folder gets no slash, so the bare name does not turn into a path from the root.
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') row[0] += u'/';
    row[0] += name;
    row[1] = p.Code;
    row[2] = p.Name;
    row[3] = BirthDateText(p.BirthDate);
    row[4] = p.Place;
    row[5] = SexCodeToLetter(p.SexID);
    row[6] = p.ID;
    row[7] = p.Address;
    row[8] = p.Telephone;
    row[9] = p.Anamnesis;
    row[10] = p.ExamNumber;
    row[11] = p.ExamDate == 0 ? String() : orvo::forms::FormatDate(p.ExamDate, u"General Date");
    row[12] = p.ExamType;
    row[14] = p.Department;
    return row;
}

bool ExamList::DecipherIndex(const String& folder) {
    String copy;
    if (Trap([&] { copy = orvoview::DecipherIndex(folder, pIniFile, ReadCdIndexKeys()); })) {
        // Assigned only after success: on an error pIniFile keeps the name it had.
        pIniFile = copy;
        return true;
    }
    host_.ShowError(u"#6030");
    return false;
}

int ExamList::ReadExamList(const String& folder) {
    host_.Busy(true);
    mPath = folder;
    if (!DecipherIndex(mPath)) {
        host_.ShowMessage(6031);
        host_.Busy(false);
        return 0;
    }
    std::vector<IndexEntry> entries;
    if (!Trap([&] { entries = ReadIndexEntries(pIniFile); })) {
        host_.ShowError(u"Error");
        host_.Busy(false);
        return 0;
    }
    // Every CRC is checked before the first row is shown.
    std::vector<String> accepted;
    for (const IndexEntry& entry : entries) {
        const String path = ExamFilePath(mPath, entry.name);
        if (path.empty()) continue;  // a name that leaves the folder
        const std::optional<int32_t> actual = host_.FileCrc(path);
        // An unreadable file has no CRC at all and is dropped, even when the index gives 0.
        if (actual && *actual == entry.crc) accepted.push_back(entry.name);
    }
    std::unique_ptr<ExamListProgress> progress;
    if (accepted.size() >= 2) progress = host_.OpenProgress(int32_t(accepted.size()));
    int rows = 0;
    for (const String& name : accepted) {
        // Stopping here keeps the rows already added.
        if (progress && !progress->Next(name, mPath)) break;
        if (AddOrvoToGrid(name)) ++rows;
    }
    progress.reset();
    host_.Busy(false);
    if (rows == 0) host_.ShowMessage(4693);
    return rows;
}

bool ExamList::AddOrvoToGrid(const String& name) {
    const String path = ExamFilePath(mPath, name);
    if (path.empty()) return false;
    clsPatient patient;
    if (!host_.ReadPatient(path, patient)) return false;
    ExamRow row;
    // After an error the row is still added, with its path at least.
    if (!Trap([&] { row = PatientRow(patient, mPath, name); })) host_.ShowError(u"");
    row[0] = path;  // the name as it is found on the disc
    host_.AddRow(row);
    return true;
}

void ExamList::DeleteCopy() {
    if (!pIniFile.empty()) DeleteFile(pIniFile);
    // With the name gone, a second call does nothing.
    pIniFile.clear();
}

}  // namespace orvoview
