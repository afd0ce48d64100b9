// The program's own windows on a CD, in this process: the main window finds
// the CD ($ORVO_CD_DIR), the exam list reads it, a row opens in the exam
// window as a double click opens it. Message boxes are recorded as
// "caption|text" (the program's title for an empty caption), and an inotify
// watch reports what was opened or changed in the folders it is given.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvoview/core/clsUser.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/cd/CdDrives.h"
#include "orvoview/exam/ExamWindowViewers.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/main/frmMain.h"
#include "orvoview/main/frmPatient.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"
#include "support/EnvScope.h"

namespace e2e {

inline const std::string kTitle = "Orvo Viewer";

class Recorder : public orvoview::MessageWindow {
public:
    void ShowModal(const orvoview::String& message, const orvoview::String& caption, bool) override {
        std::string text = orvo::forms::ToUtf8(message), out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') continue;
            out += text[i] == '\n' ? std::string("\\n") : std::string(1, text[i]);
        }
        shown.push_back((caption.empty() ? kTitle : orvo::forms::ToUtf8(caption)) + "|" + out);
    }
    std::vector<std::string> shown;
};

// No CD drive: only the folder $ORVO_CD_DIR names is tried.
class NoDrives : public orvoview::MountTable {
public:
    std::optional<std::vector<orvoview::MountEntry>> Mounts() override {
        return std::vector<orvoview::MountEntry>{{u"/", u"ext4"}};
    }
    bool IsReady(const orvoview::String&) override { return false; }
};

// Records opens, reads and changes in the folders watched (not below them).
class Watch {
public:
    Watch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Watch() {
        if (fd_ >= 0) ::close(fd_);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // mask: IN_ALL_EVENTS for any use, kChanges for changes only.
    void Add(const std::filesystem::path& folder, uint32_t mask) {
        const int wd = inotify_add_watch(fd_, folder.c_str(), mask);
        if (wd >= 0) names_.resize(std::max<size_t>(names_.size(), size_t(wd) + 1)), names_[size_t(wd)] = folder;
    }
    // Every folder under root (root too), listed before any is watched so
    // that the listing itself is not seen.
    void AddTree(const std::filesystem::path& root, uint32_t mask) {
        std::vector<std::filesystem::path> folders{root};
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_directory() && !e.is_symlink()) folders.push_back(e.path());
        for (const auto& folder : folders) Add(folder, mask);
    }
    // "path event" for each event since the last call.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                std::string where = size_t(e->wd) < names_.size() ? names_[size_t(e->wd)].string() : "?";
                if (e->len) where += "/" + std::string(e->name);
                out.push_back(where + " " + describe(e->mask));
                p += sizeof(inotify_event) + e->len;
            }
        }
        return out;
    }
    static constexpr uint32_t kChanges =
        IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE;

private:
    static std::string describe(uint32_t m) {
        std::string s;
        for (auto [bit, name] : {std::pair<uint32_t, const char*>{IN_OPEN, "open"},
                                 {IN_ACCESS, "read"},
                                 {IN_CREATE, "create"},
                                 {IN_MODIFY, "modify"},
                                 {IN_DELETE, "delete"},
                                 {IN_MOVED_FROM, "move"},
                                 {IN_MOVED_TO, "move"},
                                 {IN_CLOSE_WRITE, "write"},
                                 {IN_CLOSE_NOWRITE, "close"},
                                 {IN_ATTRIB, "attrib"}})
            if (m & bit) s += std::string(s.empty() ? "" : ",") + name;
        return s;
    }
    int fd_;
    std::vector<std::filesystem::path> names_;
};

inline void Settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside exec() windows closed with deleteLater would pile up; the program's loop deletes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
}

// The main window on a CD folder, with TMPDIR (and so the work folder) and
// the working folder of the caller's choice; everything put back after.
class Windows {
public:
    Windows(const std::filesystem::path& cd, const std::filesystem::path& tmp, const std::filesystem::path& cwd)
        : savedCwd_(std::filesystem::current_path()) {
        cdVariable_.emplace("ORVO_CD_DIR", cd.string());
        tmpVariable_.emplace("TMPDIR", tmp.string());
        std::filesystem::current_path(cwd);
        orvoview::SetLogFolder((tmp / "OrvoCD").string());
        orvo::forms::App().Title = orvo::forms::FromUtf8(kTitle);
        orvoview::LoadTexts(orvoview::kLanguageEnglish);
        orvoview::SetTextResolver(&orvoview::ResolveText);
        orvoview::SetMessageWindow(&messages);
        // As the program starts: the hidden form's button-face strips before any window uses them.
        if (!orvoview::Unvisible().Loaded()) {
            orvoview::Unvisible().Load();
            orvoview::Unvisible().ResizeImage(false);
        }
        orvoview::StandInViewers().viewers.clear();
        main_ = orvo::forms::New<orvoview::frmMain>();
        main_->SetMountTable(&drives_);
        orvoview::SetMainWindow(main_.get());
        orvoview::InstallExamWindow();
        main_->Show();
        Settle();
    }
    ~Windows() {
        // The windows closed so far go now, as the program's own loop takes
        // them right after they close (a pumped loop leaves them to the next exec).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main_->Unload();
        orvoview::RemoveExamWindow();
        orvoview::SetMainWindow(nullptr);
        main_.reset();
        orvo::forms::ReleaseDefault<orvoview::frmPatient>();
        Settle();
        orvoview::SetMessageWindow(nullptr);
        orvoview::SetTextResolver(nullptr);
        orvoview::SetLogFolder("");
        std::filesystem::current_path(savedCwd_);
        tmpVariable_.reset();
        cdVariable_.reset();
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    orvoview::frmPatient& List() { return orvo::forms::Default<orvoview::frmPatient>(); }
    // The exam files in the list's rows (column 0), top to bottom; none for an empty list.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        auto& grid = *List().Grid1;
        for (long r = 1; r < grid.Rows(); ++r) {
            const std::string file = orvo::forms::ToUtf8(grid.TextMatrix(r, 0));
            if (!file.empty()) rows.push_back(file);
        }
        return rows;
    }
    // Selects the row and double-clicks it, as the user opens an exam.
    orvoview::frmExam& Open(long row) {
        auto& grid = *List().Grid1;
        grid.Row(row);
        List().ShowSelectedExam();
        grid.DblClick();
        Settle();
        return orvo::forms::Default<orvoview::frmExam>();
    }
    orvoview::frmMain& Main() { return *main_; }

    Recorder messages;

private:
    std::filesystem::path savedCwd_;
    std::optional<orvo_test::EnvScope> cdVariable_, tmpVariable_;
    NoDrives drives_;
    std::shared_ptr<orvoview::frmMain> main_;
};

}  // namespace e2e
