/*
 * Deciphers a CD's index, keeps a plain copy of it and answers lookups in that copy. DecipherIndex
 * comes first: it reads and deciphers the file and returns the copy's name, which is a file in the
 * work folder or, when that cannot be written, a key into a map in memory. The lookups take this
 * name and go through IndexTable, which hides the difference between the two. The map and a cache
 * of the last table loaded from a file are static and shared by all callers. DeleteIndexCopy
 * removes either kind of copy.
 */
#include "orvoview/cd/CdIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlFunction.h"
#include "orvoview/cd/ImageRoot.h"
#include "orvoview/cd/IndexFolder.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Ini.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/winbase.h"

namespace orvoview {

using orvo::forms::FromUtf8;
using orvo::forms::Raise;
using orvo::forms::ToUtf8;

namespace {

// Takes the next record from the stream and leaves the position behind it, so a second call reads
// the record that follows. A missing or malformed record raises an error and does not come back as
// empty text.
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

// Names no file has: the index copies kept in memory when the work folder
// cannot take them.
const String kMemoryCopyPrefix = u"memory:";

// Keyed by the copy's prefixed name. The tables are held by shared_ptr, so a caller still reading
// one keeps it alive after DeleteIndexCopy has erased the entry.
std::map<String, std::shared_ptr<const orvo::forms::IniTable>>& MemoryCopies() {
    static std::map<String, std::shared_ptr<const orvo::forms::IniTable>> copies;
    return copies;
}

// The index text into a new owner-only file of the work folder; 0, or errno
// when it cannot be written (no half-written copy is left).
int WriteIndexCopy(const std::string& text, String& copy) {
    const String work = WorkFolder();
    WCHAR name[MAX_PATH * 4] = {};
    // Cleared so that a failure which sets no errno is reported as EACCES and not as some earlier
    // call's error.
    errno = 0;
    if (work.empty() || GetTempFileNameW(work.c_str(), u"", 0, name) == 0) return errno ? errno : EACCES;
    copy = name;
    const std::string path = ToUtf8(copy);
    // The deciphered index names patients: only its owner may read it.
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    // There is no O_CREAT because GetTempFileNameW, called with the number 0, has already created
    // the file. Its rights are narrowed before any text is written to it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int error = fd < 0 ? errno : WriteWhole(fd, text);
    // close can be the first call to report a failed write, so its error counts too, unless an
    // earlier one is already held.
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        copy.clear();
    }
    return error;
}

}  // namespace

std::string DecipherIndexBytes(const std::string& bytes, const CdIndexKeys& keys) {
    std::istringstream in(bytes);
    std::string text = DecipherRecord(in, keys.key1);
    // A first record equal to the marker is only a sign that the index proper follows in a second
    // record under key2; otherwise the first record is the index.
    if (text == keys.marker) text = DecipherRecord(in, keys.key2);
    return text;
}

String DecipherIndex(const String& folder, const String& previousCopy, const CdIndexKeys& keys, int* workFolderError) {
    const std::optional<String> found = IndexFilePath(folder);
    // A link out of the CD is an index the CD does not have.
    if (!found) {
        const bool slash = !folder.empty() && folder.back() == u'/';
        Raise(orvo::forms::errFileNotFound, u"DecipherIndex",
              u"The name leaves the CD folder: " + folder + (slash ? u"" : u"/") + kIndexFileName);
    }
    const String& index = *found;
    // The branches below tell the failures apart by errno, so a value left from an earlier call
    // must not reach them.
    errno = 0;
    const auto bytes = orvo::ReadRegularFile(ToUtf8(index), kIndexMaxBytes);
    if (!bytes) {
        if (errno == ENOENT) Raise(orvo::forms::errFileNotFound, u"DecipherIndex", u"File not found: " + index);
        if (errno == EFBIG)
            Raise(orvo::forms::errInvalidCall, u"DecipherIndex", u"The index is larger than an index can be: " + index);
        if (errno == EIO) Raise(orvo::forms::errInputPastEnd, u"DecipherIndex", u"The index cannot be read: " + index);
        Raise(orvo::forms::errPathFileAccess, u"DecipherIndex", u"The index is not a file: " + index);
    }
    // A broken record raises here, before a new copy is written or the previous one deleted, so
    // the caller's old copy stays usable.
    const std::string text = DecipherIndexBytes(*bytes, keys);

    String copy;
    const int error = WriteIndexCopy(text, copy);
    if (workFolderError) *workFolderError = error;
    if (error != 0) {
        // The CD is sound: its index stays in memory for this run.
        copy = kMemoryCopyPrefix + index;
        MemoryCopies()[copy] = std::make_shared<const orvo::forms::IniTable>(text);
    }
    // A second load of the same index into memory yields the same name again; without the
    // comparison the table just stored would be deleted. The old copy goes last, once the new one
    // exists.
    if (!previousCopy.empty() && previousCopy != copy) DeleteIndexCopy(previousCopy);
    return copy;
}

void DeleteIndexCopy(const String& copy) {
    // A name found in the map is done with; any other is taken as a file name. An empty name does
    // nothing.
    if (MemoryCopies().erase(copy) == 0 && !copy.empty()) DeleteFile(copy);
}

// Accepts a signed decimal number or a hexadecimal one after "&H", with blanks around it. Empty or
// other text raises a type mismatch, and a value outside 32 bits an overflow.
int32_t IndexWholeNumber(const String& text) {
    const std::string s = ToUtf8(orvo::forms::Trim(text));
    if (s.empty()) Raise(orvo::forms::errTypeMismatch);
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        const std::string digits = s.substr(2);
        if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            Raise(orvo::forms::errTypeMismatch);
        const size_t first = digits.find_first_not_of('0');
        // Leading zeros do not count towards the eight digits, so "&H00000000FF" is 255. Eight
        // digits fill all 32 bits, and "&HFFFFFFFF" becomes -1.
        if (first != std::string::npos && digits.size() - first > 8) Raise(orvo::forms::errOverflow);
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
        // Testing after each digit keeps value far from the 64-bit limit however long the text is.
        // 2^31 itself must pass here because "-2147483648" is valid; without the minus sign it is
        // refused after the loop.
        if (value > (int64_t(1) << 31)) Raise(orvo::forms::errOverflow);
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) Raise(orvo::forms::errOverflow);
    return int32_t(value);
}

std::shared_ptr<const orvo::forms::IniTable> IndexTable(const String& iniFile) {
    struct Cached {
        std::string path;
        struct stat st {};
        std::shared_ptr<const orvo::forms::IniTable> table;
    };
    static Cached cached;
    // Memory copies are looked up first, since their names are not files and stat would fail on
    // them.
    if (const auto memory = MemoryCopies().find(iniFile); memory != MemoryCopies().end()) return memory->second;
    const std::string path = ToUtf8(iniFile);
    struct stat st {};
    // A file that cannot be examined gives an empty table, so lookups fall back to their defaults.
    // That table is not cached, and a file appearing later is loaded.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::make_shared<const orvo::forms::IniTable>();
    // The file is parsed again only when the path or its identity differs from the cached one.
    // Replacing the cache does not disturb callers that still hold the old table.
    if (cached.table && cached.path == path && orvo::SameFile(cached.st, st)) return cached.table;
    auto table = orvo::forms::IniTable::Load(path);
    cached = {path, st,
              std::make_shared<const orvo::forms::IniTable>(table ? std::move(*table) : orvo::forms::IniTable())};
    return cached.table;
}

namespace {
String valueOf(const orvo::forms::IniTable& table, const String& section, const String& key, const String& def) {
    const String* found = table.Find(section, key);
    constexpr size_t kProfileBuffer = 2549;  // characters the profile read's buffer holds
    // The value is cut to the buffer's length before it is trimmed, and one that is then blank
    // counts as missing and gives def.
    const String value = found ? orvo::forms::Trim(found->substr(0, kProfileBuffer)) : String();
    return value.empty() ? def : value;
}
}  // namespace

String IndexString(const String& iniFile, const String& section, const String& key, const String& def) {
    return valueOf(*IndexTable(iniFile), section, key, def);
}

std::vector<IndexEntry> ReadIndexEntries(const String& iniFile) {
    // One table is held for the whole read, so all entries come from the same state of the index
    // and the file is not examined again for each value.
    const auto table = IndexTable(iniFile);
    auto value = [&](const String& section, const String& key, const String& def) {
        return valueOf(*table, section, key, def);
    };
    const int32_t count = IndexWholeNumber(value(u"Options", u"OrvoFileNo", u"0"));
    // Only sections that exist can name a file: walk those rather than every
    // number up to a count the CD gives.
    std::set<int32_t> numbers;
    for (const String& section : table->SectionNames()) {
        if (section.size() < 5 || orvo::forms::LCase(section.substr(0, 4)) != u"orvo") continue;
        // The length test above guarantees at least one digit. "Orvo01" is passed over because the
        // lookup below builds the name without leading zeros, and ten digits still fit the 64-bit
        // number they are read into.
        const String digits = section.substr(4);
        if (digits.find_first_not_of(u"0123456789") != String::npos || digits[0] == u'0' || digits.size() > 10)
            continue;
        const int64_t i = std::stoll(ToUtf8(digits));
        // The upper bound count also makes the cast to 32 bits exact. The set puts 2 before 10 and
        // drops duplicates, so the entries come out in numeric order whatever the order of the
        // sections.
        if (i >= 1 && i <= count) numbers.insert(int32_t(i));
    }
    std::vector<IndexEntry> entries;
    for (int32_t i : numbers) {
        const String name = value(u"Orvo" + orvo::forms::CStr(long(i)), u"OrvoName", u"");
        if (name.empty()) continue;
        // The name found is itself the section that holds the entry's OrvoCRC. A missing value
        // gives 0, but a malformed one raises and ends the whole read.
        entries.push_back({name, IndexWholeNumber(value(name, u"OrvoCRC", u"0"))});
    }
    return entries;
}

String ExamFilePath(const String& folder, const String& name) {
    String root = folder;
    while (root.size() > 1 && root.back() == u'/') root.pop_back();
    const auto resolved = orvo::ResolveCdPath(ToUtf8(root), ToUtf8(name));
    // An empty result means the name could not be resolved under the folder; OpenCdFile relies on
    // this to refuse the file.
    return resolved ? FromUtf8(*resolved) : String();
}

bool EmptyImageRoot() { return RemoveUnheldUnpackFolders(); }

}  // namespace orvoview
