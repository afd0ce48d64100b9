// orvo-dump FILE…: prints the data set of each DICOM file as the toolkit reads it,
// one line per attribute. A file it cannot read is named on standard error with
// the reason, and the exit status is 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3istream.h"
#include "platform/win32/winnls.h"

namespace {

// Why the file cannot be dumped, or empty when it can be read as DICOM.
std::string Unreadable(const char* path, const std::string& name) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return std::strerror(errno);
    std::fclose(f);
    // The reader takes a file that is not DICOM as an empty data set.
    if (!IsDicomFile(name.c_str())) return "not a readable DICOM file";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvo-dump FILE...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        // The command line holds the file system's names, not ANSI ones.
        const std::string name = orvo::kFileSystemNameMark + std::string(argv[i]);
        std::string why = Unreadable(argv[i], name);
        DC3ListofAttributes dataSet;
        if (why.empty() && !ReadDicomFile(name.c_str(), &dataSet)) why = "not a readable DICOM file";
        if (!why.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], why.c_str());
            ++failures;
            continue;
        }
        std::cout << "# " << argv[i] << " (" << dataSet.Count() << " attributes)\n";
        for (DC3Attribute* a = dataSet.First(); a; a = dataSet.NextAttribute()) a->PrintLine(std::cout);
        std::cout << '\n';
    }
    return failures ? 1 : 0;
}
