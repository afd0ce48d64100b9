#include "orvoview/cd/ExamList.h"

#include <cmath>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/records/clsImage.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview {

using orvo::forms::Trap;

String BirthDateText(double birthDate) {
    if (birthDate == 0) return {};
    const bool yearOnly =
        orvo::forms::Hour(birthDate) == 0 && orvo::forms::Minute(birthDate) == 1 && orvo::forms::Second(birthDate) == 1;
    return orvo::forms::FormatDate(birthDate, yearOnly ? u"yyyy" : u"General Date");
}

ExamRow PatientRow(const clsPatient& p, const String& folder, const String& name) {
    ExamRow row;
    row[0] = folder;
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

void ExamListHost::ShowWorkFolderProblem(const String& message) { orvoview::ShowWorkFolderProblem(message); }

bool ExamList::DecipherIndex(const String& folder) {
    String copy;
    int workFolderError = 0;
    if (Trap([&] { copy = orvoview::DecipherIndex(folder, pIniFile, ReadCdIndexKeys(), &workFolderError); })) {
        pIniFile = copy;
        // Not the CD's fault: the list is read all the same, and the user told why files may be missing.
        if (workFolderError != 0) host_.ShowWorkFolderProblem(WorkFolderMessage(WorkFolder(), workFolderError));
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
    // An entry not listed gets a log line that says which and why; an index
    // of thousands of such entries gets the first few and a count.
    constexpr int kLoggedSkips = 20;
    int skips = 0;
    auto skipped = [&](const String& name, long number, const String& why) {
        if (++skips <= kLoggedSkips) LogError(u"ExamList " + mPath + name, number, why);
    };
    // One resolver for all entries: it reads each folder of the CD once.
    String root = mPath;
    while (root.size() > 1 && root.back() == u'/') root.pop_back();
    orvo::CdFolder cdFolder(orvo::forms::ToUtf8(root));
    for (const IndexEntry& entry : entries) {
        const auto resolved = cdFolder.Resolve(orvo::forms::ToUtf8(entry.name));
        const String path = resolved ? orvo::forms::FromUtf8(*resolved) : String();
        if (path.empty()) {
            skipped(entry.name, 52, u"The name leaves the CD folder or is no file name.");
            continue;
        }
        // Checked before the CRC: reading a file of gigabytes would hold up the
        // start. (A missing file has CRC 0 and goes on to the reader.)
        const std::optional<int64_t> length = FileLength(path);
        if (length && *length > kExamFileMaxBytes) {
            skipped(entry.name, 7, u"The file is larger than an exam file can be.");
            continue;
        }
        const std::optional<int32_t> actual = host_.FileCrc(path);
        if (actual && *actual == entry.crc) accepted.push_back(entry.name);
        else skipped(entry.name, 5, actual ? u"The CRC does not match the index." : u"The CRC cannot be read.");
    }
    if (skips > kLoggedSkips)
        LogError(u"ExamList " + mPath, 5,
                 orvo::forms::CStr(long(skips - kLoggedSkips)) + u" more entries of the index are not listed.");
    std::unique_ptr<ExamListProgress> progress;
    if (accepted.size() >= 2) progress = host_.OpenProgress(int32_t(accepted.size()));
    int rows = 0;
    {
        // A CD of many broken exam files shows one box for them; each is logged.
        const OneBoxScope oneBox;
        for (const String& name : accepted) {
            if (progress && !progress->Next(name, mPath)) break;
            if (AddOrvoToGrid(name)) ++rows;
        }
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
    if (!Trap([&] { row = PatientRow(patient, mPath, name); })) host_.ShowError(u"");
    row[0] = path;  // the name as it is found on the disc
    host_.AddRow(row);
    return true;
}

void ExamList::DeleteCopy() {
    DeleteIndexCopy(pIniFile);
    pIniFile.clear();
}

}  // namespace orvoview
