// Shared by the end-to-end tests: CDs written with the fixture writers, the
// built program started on one under strace with its message boxes recorded,
// the text table as the program's users read it, and the file-access checks.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/OrvWriter.h"

namespace e2e {

namespace fs = std::filesystem;
namespace fx = orvo::fixtures;

// The scratch folder of this test program; Kivra registered into its store.
fs::path Scratch();
bool ServersRegistered();
// The built program, or the one $ORVO_E2E_PROGRAM names (a sanitized build's, say).
std::string Program();
bool ProgramBuilt();

// Text `id` of the English table (resources/texts: the language's layer over the common one).
std::string Text(int id);
std::string ReadAll(const fs::path& file);
std::vector<std::string> Lines(const std::string& text);

// One sound exam: a small CT series referenced from the exam file, with its
// thumbnails; `images` files under <cd>/<folder>/. Returns the index entry.
struct SoundExam {
    std::string file;    // "exam1.orv"
    std::string folder;  // "EXAM1"
    std::string code;    // patient code
    std::string number;  // exam number
    int images = 3;
};
// The writer of the exam's records, up to and including its last image (no end tag).
fx::OrvWriter ExamRecords(const std::string& cd, const SoundExam& exam);
// ExamRecords with the end tag, saved; the index entry with the file's CRC.
fx::IndexEntry WriteExam(const std::string& cd, const SoundExam& exam);
fx::IndexEntry EntryFor(const std::string& cd, const std::string& file);
void WriteIndex(const std::string& cd, const std::vector<fx::IndexEntry>& entries);

// The folders of one run: <root>/cd (the CD), tmp (TMPDIR; the work folder is
// tmp/OrvoCD), reg (the registry, with Kivra and Velkor), run, home, cwd (the
// program's working folder, kept empty) and outside (decoys a damaged CD
// points at).
struct RunFolders {
    explicit RunFolders(const fs::path& root);
    fs::path root, cd, tmp, reg, run, home, cwd, outside;
    fs::path work() const { return tmp / "OrvoCD"; }
};

// Registers Kivra (and Velkor) in the store ORVO_REGISTRY_DIR names; false when Kivra is not built.
bool RegisterServers();

struct FileAccess {
    std::string call;                // "openat", "rename", ...
    std::vector<std::string> paths;  // absolute
    bool writes = false;             // creates, changes, renames or removes
    bool ok = false;                 // the call succeeded
    std::string line;
};

struct ProgramRun {
    int exitCode = -1;                  // -1: it did not end in time (killed)
    std::string output;                 // stdout and stderr
    std::vector<std::string> messages;  // "caption|text", line breaks as "\n"
    std::vector<FileAccess> access;     // empty without strace
    bool traced = false;
    std::string log;  // the work folder's orvo.log
    double seconds = 0;
};

// Starts the program on f.cd until it closes its main window after
// `closeAfterMs`; under strace when it is installed.
ProgramRun RunProgram(const RunFolders& f, int closeAfterMs = 300,
                      std::chrono::seconds limit = std::chrono::seconds(90));

// What the checks found wrong, one line each; empty when all is well.
// Writes anywhere but the work folder, the registry, the runtime folder and
// the home folder's caches; any access under `outside`; any access under
// root outside cd, tmp, reg, run and home; any change to the CD.
std::vector<std::string> AccessFaults(const ProgramRun& run, const RunFolders& f);
// A sanitizer report or a crash in the output.
bool SanitizerReport(const std::string& output);
// LSAN_OPTIONS for a program the tests start: the caller's own, else the
// suppressions of what system libraries keep until the process ends.
std::string LeakOptions();

// A shell command's exit status (-1 when it did not exit) and standard output,
// with its standard error too when mergeErrors is set (else dropped).
struct ShellResult {
    int status = -1;
    std::string output;
};
ShellResult Shell(const std::string& command, bool mergeErrors = false);
// One word for the shell, whatever the text holds.
std::string Quoted(const std::string& text);

}  // namespace e2e
