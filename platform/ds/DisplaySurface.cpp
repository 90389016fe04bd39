/*
 * Models display surfaces in memory: each surface owns a BGRA buffer, and drawing sessions write
 * to it in software. Work queued on a surface's executor either waits for RunDrawingTasks or goes
 * to one shared thread. A session logs its draw calls, changes the buffer and on closing may save
 * it as a PNG. One process-wide registry holds the monitors, window rectangles, queues and log.
 * The registry and each surface have their own mutex, and the code here never holds both at once.
 */
#include "ds/DisplaySurface.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "qelcore/CallLog.h"
#include "qelcore/Executor.h"
#include "qelcore/StringConversion.h"
#include "vf/PNGCompression.h"
#include "vf/VideoFrameAccess.h"
#include "vf/VideoFrameFactory.h"

namespace DS {
namespace {

using qelcore::geom::RectT;
using qelcore::classref::InterfaceRef;

// Used for a window with no recorded rectangle or an empty one.
constexpr int kDefaultWindowWidth = 64;
constexpr int kDefaultWindowHeight = 48;

// The two atomics are changed without the mutex, so a surface can be created or released whoever
// holds it.
struct Registry {
    std::mutex mutex;
    bool threaded = false;
    bool createFails = false;
    std::vector<testing::Monitor> monitors;
    std::map<HWND, RectT<int>> windows;
    std::vector<std::string> drawLog;
    std::string pngDir;
    // Manual drawing queue, and the shared drawing thread with its count of work in flight.
    std::deque<boost::function<void()>> manual;
    qelcore::threads::ExecutorRef thread;
    // Counts threaded work from just before it is posted until it has run and its captures are
    // gone. `idle` is signalled when this reaches zero.
    long inFlight = 0;
    std::condition_variable idle;
    std::atomic<long> liveSurfaces{0};
    std::atomic<int> nextSurfaceID{1};
};

std::vector<testing::Monitor> DefaultMonitors() {
    // A frame's duration in ticks: 254016000000 / 60 = 4233600000.
    const auto rate = qelmediatypes::FrameRate(254016000000LL / 60);
    // The second monitor starts where the first ends, at x 1920, and is 3200 - 1920 = 1280 wide.
    return {{{0, 0, 1920, 1080}, rate}, {{1920, 0, 3200, 720}, rate}};
}

Registry& TheRegistry() {
    // Never deleted, so a surface released late in shutdown can still lower the live count.
    static auto* r = [] {
        auto* created = new Registry;
        created->monitors = DefaultMonitors();
        return created;
    }();
    return *r;
}

void AppendDrawLog(std::string entry) {
    auto& r = TheRegistry();
    // The mutex is not recursive, so callers must not hold it already.
    std::lock_guard lock(r.mutex);
    r.drawLog.push_back(std::move(entry));
}

class QueueingExecutor : public DrawingExecutor {
public:
    explicit QueueingExecutor(bool threaded) : threaded_(threaded) {}
    bool QueueWork(boost::function<void()> work, int /*priority*/) override {
        auto& r = TheRegistry();
        if (!work) return false;
        if (!threaded_) {
            std::lock_guard lock(r.mutex);
            r.manual.push_back(std::move(work));
            return true;
        }
        // A local reference lets the post happen outside the lock and keeps the executor alive
        // even if ResetSurfaces takes it out of the registry meanwhile.
        qelcore::threads::ExecutorRef thread;
        {
            std::lock_guard lock(r.mutex);
            // Made on first use and under the lock, so callers racing here share one thread. After
            // a reset the next work makes a new one.
            if (!r.thread) r.thread = qelcore::threads::CreateAsyncThreadedExecutor("DS.Drawing", 1, 0);
            thread = r.thread;
            // Counted before posting; otherwise the task could finish first, or WaitForDrawingIdle
            // could return with work already on its way.
            ++r.inFlight;
        }
        const bool posted = thread->Post([work = std::move(work)]() mutable {
            qelcore::threads::detail::RunTaskLogged([&] { work(); }, "DS::DrawingExecutor");
            work.clear();  // the work's captures go before the drawing is counted idle
            auto& reg = TheRegistry();
            std::lock_guard lock(reg.mutex);
            if (--reg.inFlight == 0) reg.idle.notify_all();
        });
        // Work that was refused will never lower the count itself, so it is taken back here;
        // otherwise a waiter would never wake.
        if (!posted) {
            std::lock_guard lock(r.mutex);
            if (--r.inFlight == 0) r.idle.notify_all();
        }
        return posted;
    }

private:
    const bool threaded_;
};

}  // namespace

// Serves both window and full-screen surfaces. The mutex guards the state and lastThread, so code
// that reaches them through the accessors must lock mutex() first. The executor holds no reference
// to its surface, so queued work must carry its own.
class Surface : public qelcore::classref::Unknown, public ISurface, public IFullScreenSurface {
public:
    Surface(bool fullScreen, int width, int height)
        : fullScreen_(fullScreen), id_(TheRegistry().nextSurfaceID++),
          executor_(std::make_shared<QueueingExecutor>(TheRegistry().threaded)) {
        Resize(width, height);
        ++TheRegistry().liveSurfaces;
    }
    ~Surface() override { --TheRegistry().liveSurfaces; }

    void* QueryMap(const qelcore::utility::Guid& iid) override {
        // The class always derives from both interfaces, but a window surface doesn't admit to the
        // full-screen one.
        if (fullScreen_) return qelcore::classref::QueryInterfaces<ISurface, IFullScreenSurface>(this, iid);
        return qelcore::classref::QueryInterfaces<ISurface>(this, iid);
    }

    DrawingExecutorPtr GetDrawingExecutor() override { return executor_; }
    RectT<int> GetDisplaySize(bool) const override {
        std::lock_guard lock(mutex_);
        return {0, 0, state_.width, state_.height};
    }
    void SetDisplaySize(const RectT<int>& size) override {
        // Ignored rather than reported, so the old size and pixels stay. Otherwise only width and
        // height count: (100, 50, 300, 150) gives 200 by 100.
        if (size.IsEmpty()) return;
        std::lock_guard lock(mutex_);
        Resize(size.Width(), size.Height());
    }
    float GetDisplayScaleFactor(bool) const override { return 1.0f; }
    PixelFormatVector GetPreferredPixelFormats() const override {
        return {qelmediatypes::kPixelFormat_BGRA_4444_8u};
    }
    void Update() override {
        std::lock_guard lock(mutex_);
        ++state_.updateCount;
    }
    void Show(bool) override {
        std::lock_guard lock(mutex_);
        ++state_.showCount;
    }
    void Hide(bool) override {
        std::lock_guard lock(mutex_);
        ++state_.hideCount;
    }

    int id() const { return id_; }
    std::mutex& mutex() const { return mutex_; }
    testing::SurfaceState& state() { return state_; }
    std::string lastThread;

private:
    // The caller holds the mutex, except in the constructor, where nobody else has the object yet.
    // Earlier drawing is lost, as the buffer is zeroed: 64 by 48 gives 12288 bytes.
    void Resize(int width, int height) {
        state_.width = width;
        state_.height = height;
        state_.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    }

    const bool fullScreen_;
    const int id_;
    DrawingExecutorPtr executor_;
    mutable std::mutex mutex_;
    testing::SurfaceState state_;
};

namespace {

// Null for an empty reference or another implementation of ISurface; callers then have nothing to
// draw on.
Surface* SurfaceOf(const SurfaceRef& ref) { return ref ? dynamic_cast<Surface*>(ref.Get()) : nullptr; }

/// A view rectangle in pixels of a `width` × `height` area; all four 0 means the whole.
RectT<int> ToPixels(const ViewRect& r, int width, int height) {
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) return {0, 0, width, height};
    // Each edge is rounded on its own, so rectangles sharing an edge meet without a gap. On a
    // 64-pixel side, 0.25 to 0.75 becomes 16 to 48, and 1.5 is clamped to 64.
    auto px = [](float v, int side) { return std::clamp(int(std::lround(v * float(side))), 0, side); };
    return {px(r.left, width), px(r.top, height), px(r.right, width), px(r.bottom, height)};
}

}  // namespace

// The reference keeps the surface alive for the length of the session.
struct DrawingSession::State {
    SurfaceRef surface;
    bool open = true;
};

DrawingSession::DrawingSession(const SurfaceRef& surface) : state_(std::make_unique<State>()) {
    state_->surface = surface;
    qelcore::testing::LogCall("DS::DrawingSession::DrawingSession()");
    if (auto* s = SurfaceOf(surface)) {
        std::lock_guard lock(s->mutex());
        // Counts sessions ever opened, not those open now; Close uses it in the dump's file name.
        ++s->state().sessionCount;
        s->lastThread = qelcore::threads::testing::GetCurrentThreadName();
    }
}

DrawingSession::~DrawingSession() { Close(); }

void DrawingSession::DrawFilledRectangle(const ViewRect& rect, const Color8& color) {
    // Logged before the checks, so a call that draws nothing, even after Close, still shows in the
    // log.
    AppendDrawLog("DrawFilledRectangle");
    auto* s = SurfaceOf(state_->surface);
    if (!s || !state_->open) return;
    std::lock_guard lock(s->mutex());
    auto& st = s->state();
    const auto px = ToPixels(rect, st.width, st.height);
    for (int y = px.top; y < px.bottom; ++y)
        for (int x = px.left; x < px.right; ++x) {
            // Rows are packed without padding, four bytes to a pixel, blue first. At width 64,
            // pixel (3, 2) starts at (2 * 64 + 3) * 4 = 524.
            uint8_t* p = &st.pixels[(size_t(y) * st.width + x) * 4];
            p[0] = color.blue;
            p[1] = color.green;
            p[2] = color.red;
            p[3] = 255;
        }
}

void DrawingSession::DrawVideoFrame(const InterfaceRef<MF::IVideoFrame>& frame, bool, const ViewRect& source,
                                    FieldDisplay field, qelmediatypes::RenderQuality, const ViewRect& destination,
                                    const Color8&, const std::shared_ptr<VRDrawingContext>&,
                                    const qelmediatypes::color::ColorManagementSettings&) {
    // Logs the field asked for, before a progressive frame is switched to both fields below.
    AppendDrawLog("DrawVideoFrame(field " + std::to_string(int(field)) + ")");
    auto* s = SurfaceOf(state_->surface);
    if (!s || !state_->open || !frame) return;
    const auto format = frame->GetPixelFormat();
    if (!(format == qelmediatypes::kPixelFormat_BGRA_4444_8u)) return;
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame);
    if (!memory) return;
    const auto bounds = frame->GetBounds();
    const int fw = bounds.Width(), fh = bounds.Height();
    const int64_t rowBytes = memory->GetRowBytes();
    // Each row must hold four bytes per pixel and all rows must fit in the frame's memory, which
    // keeps the reads below within bounds. A frame 1920 wide needs at least 7680 bytes a row.
    if (fw <= 0 || fh <= 0 || rowBytes < int64_t(fw) * 4 || uint64_t(rowBytes) * uint64_t(fh) > memory->GetSizeInBytes())
        return;
    const uint8_t* src = memory->GetPixels();
    // A progressive frame has no fields to pick from: it is always shown whole.
    const auto own = frame->GetFieldType();
    if (own != qelmediatypes::kFieldType_UpperFirst && own != qelmediatypes::kFieldType_LowerFirst)
        field = kFieldDisplay_Both;

    // Held for the whole blend, so SetDisplaySize can't replace the buffer in the middle of it.
    std::lock_guard lock(s->mutex());
    auto& st = s->state();
    const auto from = ToPixels(source, fw, fh);
    const auto to = ToPixels(destination, st.width, st.height);
    // Also keeps the divisions by the target's height and width below from dividing by zero.
    if (from.IsEmpty() || to.IsEmpty()) return;
    for (int y = to.top; y < to.bottom; ++y) {
        int sy = from.top + int(int64_t(y - to.top) * from.Height() / to.Height());
        // One field: the field's own lines only, each shown twice.
        if (field == kFieldDisplay_First) sy &= ~1;
        else if (field == kFieldDisplay_Second) sy = std::min(sy | 1, from.bottom - 1);
        for (int x = to.left; x < to.right; ++x) {
            const int sx = from.left + int(int64_t(x - to.left) * from.Width() / to.Width());
            const uint8_t* sp = src + sy * rowBytes + sx * 4;
            uint8_t* dp = &st.pixels[(size_t(y) * st.width + x) * 4];
            const unsigned a = sp[3];
            // Adding 127 rounds to the nearest value. Source 201 with alpha 128 over 100 gives
            // (25728 + 12700 + 127) / 255 = 151.
            for (int c = 0; c < 3; ++c) dp[c] = uint8_t((sp[c] * a + dp[c] * (255 - a) + 127) / 255);
            // An opaque pixel stays opaque: 128 + 255 * 127 / 255 = 255.
            dp[3] = uint8_t(a + dp[3] * (255 - a) / 255);
        }
    }
}

void DrawingSession::DrawDebugText(const std::string& text, const ViewRect&) {
    AppendDrawLog("DrawDebugText");
    auto* s = SurfaceOf(state_->surface);
    if (!s || !state_->open) return;
    std::lock_guard lock(s->mutex());
    s->state().lastDebugText = text;
}

void DrawingSession::Close() {
    if (!state_ || !state_->open) return;
    // Set first, so the destructor's Close after an explicit one does nothing, and later draw
    // calls leave the surface alone.
    state_->open = false;
    auto* s = SurfaceOf(state_->surface);
    std::string dir;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // Read when the session closes, so a directory set while it was open still takes effect.
        dir = r.pngDir;
    }
    if (!s || dir.empty()) return;
    testing::SurfaceState copy;
    {
        std::lock_guard lock(s->mutex());
        // Copied so that the surface isn't locked while the PNG is made and written.
        copy = s->state();
    }
    if (copy.width <= 0 || copy.height <= 0) return;
    VF::VideoFrameRef dump;
    if (VF::CreateVideoFrame(qelmediatypes::kPixelFormat_BGRA_4444_8u, uint32_t(copy.width), uint32_t(copy.height),
                             qelmediatypes::kPixelAspectRatio_Square, MF::WorkingSpace::OR709, true, false, dump) != 0)
        return;
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(dump);
    // Copied row by row, because the frame's rows may be longer than the packed rows of the
    // surface.
    for (int y = 0; y < copy.height; ++y)
        std::memcpy(memory->GetPixels() + y * memory->GetRowBytes(), &copy.pixels[size_t(y) * copy.width * 4],
                    size_t(copy.width) * 4);
    const std::string path = dir + "/surface-" + std::to_string(s->id()) + "-" + std::to_string(copy.sessionCount) + ".png";
    VF::CompressPNG(qelcore::string::UTF8to16(path), dump);
}

SurfaceRef CreateDisplaySurface(HWND window, void* /*device*/, bool flag) {
    qelcore::testing::LogCall(std::string("DS::CreateDisplaySurface(") + (window ? "window" : "null") + ", null, " +
                              (flag ? "true" : "false") + ")");
    auto& r = TheRegistry();
    RectT<int> rect{0, 0, kDefaultWindowWidth, kDefaultWindowHeight};
    {
        std::lock_guard lock(r.mutex);
        if (window == nullptr || r.createFails) return {};
        if (auto it = r.windows.find(window); it != r.windows.end() && !it->second.IsEmpty()) rect = it->second;
    }
    return qelcore::classref::RefTo<ISurface>(qelcore::classref::MakeObject<Surface>(false, rect.Width(), rect.Height()));
}

SurfaceRef CreateFullScreenDisplaySurface(int index, void* /*device*/) {
    qelcore::testing::LogCall("DS::CreateFullScreenDisplaySurface(" + std::to_string(index) + ", null)");
    // Fetched before locking, since GetMonitorSize takes the same mutex and would deadlock inside
    // the block.
    const auto bounds = GetMonitorSize(index);
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // Empty bounds cover both an unknown index and a monitor with an empty rectangle.
        if (r.createFails || bounds.IsEmpty()) return {};
    }
    return qelcore::classref::RefTo<ISurface>(qelcore::classref::MakeObject<Surface>(true, bounds.Width(), bounds.Height()));
}

int MonitorCount() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return int(r.monitors.size());
}

RectT<int> GetMonitorSize(int index) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (index < 0 || size_t(index) >= r.monitors.size()) return {};
    return r.monitors[size_t(index)].bounds;
}

qelmediatypes::FrameRate GetMonitorFrameRate(int index) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (index < 0 || size_t(index) >= r.monitors.size()) return qelmediatypes::FrameRate{};
    return r.monitors[size_t(index)].frameRate;
}

int FindNearestMonitorIndex(HWND window) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (r.monitors.empty()) return -1;
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return 0;
    const auto w = it->second;
    int best = 0;
    // Starting below zero lets the first monitor win even without overlap, so a window off every
    // monitor gives index 0.
    int64_t bestArea = -1;
    for (size_t i = 0; i < r.monitors.size(); ++i) {
        const auto& m = r.monitors[i].bounds;
        // Clamped at 0, because two negative gaps would multiply to a positive area.
        const int64_t iw = std::max(0, std::min(w.right, m.right) - std::max(w.left, m.left));
        const int64_t ih = std::max(0, std::min(w.bottom, m.bottom) - std::max(w.top, m.top));
        // Strictly greater, so a tie goes to the lower index. With the default monitors, a window
        // from x 1800 to 2100, 100 high, overlaps them by 12000 and 18000 pixels and gives index
        // 1.
        if (iw * ih > bestArea) {
            bestArea = iw * ih;
            best = int(i);
        }
    }
    return best;
}

namespace testing {

void SetThreadedDrawing(bool threaded) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.threaded = threaded;
}

size_t RunDrawingTasks() {
    auto& r = TheRegistry();
    size_t count = 0;
    for (;;) {
        // Declared inside the loop, so one task's captures are released before the next task
        // starts.
        boost::function<void()> work;
        {
            // The lock covers only the removal. Running work may therefore queue more, which this
            // same call also runs and counts.
            std::lock_guard lock(r.mutex);
            if (r.manual.empty()) return count;
            work = std::move(r.manual.front());
            r.manual.pop_front();
        }
        qelcore::threads::detail::RunTaskLogged([&] { work(); }, "DS::DrawingExecutor");
        ++count;
    }
}

size_t GetPendingDrawingTaskCount() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.manual.size() + size_t(r.inFlight);
}

void WaitForDrawingIdle() {
    auto& r = TheRegistry();
    std::unique_lock lock(r.mutex);
    // Waits for threaded work only; work parked for RunDrawingTasks doesn't hold it up.
    r.idle.wait(lock, [&] { return r.inFlight == 0; });
}

void SetMonitors(std::vector<Monitor> monitors) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Surfaces that already exist keep their size; the new list counts for later creations and
    // lookups.
    r.monitors = std::move(monitors);
}

void SetWindowRect(HWND window, const RectT<int>& rect) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A surface reads this when it is created, so changing it later doesn't resize the surface.
    r.windows[window] = rect;
}

void SetCreateFails(bool fails) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.createFails = fails;
}

SurfaceState GetSurfaceState(const SurfaceRef& surface) {
    auto* s = SurfaceOf(surface);
    if (!s) return {};
    std::lock_guard lock(s->mutex());
    return s->state();
}

std::string GetLastDrawingThreadName(const SurfaceRef& surface) {
    auto* s = SurfaceOf(surface);
    if (!s) return {};
    std::lock_guard lock(s->mutex());
    return s->lastThread;
}

std::vector<std::string> GetDrawLog() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.drawLog;
}

long LiveSurfaceCount() { return TheRegistry().liveSurfaces.load(); }

void SetPngDumpDirectory(const std::string& directory) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.pngDir = directory;
}

void ResetSurfaces() {
    auto& r = TheRegistry();
    qelcore::threads::ExecutorRef thread;
    std::deque<boost::function<void()>> dropped;
    {
        std::lock_guard lock(r.mutex);
        // Both are moved out under the lock and disposed of after it, because a task that is just
        // finishing needs the mutex to lower inFlight.
        thread = std::move(r.thread);
        dropped.swap(r.manual);
    }
    if (thread) thread->Stop();  // runs nothing more; the work it held goes with it
    thread.reset();
    dropped.clear();  // outside the lock: dropped work may release surfaces
    std::lock_guard lock(r.mutex);
    // Posted work that never ran can't lower the count itself, so it is forced to zero and waiters
    // are woken.
    r.inFlight = 0;
    r.idle.notify_all();
    // The live count and the next surface id are left alone: surfaces may outlive the reset, and
    // new ids must not repeat old ones in dump names.
    r.threaded = false;
    r.createFails = false;
    r.monitors = DefaultMonitors();
    r.windows.clear();
    r.drawLog.clear();
    r.pngDir.clear();
}

}  // namespace testing

}  // namespace DS
