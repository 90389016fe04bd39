/*
 * Renders synthetic frames whose pixels encode the frame number, and also makes solid-colour still
 * images. InitiateRender packs its arguments into a shared Request, which Renderer either runs on
 * the calling thread or queues for its workers. Run builds the frame and Complete hands it, with
 * the source and result, to the request's completion. A queued request that is cancelled or reset
 * is completed without being rendered. The queue, the id map and the hold switches share one
 * mutex, which is released before a completion runs, so completions may call back into the
 * renderer.
 */
#include "ml/VideoRenderer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "vf/VideoFrameAccess.h"
#include "vf/VideoFrameFactory.h"

namespace ML {
namespace {

using qelcore::classref::InterfaceRef;
using qelmediatypes::PixelFormat;

// The top bit is set, so the value is negative as an int32_t and cannot be confused with the 0
// that reports success.
constexpr int32_t kRenderRefused = static_cast<int32_t>(0xA00F0001u);

struct Request {
    uint32_t id = 0;
    InterfaceRef<IRenderableSource> source;
    MF::FrameTime time;
    CutlistRenderParams params;
    RenderCompletion completion;
    bool cancelled = false;  // under the renderer's mutex
};
using RequestPtr = std::shared_ptr<Request>;

bool IsPacked8u(PixelFormat f) {
    return f == qelmediatypes::kPixelFormat_BGRA_4444_8u || f == qelmediatypes::kPixelFormat_BGRX_4444_8u;
}

/// Fills a new frame pixel by pixel; empty when it cannot be made.
template <typename PixelFn>
InterfaceRef<MF::IVideoFrame> MakeFrame(PixelFormat format, int32_t width, int32_t height,
                                        qelmediatypes::PixelAspectRatio par, PixelFn pixel) {
    // Pixels are written below as four bytes each, so formats other than the two packed 8-bit ones
    // are turned away here.
    if (width <= 0 || height <= 0 || !IsPacked8u(format)) return {};
    VF::VideoFrameRef frame;
    if (VF::CreateVideoFrame(format, uint32_t(width), uint32_t(height), par, MF::WorkingSpace::OR709, true,
                             true, frame) < 0)
        return {};
    auto* memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame).Get();
    if (memory == nullptr) return frame;  // a frame kind without plain access keeps its zeros
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stepped by the frame's own row size, which need not equal width * 4. Widening y
        // to 64 bits keeps the offset from overflowing on large frames.
        uint8_t* row = memory->GetPixels() + int64_t(y) * memory->GetRowBytes();
        for (int32_t x = 0; x < width; ++x) {
            const RenderedPixel p = pixel(x, y);
            uint8_t* px = row + size_t(x) * 4;
            px[0] = p.b;
            px[1] = p.g;
            px[2] = p.r;
            px[3] = p.a;
        }
    }
    return frame;
}

class Renderer {
public:
    // Returns 0 once the request is accepted. A refusal returns kRenderRefused and never calls the
    // completion, so the caller must handle that case itself.
    int32_t Initiate(RequestPtr request) {
        if (!request->source || request->completion.empty() || refuse_.load()) return kRenderRefused;
        {
            std::lock_guard lock(mutex_);
            // An id must be unique among queued and running requests, since Cancel finds its
            // target by id alone. It becomes free again just before the completion runs.
            if (ids_.count(request->id) != 0) return kRenderRefused;
            paramsLog_.push_back(request->params);
            if (!inline_) {
                ids_[request->id] = request;
                queue_.push_back(request);
                StartWorkersLocked();
                wake_.notify_one();
                return 0;
            }
            // Registered even though it never enters the queue, so that Cancel and the duplicate
            // check see an inline render too.
            ids_[request->id] = request;
        }
        // Called after the lock is released, because Run locks mutex_ itself. The completion has
        // therefore already run when an inline Initiate returns.
        Run(request);
        return 0;
    }

    // Unknown, finished and already cancelled ids are ignored. A queued request is removed and
    // completed here on the cancelling thread; a running one is only marked, and Run reads the
    // mark later.
    void Cancel(uint32_t id) {
        RequestPtr queued;
        {
            std::lock_guard lock(mutex_);
            auto it = ids_.find(id);
            if (it == ids_.end() || it->second->cancelled) return;
            it->second->cancelled = true;
            auto q = std::find(queue_.begin(), queue_.end(), it->second);
            if (q == queue_.end()) return;  // running: its worker completes it as cancelled
            queued = *q;
            queue_.erase(q);
            ids_.erase(it);
        }
        // Outside the lock, since the completion is foreign code that may start or cancel other
        // renders.
        Complete(*queued, {}, true, 0);
    }

    // Holding stops workers from taking new requests but does not affect those already taken.
    // Every waiter is woken because several may have work once the hold ends.
    void SetHold(bool hold) {
        std::lock_guard lock(mutex_);
        held_ = hold;
        wake_.notify_all();
    }

    void SetHoldRunning(bool hold) {
        std::lock_guard lock(mutex_);
        holdRunning_ = hold;
        wake_.notify_all();
    }

    std::atomic<size_t> workerCount{2};
    std::atomic<testing::RenderFailure> failure{testing::RenderFailure::kNone};
    std::atomic<bool> refuse_{false};
    std::atomic<bool> imagesOff{false};

    void SetInline(bool value) {
        std::lock_guard lock(mutex_);
        inline_ = value;
    }

    // Counts waiting requests only; those a worker has taken are no longer in the queue.
    size_t QueuedCount() {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

    std::vector<CutlistRenderParams> ParamsLog() {
        std::lock_guard lock(mutex_);
        return paramsLog_;
    }

    std::vector<std::thread::id> CompletionThreads() {
        std::lock_guard lock(threadsMutex_);
        return completionThreads_;
    }

    // Takes the queue and the worker list under the lock, then completes the dropped requests as
    // cancelled and waits for the workers before restoring defaults. Renders already running still
    // finish through Run.
    void Reset() {
        std::deque<RequestPtr> dropped;
        std::vector<std::thread> workers;
        {
            std::unique_lock lock(mutex_);
            dropped.swap(queue_);
            for (const auto& r : dropped) ids_.erase(r->id);
            // Ends idle workers and also releases renders waiting in Run on holdRunning_; without
            // the latter the joins below would never return.
            stopping_ = true;
            wake_.notify_all();
            workers.swap(workers_);
        }
        for (const auto& r : dropped) Complete(*r, {}, true, 0);
        // Joined without mutex_ held, since a worker needs it to finish its render. A thread
        // cannot join itself, so a worker that calls Reset from a completion is detached instead.
        for (auto& w : workers)
            if (w.get_id() != std::this_thread::get_id())
                w.join();
            else
                w.detach();
        {
            std::lock_guard lock(mutex_);
            stopping_ = false;
            held_ = false;
            holdRunning_ = false;
            inline_ = false;
            ids_.clear();
            paramsLog_.clear();
        }
        workerCount.store(2);
        failure.store(testing::RenderFailure::kNone);
        refuse_.store(false);
        imagesOff.store(false);
        std::lock_guard lock(threadsMutex_);
        completionThreads_.clear();
    }

private:
    // Called with mutex_ held. Threads are started on demand, and the pool only grows: lowering
    // workerCount takes effect after Reset has emptied the list. A count of 0 still gives one
    // worker, so queued requests can progress.
    void StartWorkersLocked() {
        const size_t wanted = std::max<size_t>(1, workerCount.load());
        while (workers_.size() < wanted) workers_.emplace_back([this] { Work(); });
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || (!held_ && !queue_.empty()); });
            if (stopping_) return;
            RequestPtr request = queue_.front();
            queue_.pop_front();
            // Rendering and the completion run unlocked, which lets other workers take requests
            // meanwhile.
            lock.unlock();
            Run(request);
            lock.lock();
        }
    }

    // Renders first, then settles cancellation and frees the id under one lock. A Cancel thus
    // either arrives in time to be seen here or finds no id, and never completes the request a
    // second time.
    void Run(const RequestPtr& request) {
        int32_t result = 0;
        InterfaceRef<MF::IVideoFrame> frame = Render(*request, result);
        bool cancelled = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !holdRunning_ || stopping_; });
            cancelled = request->cancelled;
            ids_.erase(request->id);
        }
        // A cancelled request reports no frame and result 0, even if the render itself had failed.
        if (cancelled) frame.Reset();
        Complete(*request, std::move(frame), cancelled, cancelled ? 0 : result);
    }

    InterfaceRef<MF::IVideoFrame> Render(const Request& r, int32_t& result) {
        const auto mode = failure.load();
        if (mode == testing::RenderFailure::kNegativeResult) {
            result = -1;
            return {};
        }
        // Leaves result at 0, so the completion sees success together with an empty frame.
        if (mode == testing::RenderFailure::kEmptyFrame) return {};
        qelmediatypes::FrameRate rate = r.source->GetFrameRate();
        // A source without a usable rate falls back to the rate in the parameters, as the frame
        // number cannot be derived without one.
        if (rate.IsUnset() || rate.GetTicks() <= 0) rate = r.params.sourceFrameRate;
        const int64_t frameNumber = r.params.rangeStart.ToFrame64(rate);
        auto frame =
            MakeFrame(r.params.pixelFormat, r.params.width, r.params.height, r.params.pixelAspectRatio,
                      [&](int32_t x, int32_t y) { return GetRenderedPixel(frameNumber, x, y); });
        if (!frame) {
            result = kRenderRefused;
            return {};
        }
        // The source's field type is kept only if it is 1 or 2 and deinterlace is 0. Type 1 with
        // deinterlace 1, for example, comes out progressive.
        const bool interlaced = r.params.sourceFieldType == 1 || r.params.sourceFieldType == 2;
        frame->SetFieldType(interlaced && r.params.deinterlace == 0
                                ? qelmediatypes::FieldType(r.params.sourceFieldType)
                                : qelmediatypes::kFieldType_Progressive);
        return frame;
    }

    // Must be called without mutex_ held. The thread id is recorded before the callback, so a
    // completion that reads the log finds its own entry.
    void Complete(Request& r, InterfaceRef<MF::IVideoFrame> frame, bool cancelled, int32_t result) {
        {
            std::lock_guard lock(threadsMutex_);
            completionThreads_.push_back(std::this_thread::get_id());
        }
        RenderCompletion completion;
        // Moved out of the request, so the callback and whatever it captured are released when
        // this call ends, even if the request object lives longer.
        completion.swap(r.completion);
        auto source = std::move(r.source);
        completion(std::move(frame), r.id, std::move(source), cancelled, result);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RequestPtr> queue_;
    std::map<uint32_t, RequestPtr> ids_;  // queued or running
    std::vector<CutlistRenderParams> paramsLog_;
    std::vector<std::thread> workers_;
    bool held_ = false;
    bool holdRunning_ = false;  // renders taken by a worker wait before they complete
    bool inline_ = false;
    bool stopping_ = false;
    // Guards only the completion thread list, and is not taken while mutex_ is held.
    std::mutex threadsMutex_;
    std::vector<std::thread::id> completionThreads_;
};

Renderer& TheRenderer() {
    static Renderer* renderer = new Renderer;  // leaked: workers may still wait at exit
    return *renderer;
}

}  // namespace

uint32_t GetNextRequestID() {
    static std::atomic<uint32_t> next{0};
    // fetch_add returns the old value, so the first id is 1. After 0xFFFFFFFF the sum wraps to 0,
    // which is skipped, and the next id is 1 again.
    uint32_t id = next.fetch_add(1) + 1;
    while (id == 0) id = next.fetch_add(1) + 1;
    return id;
}

int32_t InitiateRender(InterfaceRef<IRenderableSource> source, const MF::FrameTime& time,
                       const CutlistRenderParams& params, uint32_t id, RenderCompletion completion) {
    auto request = std::make_shared<Request>();
    request->id = id;
    request->source = std::move(source);
    request->time = time;
    request->params = params;
    request->completion = std::move(completion);
    return TheRenderer().Initiate(std::move(request));
}

void CancelRender(uint32_t id) { TheRenderer().Cancel(id); }

// Encodes the low 16 bits of the frame number in the first two values and the position in the
// third. Frame 300 at x 10, y 20 gives 44, 1, 30 and 255. The unsigned cast makes negative frames
// wrap, so -1 gives 255 and 255.
RenderedPixel GetRenderedPixel(int64_t frame, int32_t x, int32_t y) {
    const uint64_t f = uint64_t(frame);
    return {uint8_t(f % 256), uint8_t(f / 256 % 256), uint8_t(uint32_t(x + y) % 256), 255};
}

namespace StaticImageFactory {

StillColor GetStillColor(int32_t kind) {
    return kind == 1 ? StillColor{0x40, 0x40, 0x40} : StillColor{0x80, 0x00, 0x80};
}

InterfaceRef<MF::IVideoFrame> LoadImageW(int32_t kind, int32_t width, int32_t height, PixelFormat format,
                                         qelmediatypes::PixelAspectRatio par, qelmediatypes::RenderQuality) {
    // Only kinds 1 and 2 have an image. The check is needed here because GetStillColor answers
    // every kind other than 1 with its second colour.
    if ((kind != 1 && kind != 2) || TheRenderer().imagesOff.load()) return {};
    const StillColor c = GetStillColor(kind);
    return MakeFrame(format, width, height, par, [c](int32_t, int32_t) {
        return RenderedPixel{c.b, c.g, c.r, 255};
    });
}

}  // namespace StaticImageFactory

namespace testing {
void SetRenderWorkerCount(size_t count) { TheRenderer().workerCount.store(count); }
void HoldRenders(bool hold) { TheRenderer().SetHold(hold); }
void HoldRunningRenders(bool hold) { TheRenderer().SetHoldRunning(hold); }
void SetInlineRendering(bool inline_) { TheRenderer().SetInline(inline_); }
void SetRenderFailure(RenderFailure failure) { TheRenderer().failure.store(failure); }
void SetRefuseRenders(bool refuse) { TheRenderer().refuse_.store(refuse); }
void SetStaticImagesUnavailable(bool unavailable) { TheRenderer().imagesOff.store(unavailable); }
size_t GetQueuedRenderCount() { return TheRenderer().QueuedCount(); }
std::vector<CutlistRenderParams> GetRenderParamsLog() { return TheRenderer().ParamsLog(); }
std::vector<std::thread::id> GetCompletionThreadIds() { return TheRenderer().CompletionThreads(); }
void ResetVideoRenderer() { TheRenderer().Reset(); }
}  // namespace testing

}  // namespace ML
