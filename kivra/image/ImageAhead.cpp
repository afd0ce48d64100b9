#include "kivra/image/ImageAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "platform/win32/background.h"
#include "platform/win32/bell.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/image/CDrawImage.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/winnls.h"

namespace {

// A result nobody asked for within this long goes, and with it the open file
// (a CD must not stay busy because the user stopped stepping).
constexpr auto kKeepUntaken = std::chrono::seconds(2);
// Waking a sleeping thread costs the thread that wakes it tens of
// microseconds on some machines (a virtual machine's processors), a share of
// each step through a stack. While files keep being asked for, the thread
// looks for the next list this often instead of sleeping until woken, and
// goes back to sleep when none came for this long.
constexpr auto kLookEvery = std::chrono::milliseconds(1);
constexpr auto kLookFor = std::chrono::milliseconds(250);
// The thread pays only when it is ahead of Load. When Load found this many
// files in a row still to do or under way (the processors are busy, or Load
// is as fast as the thread), the lists that follow are not decoded (their
// waking and the thread's share of the processors cost Load more than it
// gains), a few of them at first (a thread held up for a moment, on an idle
// machine too, must not leave a long run of slices to Load), twice as many
// each time it is found behind again, up to a limit; then it tries again.
constexpr int kBehindLimit = 3;
constexpr int kStandBackLists = 8;
constexpr int kStandBackMost = 1600;

// The thread spends a processor on what it saves Load; ORVO_DECODE_AHEAD=0
// leaves every file to Load, for benchmarks to weigh the two.
bool DecodingAhead() {
    static const bool on = orvo::BackgroundThreadOn("ORVO_DECODE_AHEAD");
    return on;
}

// The file's state now, when it is a regular file.
bool StatOf(const std::string& fileName, struct stat* st) {
    return stat(orvo::FileNameFromAnsi(fileName.c_str()).c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// What v holds is freed with the lock let go: closing a file or unmapping a
// frame must not hold up a Take on the interface thread.
template <class T>
void FreeUnlocked(std::unique_lock<std::mutex>& lock, T& v) {
    lock.unlock();
    v = T();
    lock.lock();
}

bool IsVideo(int32_t codec) { return codec == DC3CodecMpeg2 || codec == DC3CodecH264 || codec == DC3CodecHevc; }

// An image file Load reads by its name first, read as Load reads it; one that
// fails is left to Load, which reads it otherwise and reports why.
std::unique_ptr<AheadImage> DecodeImageFile(const std::string& fileName) {
    auto ahead = std::make_unique<AheadImage>();
    if (!StatOf(fileName, &ahead->stamp)) return nullptr;
    ahead->fileDib.Reset(CDrawImage::ReadImageFileFirst(fileName, false));
    if (!ahead->fileDib) return nullptr;
    return ahead;
}

std::unique_ptr<AheadImage> Decode(const std::string& fileName) {
    if (CDrawImage::TriesImageFileFirst(fileName)) return DecodeImageFile(fileName);
    auto ahead = std::make_unique<AheadImage>();
    if (!StatOf(fileName, &ahead->stamp)) return nullptr;
    ahead->stream = std::make_unique<DC3ifstream>();
    ahead->stream->Open(fileName.c_str());
    if (!DC3ifstream::IsValid(ahead->stream.get())) return nullptr;
    ahead->list = std::make_unique<DC3ListofAttributes>();
    ahead->list->SetFileName(fileName.c_str());
    ReadDataSet(ahead->stream.get(), ahead->list.get());
    if (ahead->list->GetInt(dc3tag::NumberOfFrames, 0) > 1) return nullptr;
    const DC3TransferSyntax* syntax = LookupTransferSyntax(ahead->list->GetText(dc3tag::TransferSyntaxUID, nullptr));
    if (syntax && IsVideo(syntax->codec)) return nullptr;
    FoundStoredRange found;
    found.coding = StoredCodingOf(ahead->list.get(), 16);
    Dib16RangeRows rows = StoredRangeRows(found.coding);
    ahead->frame.Reset(DecodeFrameNormalizing(ahead->stream.get(), ahead->list.get(), 1, &ahead->normalized, &rows));
    if (!ahead->frame) return nullptr;
    CDibSectionLite section(ahead->frame.Get(), false);
    if (section.GetBitCount() == 16 && section.GetBits()) {
        if (!ahead->normalized)
            NormalizePixelValues(ahead->list.get(), &section.GetInfo()->bmiHeader, section.GetBits());
        ahead->normalized = true;
        // Gathered as the rows were decoded, or else found in the frame now.
        if (!GatheredStoredRange(rows, section.GetHeight(), &found))
            FindStoredRange(section.GetInfo(), section.GetBits(), found.coding, &found.low, &found.high);
        ahead->range = found;
    }
    return ahead;
}

}  // namespace

AheadImage::AheadImage() = default;

AheadImage::~AheadImage() = default;

struct ImageAhead::State {
    struct Done {
        std::string name;
        std::unique_ptr<AheadImage> image;
        std::chrono::steady_clock::time_point at;
    };
    // A taken image handed back, freed by the thread: closing a file costs a system call.
    struct SpentImage {
        std::unique_ptr<AheadImage> image;
        SpentImage* next = nullptr;
    };
    std::mutex mutex;
    // The interface thread never waits for the mutex, which the thread holds
    // for moments a busy processor may stretch to milliseconds: what it hands
    // over while the thread holds it goes through these, and the bell.
    orvo::Bell bell;
    std::atomic<std::vector<std::string>*> posted{nullptr};  // the last list named, not yet taken
    std::atomic<int> superseded{0};                          // lists named and replaced before the thread took them
    std::atomic<SpentImage*> spent{nullptr};
    std::atomic<bool> looking{false};  // waiting a moment only: what is handed over needs no wake
    std::vector<std::string> wanted;   // the last list named: what is kept
    std::deque<std::string> asked;     // to decode, in this order
    std::string working;               // being decoded
    std::vector<Done> done;
    bool stop = false;
    int behind = 0;     // files Load found not yet done, in a row
    int standBack = 0;  // lists still to leave undecoded
    int contended = 0;  // decodes in a row that waited for a processor more than they ran
    int nextStandBack = kStandBackLists;
    std::chrono::steady_clock::time_point lastAsked;
    DecodeFn decode = Decode;
    std::thread thread;

    void StandBack() {
        standBack = nextStandBack;
        nextStandBack = std::min(2 * nextStandBack, kStandBackMost);
    }

    bool Holds(const std::string& name) const {
        return working == name || std::find(asked.begin(), asked.end(), name) != asked.end() ||
               std::any_of(done.begin(), done.end(), [&](const Done& d) { return d.name == name; });
    }

    // Under the mutex: the list named last replaces the one before.
    void Name(const std::vector<std::string>& fileNames, std::vector<std::unique_ptr<AheadImage>>& dropped) {
        // What the new list does not name goes; what it names and is done or under way stays.
        for (auto d = done.begin(); d != done.end();) {
            if (std::find(fileNames.begin(), fileNames.end(), d->name) == fileNames.end()) {
                dropped.push_back(std::move(d->image));
                d = done.erase(d);
            } else {
                ++d;
            }
        }
        wanted = fileNames;
        asked.clear();
        // A list replaced before it was taken counts as one left undecoded.
        standBack = std::max(0, standBack - superseded.exchange(0));
        if (standBack > 0) {
            --standBack;
        } else {
            for (const std::string& name : fileNames)
                if (!name.empty() && !Holds(name)) asked.push_back(name);
        }
        if (!asked.empty()) lastAsked = std::chrono::steady_clock::now();
    }

    // Puts list (or nothing) in the slot; a list not yet taken that it
    // replaces counts as superseded.
    void Replace(std::unique_ptr<std::vector<std::string>> list) {
        if (std::unique_ptr<std::vector<std::string>> before{posted.exchange(list.release())}) ++superseded;
    }

    // A list named while the thread held the mutex: the thread takes it next.
    void Post(const std::vector<std::string>& fileNames) {
        Replace(std::make_unique<std::vector<std::string>>(fileNames));
        bell.Ring(!looking);
    }

    static void Free(SpentImage* images) {
        while (images) delete std::exchange(images, images->next);
    }

    void Run() {
        // While files keep being asked for, the thread wakes every
        // millisecond to look for the next list; on busy processors each
        // wake took the interface thread's processor mid-step, which then
        // waited for other programs' turns as well.
        orvo::TakeTurnsAsBatch();
        std::unique_lock lock(mutex);
        while (!stop) {
            // Read before looking for work: a hand-over after this rings past it.
            const uint32_t seen = bell.Count();
            if (std::unique_ptr<std::vector<std::string>> list{posted.exchange(nullptr)}) {
                std::vector<std::unique_ptr<AheadImage>> dropped;
                Name(*list, dropped);
                if (!dropped.empty()) FreeUnlocked(lock, dropped);
            } else if (SpentImage* images = spent.exchange(nullptr)) {
                lock.unlock();
                Free(images);
                lock.lock();
            } else if (!asked.empty()) {
                working = std::move(asked.front());
                asked.pop_front();
                const std::string name = working;
                lock.unlock();
                std::unique_ptr<AheadImage> result;
                orvo::ThreadTurns before, after;
                const bool timed = orvo::ThisThreadTurns(&before);
                try {
                    result = decode(name);
                } catch (...) {
                    result.reset();  // Load meets the failure itself, and reports it
                }
                const bool waited =
                    timed && orvo::ThisThreadTurns(&after) && after.waited - before.waited > after.ran - before.ran;
                lock.lock();
                working.clear();
                // Decodes that waited for a processor longer than they ran share
                // the processors with other work, the interface thread's too:
                // the thread stands back as it does when it falls behind.
                if (!waited) {
                    contended = 0;
                } else if (++contended >= kBehindLimit) {
                    contended = 0;
                    asked.clear();
                    StandBack();
                }
                if (result && !stop && std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                    done.push_back({name, std::move(result), std::chrono::steady_clock::now()});
                if (result) FreeUnlocked(lock, result);  // not kept
            } else {
                using Clock = std::chrono::steady_clock;
                const auto now = Clock::now();
                auto until = Clock::time_point::max();
                if (!done.empty()) until = done.front().at + kKeepUntaken;
                looking = now < lastAsked + kLookFor;
                if (looking) until = std::min(until, now + kLookEvery);
                lock.unlock();
                bell.Wait(seen, until);
                lock.lock();
                looking = false;
                std::vector<std::unique_ptr<AheadImage>> dropped;
                const auto after = Clock::now();
                while (!done.empty() && done.front().at + kKeepUntaken <= after) {
                    dropped.push_back(std::move(done.front().image));
                    done.erase(done.begin());
                }
                if (!dropped.empty()) FreeUnlocked(lock, dropped);
            }
        }
    }
};

ImageAhead::ImageAhead(DecodeFn decode) : state_(std::make_unique<State>()) {
    if (decode) state_->decode = std::move(decode);
}

bool ImageAhead::Busy() {
    std::lock_guard lock(state_->mutex);
    return !state_->asked.empty() || !state_->working.empty() || state_->posted.load() != nullptr;
}

ImageAhead::~ImageAhead() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
        state_->asked.clear();
    }
    state_->bell.Ring();
    if (state_->thread.joinable()) state_->thread.join();
    delete state_->posted.exchange(nullptr);
    State::Free(state_->spent.exchange(nullptr));
}

void ImageAhead::Start(const std::vector<std::string>& fileNames) {
    if (!DecodingAhead()) return;
    State& s = *state_;
    std::vector<std::unique_ptr<AheadImage>> dropped;  // freed with the mutex let go
    {
        std::unique_lock lock(s.mutex, std::defer_lock);
        if (s.thread.joinable() && !lock.try_lock()) {
            s.Post(fileNames);  // the caller is the interface thread: it never waits for the thread
            return;
        }
        if (!lock) lock.lock();  // no thread yet to hold it
        s.Replace(nullptr);      // a list handed over earlier and not yet taken is an older one
        s.Name(fileNames, dropped);
        // The thread is made at the first call, one naming nothing too: a new
        // thread begins on its maker's processor and takes it from the maker
        // for its first decode, so a host names nothing first at a quiet moment.
        if (!s.thread.joinable()) {
            try {
                s.thread = std::thread([&s] { s.Run(); });
            } catch (...) {  // no thread to be had: Load decodes as it always did
                s.asked.clear();
                return;
            }
        }
        if (s.asked.empty()) return;
    }
    s.bell.Ring(!s.looking);  // a looking thread finds the list within a moment
}

void ImageAhead::Spent(std::unique_ptr<AheadImage> image) {
    // Nothing left to close or unmap (an image file's picture was taken whole): freed here, no wake.
    if (!image || (!image->stream && !image->list && !image->frame && !image->fileDib)) return;
    State& s = *state_;
    if (!s.thread.joinable() || s.stop) return;  // freed here, as it always was
    auto* node = new State::SpentImage{std::move(image), s.spent.load(std::memory_order_relaxed)};
    while (!s.spent.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {}
    s.bell.Ring(!s.looking);  // a looking thread frees it within a moment
}

std::unique_ptr<AheadImage> ImageAhead::Take(const std::string& fileName) {
    State& s = *state_;
    std::unique_ptr<AheadImage> taken;
    {
        // The caller is the interface thread: it never waits for the decoding
        // thread, which a busy processor may not be running. A decode not yet
        // begun, or under way, is left to Load, which does it now on the
        // caller's thread; the thread's copy of one under way is not kept.
        std::unique_lock lock(s.mutex, std::try_to_lock);
        if (!lock) return nullptr;  // held by the thread for a moment: Load decodes it
        const auto a = std::find(s.asked.begin(), s.asked.end(), fileName);
        const bool queued = a != s.asked.end(), underWay = s.working == fileName;
        if (queued) s.asked.erase(a);
        if (underWay) s.wanted.erase(std::remove(s.wanted.begin(), s.wanted.end(), fileName), s.wanted.end());
        const auto d =
            std::find_if(s.done.begin(), s.done.end(), [&](const State::Done& x) { return x.name == fileName; });
        if (queued || underWay) {
            if (++s.behind >= kBehindLimit) {
                s.behind = 0;
                s.StandBack();
            }
        } else if (d != s.done.end()) {
            s.behind = 0;
            s.nextStandBack = kStandBackLists;
        }
        if (d == s.done.end()) return nullptr;
        taken = std::move(d->image);
        s.done.erase(d);
    }
    struct stat now {};
    if (!StatOf(fileName, &now) || !orvo::SameFile(now, taken->stamp)) return nullptr;
    return taken;
}
