/*
 * Shows video frames on a window or a full-screen monitor through a surface, with an optional
 * application-drawn overlay and debug text on top. Wrappers are thin handles that share one
 * reference-counted implementation. A frame comes in on the caller's thread, is remembered as the
 * last frame, and is queued to the surface's executor, where the actual drawing happens; a window
 * update queues the remembered frame again. Two locks split the work: one guards the state that
 * callers change, the other serialises draws. A surface has to be attached before anything can be
 * queued.
 */
#include <tbs/DisplaySurfaceWrapper.h>
#include <tbs/VideoFrameWrapper.h>

#include "video/DisplaySurfaceWrapper.h"

#include <atomic>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "mf/PlatformWindowManager.h"
#include "ml/DisplayColorManagement.h"
#include "qelcore/Clock.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/RecursiveMutex.h"
#include "qelcore/RefCountedObject.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/VideoDescriptions.h"
#include "video/OverlayFrame.h"

namespace tbs {

using qelcore::classref::InterfaceRef;
using qelcore::threads::RecursiveMutexGuard;
using qelcore::utility::HighPrecisionTime;
using TimeStamp = HighPrecisionTime::TimeStamp;

// The counter is allocated once and never deleted, so it stays usable while other statics are
// being destroyed at exit. All surfaces share it, and it rolls over the last 64 values.
qelcore::debug::DebugStatisticCounterRolling<double>& FillRequestTimeStatistic() {
    static auto* statistic = new qelcore::debug::DebugStatisticCounterRolling<double>(64);
    return *statistic;
}

namespace {

// Subtracts the smaller stamp from the larger, so the result cannot wrap whichever of the two was
// taken first.
uint64_t AbsDiff(TimeStamp a, TimeStamp b) { return a > b ? a - b : b - a; }

std::string Narrow(const qelcore::UTF16String& text) { return qelcore::string::UTF16toStdString(text); }

/// The field display for a requested field type and the frame's own (empty frame: both).
DS::FieldDisplay ChooseFieldDisplay(const InterfaceRef<MF::IVideoFrame>& frame, qelmediatypes::FieldType requested) {
    if (!frame || requested == qelmediatypes::kFieldType_Progressive) return DS::kFieldDisplay_Both;
    const auto own = frame->GetFieldType();
    // Only the values 1 and 2 name a single field. The request wins only when both sides are
    // single fields: requested 1 with own 2 gives First. Otherwise the frame's own type decides:
    // requested 1 on a frame whose type is neither 1 nor 2 gives Both, and a non-progressive
    // request outside 1 and 2 on a frame of type 2 gives Second.
    auto isField = [](int t) { return t == 1 || t == 2; };
    const int chosen = isField(requested) && isField(own) ? int(requested) : int(own);
    if (chosen == 1) return DS::kFieldDisplay_First;
    if (chosen == 2) return DS::kFieldDisplay_Second;
    return DS::kFieldDisplay_Both;
}

}  // namespace

class DisplaySurfaceWrapperImpl : public qelcore::utility::RefCountedObject {
public:
    // Statistics and text are separate switches: with both flags set, fill times are still
    // collected but no text is drawn. debugText_ reads debugStatistics_, so that field must stay
    // declared before it. The draw time starts at construction, which makes the first frame rate
    // shown the interval since then.
    DisplaySurfaceWrapperImpl()
        : debugStatistics_(qelcore::debug::GetDebugFlag("EnableDogEars", false)),
          debugText_(debugStatistics_ && !qelcore::debug::GetDebugFlag("EnableDogEarsForScripting", false)),
          lastDrawTime_(HighPrecisionTime::GetCurrentTimeStamp()) {}

    // Runs when the last reference goes, which can be on the drawing thread if a queued draw
    // outlived the wrappers. Disabling first hides a full-screen surface while surface_ is still
    // held.
    ~DisplaySurfaceWrapperImpl() override {
        EnableDrawing(false);
        if (window_ != nullptr) MF::PlatformWindowManager::RemoveDependency(window_);
    }

    void SetWindow(HWND window) {
        window_ = window;
        MF::PlatformWindowManager::Register(window);
    }

    // A null surface changes nothing and returns false. surface_ and executor_ are written without
    // lock_: both factory functions attach before they hand the wrapper out, and afterwards the
    // members are only read. The executor is fetched before drawing is enabled because a draw
    // needs both.
    bool AttachSurface(DS::SurfaceRef surface) {
        if (!surface) return false;
        surface_ = std::move(surface);
        executor_ = surface_->GetDrawingExecutor();
        EnableDrawing(true);
        return true;
    }

    const DS::SurfaceRef& GetSurface() const { return surface_; }

    // Only a change of the flag reaches Show or Hide, so repeated calls with the same value do
    // nothing. For a surface without the full-screen interface just the flag changes. Draws
    // already queued are not removed; each checks the flag again when it runs.
    void EnableDrawing(bool enable) {
        RecursiveMutexGuard guard(lock_, "tbs::DisplaySurfaceWrapperImpl::EnableDrawing");
        if (!guard || enable == drawingEnabled_) return;
        drawingEnabled_ = enable;
        if (auto fullScreen = qelcore::classref::Query<DS::IFullScreenSurface>(surface_)) {
            if (enable) fullScreen->Show(false);
            else fullScreen->Hide(false);
        }
    }

    bool IsDrawingEnabled() {
        RecursiveMutexGuard guard(lock_, "tbs::DisplaySurfaceWrapperImpl::IsDrawingEnabled");
        // A lock that could not be taken reads as disabled.
        return guard && drawingEnabled_;
    }

    // The copy is made before the swap, so a copy that throws leaves the current overlay in place.
    // A draw that has already taken its own copy of the old function may still call it after this
    // returns.
    void SetDrawOverlayCallback(const DisplaySurfaceWrapper::DrawOverlayCallback& callback) {
        RecursiveMutexGuard guard(lock_, "tbs::DisplaySurfaceWrapperImpl::SetDrawOverlayCallback");
        if (!guard) return;
        DisplaySurfaceWrapper::DrawOverlayCallback replacement(callback);
        overlay_.swap(replacement);
        // `replacement` now holds the old function and goes while the lock is held.
    }

    bool SetVideoFrame(const qelplayer::VideoFrameData* data, qelmediatypes::FieldType fieldType,
                       qelmediatypes::RenderQuality quality, bool draw) {
        // Taken before the conversion, so the measured latency includes the time spent converting
        // the frame.
        const TimeStamp requested = HighPrecisionTime::GetCurrentTimeStamp();
        auto frame = ToFrameworkVideoFrame(data);
        if (debugStatistics_ && data != nullptr && data->GetHeader() != nullptr)
            FillRequestTimeStatistic().AddValue(double(data->GetHeader()->fillRequestTimeMs));
        // With draw false the frame is still recorded, so a later UpdateWindow can show it. True
        // means that a draw was queued, not that it has finished.
        return DrawFrameAsync(requested, frame, ChooseFieldDisplay(frame, fieldType), quality, draw);
    }

    // Holds lock_ while DrawFrameAsync takes it again on the same thread, which is why the mutex
    // must be recursive. The frame argument refers to lastFrame_ itself; the outer guard keeps
    // that member unchanged until the queued task has its own copy.
    void UpdateWindow() {
        if (!surface_) return;
        RecursiveMutexGuard guard(lock_, "tbs::DisplaySurfaceWrapperImpl::UpdateWindow");
        if (!guard) return;
        surface_->Update();
        if (drawingEnabled_)
            DrawFrameAsync(HighPrecisionTime::GetCurrentTimeStamp(), lastFrame_, lastFieldDisplay_, lastQuality_, true);
    }

    int64_t GetMeasuredDrawLatency() const { return latency_.load(); }

private:
    bool DrawFrameAsync(TimeStamp requested, const InterfaceRef<MF::IVideoFrame>& frame, DS::FieldDisplay field,
                        qelmediatypes::RenderQuality quality, bool draw) {
        // The state lock is never held across a draw, so recording the frame and reading the
        // flag do not wait for one that is running.
        bool enabled = false;
        {
            RecursiveMutexGuard guard(lock_, "tbs::DisplaySurfaceWrapperImpl::DrawFrameAsync");
            // If the lock fails, nothing is recorded and enabled stays false, so no draw is queued
            // either.
            if (guard) {
                lastQuality_ = quality;
                lastFieldDisplay_ = field;
                lastFrame_ = frame;
                enabled = drawingEnabled_;
            }
        }
        bool queued = false;
        if (executor_ && enabled && draw) {
            // Keeps the implementation alive until the task has run, even if every wrapper is
            // destroyed in the meantime.
            boost::intrusive_ptr<DisplaySurfaceWrapperImpl> self(this);
            queued = executor_->QueueWork(
                [self, requested, frameCopy = InterfaceRef<MF::IVideoFrame>(frame), field, quality, draw]() mutable {
                    // The frame is released before the reference to the implementation, so nothing
                    // is left to do once that reference may have been the last.
                    self->DrawFrameDisplayThread(requested, frameCopy, field, quality, draw);
                    frameCopy = {};
                    self.reset();  // may destroy the implementation, here on the drawing thread
                },
                0);
        }
        return queued;
    }

    void DrawFrameDisplayThread(TimeStamp requested, const InterfaceRef<MF::IVideoFrame>& frame,
                                DS::FieldDisplay field, qelmediatypes::RenderQuality quality, bool draw) {
        // One draw at a time, under a lock of its own: the application's calls take only the
        // state lock, which a draw holds just long enough to read the flag and the overlay.
        RecursiveMutexGuard drawGuard(drawLock_, "tbs::DisplaySurfaceWrapperImpl::DrawFrameDisplayThread");
        if (!drawGuard) return;
        // The task's own reference is the last one when every wrapper has gone.
        if (GetRefCount() <= 1 || !draw) return;
        DisplaySurfaceWrapper::DrawOverlayCallback overlay;
        {
            RecursiveMutexGuard guard(lock_, "tbs::DisplaySurfaceWrapperImpl::DrawFrameDisplayThread");
            // Drawing may have been disabled between queueing and now. Once past this check, a
            // draw runs to its end even if the flag changes.
            if (!guard || !drawingEnabled_) return;
            // A copy runs: the callback may replace or remove the stored one while it draws.
            overlay = overlay_;
        }

        const auto size = surface_->GetDisplaySize(true);
        InterfaceRef<MF::IVideoFrame> overlayFrame;
        // The application's function runs before the drawing session opens, so an exception from
        // it leaves no session half drawn. It runs with drawLock_ held but without lock_, so other
        // threads can still change state meanwhile.
        if (overlay) {
            const float scale = surface_->GetDisplayScaleFactor(true);
            RenderOverlayFrame(overlay, float(size.right), float(size.bottom), scale, overlayFrame);
        }
        const bool colorManaged = ML::IsEnabledDisplayColorManagement();

        DS::DrawingSession session(surface_);
        const DS::Color8 black{};
        // The order of these calls is the stacking order: background, video, overlay, then debug
        // text.
        session.DrawFilledRectangle(DS::ViewRect{}, black);
        session.DrawVideoFrame(frame, colorManaged, DS::kUnityView, field, quality, DS::kUnityView, black, {},
                               qelmediatypes::color::ColorManagementSettings{});
        // Empty when there is no callback or when RenderOverlayFrame had nothing to render, for
        // example on a display less than one pixel wide.
        if (overlayFrame)
            session.DrawVideoFrame(overlayFrame, colorManaged, DS::kUnityView, DS::kFieldDisplay_First, quality,
                                   DS::kUnityView, black, {}, qelmediatypes::color::ColorManagementSettings{});
        const TimeStamp now = HighPrecisionTime::GetCurrentTimeStamp();
        if (debugText_)
            session.DrawDebugText(BuildDebugText(size, quality, field, frame, lastDrawTime_, now), DS::ViewRect{});
        // Nanoseconds from the request to this point, so waiting in the queue and rendering the
        // overlay count, but closing the session does not. The previous draw time is replaced only
        // after the debug text has used it.
        latency_.store(int64_t(HighPrecisionTime::ConvertToNanos(AbsDiff(now, requested))));
        lastDrawTime_ = now;
        session.Close();
    }

public:
    // Works only from its arguments and the shared fill-time counter, so it needs no lock. An
    // empty frame yields just the display lines at the top.
    static std::string BuildDebugText(const qelcore::geom::RectT<int>& size, qelmediatypes::RenderQuality quality,
                                      DS::FieldDisplay field, const InterfaceRef<MF::IVideoFrame>& frame,
                                      TimeStamp lastDraw, TimeStamp now) {
        std::ostringstream out;
        out << std::fixed << std::setprecision(6);
        out << "Display Size: (" << size.right << " x " << size.bottom << ")\r\n";
        out << "Quality: " << Narrow(qelmediatypes::RenderQualityDescription(quality)) << ",  Field: ";
        if (field == DS::kFieldDisplay_First) out << "First";
        else if (field == DS::kFieldDisplay_Second) out << "Second";
        else if (field == DS::kFieldDisplay_Both) out << "Both";
        out << "\r\n";
        // Equal stamps would divide by zero, so the line is left out. Otherwise the rate is the
        // inverse of the interval in seconds: 20,000,000 ns gives 0.02 s and prints 50.000000 fps.
        if (lastDraw != now) {
            const double t = double(HighPrecisionTime::ConvertToNanos(AbsDiff(now, lastDraw)));
            out << "Display Frame Rate: " << 1.0 / (t / 1e9) << " fps\r\n";
        }
        if (frame) {
            // The framework's frames report neither a description text nor a render time, so
            // those two lines never appear.
            auto& statistic = FillRequestTimeStatistic();
            out << "FillRequest Time (msec, 64 Frames):" << " avg: " << statistic.GetMean()
                << " / min: " << statistic.GetMin() << " / max: " << statistic.GetMax() << "\r\n";
            out << "\r\n";
            const auto bounds = frame->GetBounds();
            out << "Frame Bounds: (" << bounds.right << " x " << bounds.bottom << ")\r\n";
            out << "PAR: " << Narrow(qelmediatypes::PixelAspectRatioDescription(frame->GetPixelAspectRatio())) << "\r\n";
            out << "PF: " << Narrow(qelmediatypes::PixelFormatDescription(frame->GetPixelFormat())) << "\r\n";
            out << "Field: " << Narrow(qelmediatypes::FieldTypeDescription(frame->GetFieldType(), 1)) << "\r\n";
        }
        return out.str();
    }

private:
    // Stays null for full-screen surfaces, which makes the destructor skip the window manager.
    HWND window_ = nullptr;
    DS::SurfaceRef surface_;
    DS::DrawingExecutorPtr executor_;
    const bool debugStatistics_;
    const bool debugText_;
    DisplaySurfaceWrapper::DrawOverlayCallback overlay_;
    TimeStamp lastDrawTime_;  // guarded by drawLock_
    // Atomic so that callers can read it without waiting for a draw; 0 until the first draw
    // completes its measurement.
    std::atomic<int64_t> latency_{0};
    // Where both locks are held, this one is taken first and lock_ inside it. Taking them in the
    // opposite order could deadlock.
    qelcore::threads::RecursiveMutex drawLock_;
    qelcore::threads::RecursiveMutex lock_;  // the flag, the overlay and the last frame
    // Starts false so that the enable in AttachSurface counts as a change and shows a full-screen
    // surface.
    bool drawingEnabled_ = false;
    // Holds a reference to the most recent frame until the next one replaces it, even when that
    // frame was never drawn.
    InterfaceRef<MF::IVideoFrame> lastFrame_;
    DS::FieldDisplay lastFieldDisplay_ = DS::kFieldDisplay_Both;
    qelmediatypes::RenderQuality lastQuality_ = qelmediatypes::kRenderQuality_Draft;
};

// The cast selects the base class overload. Without it the call would match this very function and
// recurse without end; the same holds for the release below.
void intrusive_ptr_add_ref(DisplaySurfaceWrapperImpl* impl) {
    intrusive_ptr_add_ref(static_cast<const qelcore::utility::RefCountedObject*>(impl));
}
void intrusive_ptr_release(DisplaySurfaceWrapperImpl* impl) {
    intrusive_ptr_release(static_cast<const qelcore::utility::RefCountedObject*>(impl));
}

DisplaySurfaceWrapper::DisplaySurfaceWrapper() : impl_(new DisplaySurfaceWrapperImpl) {}
// Copies share one implementation, so disabling drawing or setting an overlay through one copy
// affects the others.
DisplaySurfaceWrapper::DisplaySurfaceWrapper(const DisplaySurfaceWrapper& other) : impl_(other.impl_) {}
DisplaySurfaceWrapper& DisplaySurfaceWrapper::operator=(const DisplaySurfaceWrapper& other) {
    impl_ = other.impl_;  // adds the new reference before releasing the old
    return *this;
}
// Drops this wrapper's reference only; other copies or a queued draw can keep the implementation
// alive longer.
DisplaySurfaceWrapper::~DisplaySurfaceWrapper() = default;

// The caller owns the returned wrapper; null means there was no window or no surface could be
// created. The window is registered before the surface is attached, and on failure the deletion
// removes the dependency again through the implementation's destructor.
DisplaySurfaceWrapper* DisplaySurfaceWrapper::CreateSurface(HWND window) {
    auto* wrapper = new DisplaySurfaceWrapper;
    if (window == nullptr) {
        delete wrapper;
        return nullptr;
    }
    wrapper->impl_->SetWindow(window);
    if (!wrapper->impl_->AttachSurface(DS::CreateDisplaySurface(window, nullptr, false))) {
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}

DisplaySurfaceWrapper* DisplaySurfaceWrapper::CreateFullScreenSurface(int index) {
    auto* wrapper = new DisplaySurfaceWrapper;
    // The surface must also offer the full-screen interface, since EnableDrawing shows and hides
    // it through that. If only this second test fails, drawing is already enabled, and deleting
    // the wrapper turns it off again.
    if (!wrapper->impl_->AttachSurface(DS::CreateFullScreenDisplaySurface(index, nullptr)) ||
        !qelcore::classref::Query<DS::IFullScreenSurface>(wrapper->impl_->GetSurface())) {
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}

int DisplaySurfaceWrapper::GetMonitorCount() { return DS::MonitorCount(); }
qelcore::geom::RectT<int> DisplaySurfaceWrapper::GetMonitorSize(int index) { return DS::GetMonitorSize(index); }
qelmediatypes::FrameRate DisplaySurfaceWrapper::GetMonitorFrameRate(int index) { return DS::GetMonitorFrameRate(index); }
int DisplaySurfaceWrapper::FindNearestMonitorID(HWND window) { return DS::FindNearestMonitorIndex(window); }
// The cast drops the fraction, so a mean of 12.9 ms returns 12. The counter is fed only by
// surfaces created with debug statistics on, and it is not specific to one wrapper.
int DisplaySurfaceWrapper::GetAverageFillRequestTime() { return int(FillRequestTimeStatistic().GetMean()); }

bool DisplaySurfaceWrapper::SetVideoFrame(const qelplayer::VideoFrameData* frame, qelmediatypes::FieldType fieldType,
                                          qelmediatypes::RenderQuality quality, bool draw) {
    return impl_->SetVideoFrame(frame, fieldType, quality, draw);
}
void DisplaySurfaceWrapper::UpdateWindow() { impl_->UpdateWindow(); }
void DisplaySurfaceWrapper::EnableDrawing(bool enable) { impl_->EnableDrawing(enable); }
bool DisplaySurfaceWrapper::IsDrawingEnabled() const { return impl_->IsDrawingEnabled(); }
void DisplaySurfaceWrapper::SetDrawOverlayCallback(const DrawOverlayCallback& callback) {
    impl_->SetDrawOverlayCallback(callback);
}

// Without a surface the size is all zeros, and the accessors below follow the same pattern: scale
// 0, an empty format list, and a size change that is ignored.
qelcore::geom::RectT<int> DisplaySurfaceWrapper::GetDisplaySize() const {
    const auto& surface = impl_->GetSurface();
    return surface ? surface->GetDisplaySize(true) : qelcore::geom::RectT<int>{};
}
void DisplaySurfaceWrapper::SetDisplaySize(const qelcore::geom::RectT<int>& size) {
    if (const auto& surface = impl_->GetSurface()) surface->SetDisplaySize(size);
}
float DisplaySurfaceWrapper::GetDisplayScaleFactor() const {
    const auto& surface = impl_->GetSurface();
    return surface ? surface->GetDisplayScaleFactor(true) : 0.0f;
}
DS::PixelFormatVector DisplaySurfaceWrapper::GetPreferredPixelFormats() const {
    const auto& surface = impl_->GetSurface();
    return surface ? surface->GetPreferredPixelFormats() : DS::PixelFormatVector{};
}
int64_t DisplaySurfaceWrapper::GetMeasuredDrawLatency() const { return impl_->GetMeasuredDrawLatency(); }
DS::SurfaceRef DisplaySurfaceWrapper::GetSurface() const { return impl_->GetSurface(); }

}  // namespace tbs
