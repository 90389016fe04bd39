#pragma once

#include <cstdint>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <tbs/Export.h>

#include "ds/DisplaySurface.h"
#include "qelcore/Geometry.h"
#include "qelcore/PlatformTypes.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/RenderQuality.h"
#include "qelplayer/VideoFrame.h"
#include "qelui/Drawbot.h"

namespace tbs {

class DisplaySurfaceWrapperImpl;
TBS_API void intrusive_ptr_add_ref(DisplaySurfaceWrapperImpl* impl);
TBS_API void intrusive_ptr_release(DisplaySurfaceWrapperImpl* impl);

/// The library's display surfaces: video frames shown in a window or full screen on a
/// monitor, with an optional overlay. Made only by the two factories; the caller deletes what
/// they answer. Copies share one surface.
class TBS_API DisplaySurfaceWrapper {
public:
    using DisplayConfigurationChangedSignal = boost::signals2::signal<void()>;
    /// Draws over every frame (the drawbot, then width and height of the display).
    using DrawOverlayCallback = boost::function<void(qelui::drawbot::Drawbot*, float, float)>;

    /// Emitted, on the delivering thread, when the display library reports a changed display
    /// configuration while the display step is up. Exists from load to unload.
    static DisplayConfigurationChangedSignal& GetDisplayConfigurationChangedSignal();

    /// A surface in `window`; null for a null window or when no surface can be made.
    static DisplaySurfaceWrapper* CreateSurface(HWND window);
    /// A full-screen surface on monitor `index`, shown at once; null when none can be made.
    static DisplaySurfaceWrapper* CreateFullScreenSurface(int index);

    static int GetMonitorCount();
    static qelcore::geom::RectT<int> GetMonitorSize(int index);
    static qelmediatypes::FrameRate GetMonitorFrameRate(int index);
    static int FindNearestMonitorID(HWND window);
    /// The mean fill-request time (ms) of the last 64 frames collected, truncated.
    static int GetAverageFillRequestTime();

    DisplaySurfaceWrapper(const DisplaySurfaceWrapper& other);
    DisplaySurfaceWrapper& operator=(const DisplaySurfaceWrapper& other);
    virtual ~DisplaySurfaceWrapper();

    /// Queues a draw of `frame` (may be null: the surface is cleared) and answers whether one
    /// was queued; the frame is remembered for UpdateWindow either way. Never waits for drawing.
    bool SetVideoFrame(const qelplayer::VideoFrameData* frame, qelmediatypes::FieldType fieldType,
                       qelmediatypes::RenderQuality quality, bool draw);
    /// Refreshes the surface and draws the last frame again.
    void UpdateWindow();
    void EnableDrawing(bool enable);
    bool IsDrawingEnabled() const;
    /// Replaces the overlay; an empty function removes it.
    void SetDrawOverlayCallback(const DrawOverlayCallback& callback);

    qelcore::geom::RectT<int> GetDisplaySize() const;
    void SetDisplaySize(const qelcore::geom::RectT<int>& size);
    float GetDisplayScaleFactor() const;
    DS::PixelFormatVector GetPreferredPixelFormats() const;
    /// Nanoseconds from the request to the end of the last completed draw (0 before the first).
    int64_t GetMeasuredDrawLatency() const;

    /// The display library's surface (empty never, for a wrapper the factories answered).
    DS::SurfaceRef GetSurface() const;

protected:
    DisplaySurfaceWrapper();

private:
    boost::intrusive_ptr<DisplaySurfaceWrapperImpl> impl_;
};

}  // namespace tbs
