/*
 * Deciphers a CD's index into a temporary INI file, lists the files that such an INI names with a
 * number for each, and finds a named file under a folder. DecipherIndex reads the index, gets its
 * text from DecipherIndexBytes and returns the path of the copy, which has the form
 * ReadIndexEntries takes. Broken input raises a run-time error, whereas ExamFilePath answers with
 * an empty text and EmptyImageRoot with false.
 */
#include "orvoview/exam/CdIndex.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlFunction.h"
#include "orvoview/exam/ImageRoot.h"
#include "orvoview/exam/IndexFolder.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Ini.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview {

using orvo::forms::FromUtf8;
using orvo::forms::Raise;
using orvo::forms::ToUtf8;

namespace {

// Takes one record from the stream's current position, so a second call on the same stream goes on
// with the next record.
std::string DecipherRecord(std::istream& in, const std::string& key) {
    const auto record = ReadLenString(in);
    if (!record) Raise(orvo::forms::errInputPastEnd, u"DecipherIndex");
    // The writer makes letter pairs "a".."p" only; anything else is a broken index.
    if (record->size() % 2 != 0 || record->find_first_not_of("abcdefghijklmnop") != std::string::npos)
        Raise(orvo::forms::errInvalidCall, u"DecipherIndex", u"The index record is not an enciphered text.");
    const auto text = DecryptText(*record, key);
    if (!text) Raise(orvo::forms::errInvalidCall, u"DecipherIndex", u"The index record cannot be deciphered.");
    return *text;
}

// The section names of an INI file, as the profile functions list them.
std::vector<String> SectionNames(const String& iniFile) {
    std::vector<char16_t> buffer(1 << 16);
    for (;;) {
        // With no section and no key named, the call lists the section names, each ended by a
        // zero, with a further zero after the last.
        const DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", reinterpret_cast<LPWSTR>(buffer.data()),
                                                 DWORD(buffer.size()), reinterpret_cast<LPCWSTR>(iniFile.c_str()));
        // A result of the buffer size less two means that the list was cut short, so the buffer
        // grows fourfold and the call is repeated. At 67108864 characters the list is taken as it
        // is, which bounds the loop.
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 26)) {
            std::vector<String> names;
            for (size_t at = 0; at < n && buffer[at];) {
                const String name(buffer.data() + at);
                names.push_back(name);
                at += name.size() + 1;
            }
            return names;
        }
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace

std::string DecipherIndexBytes(const std::string& bytes, const CdIndexKeys& keys) {
    std::istringstream in(bytes);
    std::string text = DecipherRecord(in, keys.key1);
    // A first record equal to the marker only announces that the index follows in a second record
    // under key2; otherwise the first record is the index itself.
    if (text == keys.marker) text = DecipherRecord(in, keys.key2);
    return text;
}

String DecipherIndex(const String& folder, const String& previousCopy, const CdIndexKeys& keys) {
    const std::string indexPath = ToUtf8(folder + kIndexFileName);
    std::ifstream file(indexPath, std::ios::binary);
    if (!file) Raise(orvo::forms::errFileNotFound, u"DecipherIndex");
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    if (file.bad()) Raise(orvo::forms::errInputPastEnd, u"DecipherIndex");
    file.close();
    // Deciphering comes before the temporary file is made, so a broken index leaves no new file
    // behind.
    const std::string text = DecipherIndexBytes(bytes, keys);

    const String copy = GetTempName(u"");
    if (copy.empty()) Raise(75, u"DecipherIndex", u"No temporary file can be made.");
    const std::string copyPath = ToUtf8(copy);
    // The deciphered index names patients: only its owner may read it.
    ::chmod(copyPath.c_str(), S_IRUSR | S_IWUSR);
    {
        std::ofstream out(copyPath, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        // The stream is closed before it is tested, so that a failure in writing out the last
        // buffered bytes is seen as well.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(copyPath, ignored);
            Raise(75, u"DecipherIndex", u"The temporary copy of the index cannot be written.");
        }
    }
    // The earlier copy is deleted only once the new one is complete; an error raised above leaves
    // it in place.
    if (!previousCopy.empty()) DeleteFile(previousCopy);
    return copy;
}

// Reads a signed decimal number or a "&H" hexadecimal one. The whole text has to fit the form: an
// empty text or a stray character raises a type mismatch, a number too large an overflow.
int32_t IndexWholeNumber(const String& text) {
    const std::string s = ToUtf8(orvo::forms::Trim(text));
    if (s.empty()) Raise(orvo::forms::errTypeMismatch);
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        const std::string digits = s.substr(2);
        if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            Raise(orvo::forms::errTypeMismatch);
        const size_t first = digits.find_first_not_of('0');
        if (first != std::string::npos && digits.size() - first > 8) Raise(orvo::forms::errOverflow);
        // Up to eight digits after leading zeros fill 32 bits and are taken as a signed number:
        // "&HFFFFFFFF" gives -1.
        return int32_t(uint32_t(std::stoul(digits, nullptr, 16)));
    }
    size_t at = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') at = 1;
    if (at == s.size() || s.find_first_not_of("0123456789", at) != std::string::npos)
        Raise(orvo::forms::errTypeMismatch);
    int64_t value = 0;
    for (; at < s.size(); ++at) {
        value = value * 10 + (s[at] - '0');
        // 2147483648 passes here because its negative is a valid result; the test after the loop
        // refuses it without the minus. Stopping at the first excess also keeps a long run of
        // digits from overflowing the 64-bit value.
        if (value > (int64_t(1) << 31)) Raise(orvo::forms::errOverflow);
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) Raise(orvo::forms::errOverflow);
    return int32_t(value);
}

std::vector<IndexEntry> ReadIndexEntries(const String& iniFile) {
    const int32_t count = IndexWholeNumber(ReadIniString(u"Options", u"OrvoFileNo", u"0", iniFile));
    // Only sections that exist can name a file: walk those rather than every
    // number up to a count the CD gives.
    std::set<int32_t> numbers;
    for (const String& section : SectionNames(iniFile)) {
        if (section.size() < 5 || orvo::forms::LCase(section.substr(0, 4)) != u"orvo") continue;
        const String digits = section.substr(4);
        // The section name is rebuilt from the number further down, so a spelling such as "Orvo01"
        // would not be found again and is left out. The limit of ten digits keeps stoll in range.
        if (digits.find_first_not_of(u"0123456789") != String::npos || digits[0] == u'0' || digits.size() > 10)
            continue;
        const int64_t i = std::stoll(ToUtf8(digits));
        // The set drops repeats and sorts by number: sections Orvo2, Orvo1 and Orvo9 with a count
        // of 3 give 1, then 2.
        if (i >= 1 && i <= count) numbers.insert(int32_t(i));
    }
    std::vector<IndexEntry> entries;
    for (int32_t i : numbers) {
        const String name = ReadIniString(u"Orvo" + orvo::forms::CStr(long(i)), u"OrvoName", u"", iniFile);
        if (name.empty()) continue;
        // The name read above is itself the section that holds OrvoCRC. A missing value counts as
        // 0, but a malformed one raises and ends the whole listing.
        entries.push_back({name, IndexWholeNumber(ReadIniString(name, u"OrvoCRC", u"0", iniFile))});
    }
    return entries;
}

String ExamFilePath(const String& folder, const String& name) {
    String root = folder;
    while (root.size() > 1 && root.back() == u'/') root.pop_back();
    const auto resolved = orvo::ResolveCdPath(ToUtf8(root), ToUtf8(name));
    return resolved ? FromUtf8(*resolved) : String();
}

bool EmptyImageRoot() {
    const String root = UnpackRoot();
    if (root.empty()) return true;
    std::error_code error;
    // "image" is joined without a separator, so the root has to end in one. A folder that does not
    // exist is no error for remove_all and counts as emptied.
    std::filesystem::remove_all(ToUtf8(root) + "image", error);
    return !error;
}

}  // namespace orvoview
