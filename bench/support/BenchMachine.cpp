// Linked into every benchmark: the machine a run's figures come from, printed
// before anything else (CPU model, cores, load average at the start), so that
// figures quoted from two runs can be told apart.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    return "unknown CPU";
}

std::string LoadAverage() {
    double a = 0, b = 0, c = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &a, &b, &c) != 3) a = b = c = -1;
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

const bool kPrinted = [] {
    std::printf("machine: %s, %ld cores, load average at start %s\n", CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverage().c_str());
    std::fflush(stdout);
    return true;
}();

}  // namespace
