#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "mf/VideoFrame.h"
#include "qelcore/Allocator.h"
#include "qelcore/Geometry.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/PlatformTypes.h"
#include "qelmediatypes/ColorManagementSettings.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PixelFormat.h"
#include "qelmediatypes/RenderQuality.h"

// Display surfaces: a window's or a monitor's drawing area with its own BGRA buffer, drawn
// to only through a drawing session on the surface's drawing executor.
namespace DS {

/// Which lines of a frame are shown.
enum FieldDisplay : int32_t {
    kFieldDisplay_First = 0,
    kFieldDisplay_Second = 1,
    kFieldDisplay_Both = 2,
};

/// A rectangle in units of the whole (0..1 on each side).
using ViewRect = qelcore::geom::RectT<float>;
/// The whole of the frame or of the surface.
inline constexpr ViewRect kUnityView{0.0f, 0.0f, 1.0f, 1.0f};

struct Color8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

/// Queues work for the surface's drawing thread.
class DrawingExecutor {
public:
    virtual ~DrawingExecutor() = default;
    /// Answers false when the work was dropped (the surface's drawing has stopped).
    virtual bool QueueWork(boost::function<void()> work, int priority) = 0;
};
using DrawingExecutorPtr = std::shared_ptr<DrawingExecutor>;

using PixelFormatVector =
    std::vector<qelmediatypes::PixelFormat, qelcore::allocator::STLAllocator<qelmediatypes::PixelFormat>>;

class ISurface {
public:
    // Invented for the stand-in: the display library's id of this interface is not known.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4501}");

    virtual DrawingExecutorPtr GetDrawingExecutor() = 0;
    /// The drawing area in pixels (the flag asks for device pixels; the stand-in has no others).
    virtual qelcore::geom::RectT<int> GetDisplaySize(bool devicePixels) const = 0;
    /// Resizes the drawing area; an empty rectangle is refused.
    virtual void SetDisplaySize(const qelcore::geom::RectT<int>& size) = 0;
    virtual float GetDisplayScaleFactor(bool devicePixels) const = 0;
    virtual PixelFormatVector GetPreferredPixelFormats() const = 0;
    /// Refreshes what is shown; never waits for drawing.
    virtual void Update() = 0;

protected:
    ~ISurface() = default;
};

class IFullScreenSurface {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{883541C6-82E5-4CF0-B09E-6226342618E1}");

    virtual void Show(bool flag) = 0;
    virtual void Hide(bool flag) = 0;

protected:
    ~IFullScreenSurface() = default;
};

using SurfaceRef = qelcore::classref::InterfaceRef<ISurface>;

/// A surface over `window`; empty for a null window or when creation fails.
SurfaceRef CreateDisplaySurface(HWND window, void* device, bool flag);
/// A full-screen surface on monitor `index`; empty for an unknown monitor or a failure.
SurfaceRef CreateFullScreenDisplaySurface(int index, void* device);

int MonitorCount();
/// The monitor's rectangle on the desktop; empty for an unknown index.
qelcore::geom::RectT<int> GetMonitorSize(int index);
/// The monitor's frame duration; zero ticks for an unknown index.
qelmediatypes::FrameRate GetMonitorFrameRate(int index);
/// The monitor the window lies on most (the first for an unknown window); -1 without monitors.
int FindNearestMonitorIndex(HWND window);

class VRDrawingContext;

/// Drawing on one surface's buffer, from the surface's drawing thread. Every call is logged
/// ("DS::DrawingSession::Function(args)").
class DrawingSession {
public:
    explicit DrawingSession(const SurfaceRef& surface);
    ~DrawingSession();
    DrawingSession(const DrawingSession&) = delete;
    DrawingSession& operator=(const DrawingSession&) = delete;

    /// Fills `rect` (all four 0: the whole surface) with `color`, opaque.
    void DrawFilledRectangle(const ViewRect& rect, const Color8& color);
    /// Draws the frame's `source` part into the surface's `destination` part, scaled to it
    /// (nearest pixel); one field of an interlaced frame is line-doubled (a progressive frame is
    /// always shown whole). Straight alpha is blended over what is
    /// there. An empty frame or a format other than 8-bit BGRA draws nothing.
    void DrawVideoFrame(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame, bool colorManaged,
                        const ViewRect& source, FieldDisplay field, qelmediatypes::RenderQuality quality,
                        const ViewRect& destination, const Color8& background,
                        const std::shared_ptr<VRDrawingContext>& vr,
                        const qelmediatypes::color::ColorManagementSettings& settings);
    /// Records the text for the surface (the stand-in has no font; tests read it back).
    void DrawDebugText(const std::string& text, const ViewRect& rect);
    /// Ends the session (also done by the destructor); writes the PNG dump when enabled.
    void Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

namespace testing {

struct Monitor {
    qelcore::geom::RectT<int> bounds;
    qelmediatypes::FrameRate frameRate{};
};

/// Surfaces made from now on draw on one shared thread ("DS.Drawing") when true; else (the
/// default) their work waits until RunDrawingTasks.
void SetThreadedDrawing(bool threaded);
/// Runs the queued work of manual surfaces on the caller's thread; answers how many ran.
size_t RunDrawingTasks();
size_t GetPendingDrawingTaskCount();
/// Waits until the drawing thread has nothing queued or running.
void WaitForDrawingIdle();

void SetMonitors(std::vector<Monitor> monitors);
/// Where a window lies on the desktop (for FindNearestMonitorIndex) and its client size.
void SetWindowRect(HWND window, const qelcore::geom::RectT<int>& rect);
void SetCreateFails(bool fails);

struct SurfaceState {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // BGRA, rows packed
    int showCount = 0;
    int hideCount = 0;
    int updateCount = 0;
    std::string lastDebugText;
    int sessionCount = 0;
};
/// A copy of the surface's buffer and counters.
SurfaceState GetSurfaceState(const SurfaceRef& surface);
/// Thread on which the surface's last drawing session was opened.
std::string GetLastDrawingThreadName(const SurfaceRef& surface);
/// The calls of drawing sessions, in order ("DrawFilledRectangle", "DrawVideoFrame(field 2)", ...).
std::vector<std::string> GetDrawLog();
long LiveSurfaceCount();
/// Each closed session writes "surface-<n>-<session>.png" into `directory` (empty: off).
void SetPngDumpDirectory(const std::string& directory);
void ResetSurfaces();

}  // namespace testing

}  // namespace DS
