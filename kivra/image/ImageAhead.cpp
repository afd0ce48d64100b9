#include "kivra/image/ImageAhead.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <thread>

#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winnls.h"

namespace {

// A result nobody asked for within this long goes, and with it the open file
// (a CD must not stay busy because the user stopped stepping).
constexpr auto kKeepUntaken = std::chrono::seconds(2);

bool IsVideo(int32_t codec) { return codec == DC3CodecMpeg2 || codec == DC3CodecH264 || codec == DC3CodecHevc; }

std::unique_ptr<AheadImage> Decode(const std::string& fileName) {
    const char* ext = FileNameExtension(fileName.c_str());
    if (ext && (!strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg") || !strcasecmp(ext, "bmp"))) return nullptr;
    auto ahead = std::make_unique<AheadImage>();
    ahead->stamp = ImageAhead::StampOf(fileName);
    if (ahead->stamp.size < 0) return nullptr;
    ahead->stream = std::make_unique<DC3ifstream>();
    ahead->stream->Open(fileName.c_str());
    if (!DC3ifstream::IsValid(ahead->stream.get())) return nullptr;
    ahead->list = new DC3ListofAttributes;
    ahead->list->SetFileName(fileName.c_str());
    ReadDataSet(ahead->stream.get(), ahead->list);
    if (ahead->list->GetInt(dc3tag::NumberOfFrames, 0) > 1) return nullptr;
    const DC3TransferSyntax* syntax = LookupTransferSyntax(ahead->list->GetText(dc3tag::TransferSyntaxUID, nullptr));
    if (syntax && IsVideo(syntax->codec)) return nullptr;
    ahead->frame = DecodeFrameNormalizing(ahead->stream.get(), ahead->list, 1, &ahead->normalized);
    if (!ahead->frame) return nullptr;
    return ahead;
}

}  // namespace

AheadImage::AheadImage() = default;

AheadImage::~AheadImage() {
    if (list) {
        list->AttachStream(nullptr);
        delete list;
    }
    if (frame) DeleteObject(HGDIOBJ(frame));
}

AheadImage::Stamp ImageAhead::StampOf(const std::string& fileName) {
    struct stat s {};
    if (stat(orvo::FileNameFromAnsi(fileName.c_str()).c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return {};
    return {static_cast<unsigned long long>(s.st_dev), static_cast<unsigned long long>(s.st_ino),
            static_cast<long long>(s.st_size),
            static_cast<long long>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec};
}

struct ImageAhead::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string asked;    // to decode next
    std::string working;  // being decoded
    std::string doneName;
    std::unique_ptr<AheadImage> done;
    std::chrono::steady_clock::time_point doneAt;
    bool stop = false;
    std::thread thread;

    void Run() {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (!asked.empty()) {
                working = std::move(asked);
                asked.clear();
                std::unique_ptr<AheadImage> dropped = std::move(done);
                doneName.clear();
                const std::string name = working;
                lock.unlock();
                dropped.reset();
                std::unique_ptr<AheadImage> result;
                try {
                    result = Decode(name);
                } catch (...) {
                    result.reset();  // Load meets the failure itself, and reports it
                }
                lock.lock();
                working.clear();
                if (result && asked.empty() && !stop) {
                    done = std::move(result);
                    doneName = name;
                    doneAt = std::chrono::steady_clock::now();
                }
                changed.notify_all();
                if (result) {  // not kept: freed outside the lock
                    lock.unlock();
                    result.reset();
                    lock.lock();
                }
            } else if (done) {
                if (changed.wait_until(lock, doneAt + kKeepUntaken) == std::cv_status::timeout && done &&
                    asked.empty() && std::chrono::steady_clock::now() >= doneAt + kKeepUntaken) {
                    std::unique_ptr<AheadImage> dropped = std::move(done);
                    doneName.clear();
                    lock.unlock();
                    dropped.reset();
                    lock.lock();
                }
            } else {
                changed.wait(lock);
            }
        }
    }
};

ImageAhead::ImageAhead() : state_(std::make_unique<State>()) {}

ImageAhead::~ImageAhead() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
        state_->asked.clear();
    }
    state_->changed.notify_all();
    if (state_->thread.joinable()) state_->thread.join();
}

void ImageAhead::Start(const std::string& fileName) {
    if (fileName.empty()) return;
    State& s = *state_;
    std::unique_ptr<AheadImage> dropped;
    {
        std::lock_guard lock(s.mutex);
        if (s.working == fileName || s.asked == fileName || (s.done && s.doneName == fileName)) return;
        s.asked = fileName;
        dropped = std::move(s.done);
        s.doneName.clear();
        if (!s.thread.joinable()) {
            try {
                s.thread = std::thread([&s] { s.Run(); });
            } catch (...) {  // no thread to be had: Load decodes as it always did
                s.asked.clear();
                return;
            }
        }
    }
    s.changed.notify_all();
}

std::unique_ptr<AheadImage> ImageAhead::Take(const std::string& fileName) {
    State& s = *state_;
    std::unique_ptr<AheadImage> taken;
    {
        std::unique_lock lock(s.mutex);
        // Asked or under way: it began before Load would, so it ends first.
        s.changed.wait(lock, [&] { return s.working != fileName && s.asked != fileName; });
        if (!s.done || s.doneName != fileName) return nullptr;
        taken = std::move(s.done);
        s.doneName.clear();
    }
    if (!(StampOf(fileName) == taken->stamp)) return nullptr;
    return taken;
}
