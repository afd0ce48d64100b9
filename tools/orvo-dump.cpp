// orvo-dump FILE…: prints the data set of each DICOM file as the toolkit reads it,
// one line per attribute.
#include <cstdio>
#include <iostream>

#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvo-dump FILE...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        DC3ListofAttributes dataSet;
        if (!ReadDicomFile(argv[i], &dataSet)) {
            std::fprintf(stderr, "%s: not a readable DICOM file\n", argv[i]);
            ++failures;
            continue;
        }
        std::cout << "# " << argv[i] << " (" << dataSet.Count() << " attributes)\n";
        for (DC3Attribute* a = dataSet.First(); a; a = dataSet.NextAttribute()) a->PrintLine(std::cout);
        std::cout << '\n';
    }
    return failures ? 1 : 0;
}
