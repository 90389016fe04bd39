/*
 * Drives DisplaySurfaceWrapper against a test display library and checks the pixels, draw log and
 * counters it leaves. SetVideoFrame remembers a frame and, when asked, queues a drawing task;
 * nothing reaches the surface until RunDrawingTasks runs the queue, except in the test that
 * switches to threaded drawing. That split lets a test look at the state between handing over and
 * drawing, move the clock there, or destroy the wrapper first. The library's windows, monitors and
 * switches are set through free functions rather than on a surface, so they are set up before the
 * surface that depends on them is made.
 */
#include <gtest/gtest.h>
#include <tbs/DisplaySurfaceWrapper.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>

#include "VideoFrameTestFrames.h"
#include "support/PngReader.h"
#include "ds/Display.h"
#include "ds/DisplaySurface.h"
#include "frame/StartupSteps.h"
#include "mf/PlatformWindowManager.h"
#include "qelcore/CallLog.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Gate.h"
#include "qelcore/Messaging.h"
#include "qelcore/RecursiveMutex.h"
#include "qelcore/Threads.h"

namespace {

using namespace videotest;
using namespace qelmediatypes;
using tbs::DisplaySurfaceWrapper;

// The number only identifies a window to the test library; there is no real window behind it.
// SetUp gives the default one its rectangle, and other numbers stand for further windows.
HWND Window(uintptr_t n = 0x1000) { return reinterpret_cast<HWND>(n); }

/// A frame whose pixel (x, y) is opaque with blue x, green y, red x + 10 * y.
FrameRef MakeOpaqueFrame(int width, int height, FieldType field = kFieldType_Progressive) {
    auto frame = MakePatternFrame(width, height);
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by GetRowBytes, not by width * 4, because a frame's rows may be
            // padded.
            uint8_t* p = memory->GetPixels() + y * memory->GetRowBytes() + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // Mixing both coordinates makes a swapped or shifted pixel visible: (3, 1) gives 13
            // and (1, 3) gives 31. The frames here are small enough that no channel wraps at 256.
            p[2] = uint8_t(x + 10 * y);
            p[3] = 255;
        }
    frame->SetFieldType(field);
    return frame;
}

// AssignFrame answers 1 on success. The wrapper belongs to the caller, and SetVideoFrame only
// borrows it.
std::unique_ptr<tbs::VideoFrameWrapper> Wrap(const FrameRef& frame) {
    auto wrapper = std::make_unique<tbs::VideoFrameWrapper>();
    EXPECT_EQ(wrapper->AssignFrame(frame), 1);
    return wrapper;
}

// Surface pixels are packed without row padding, in the order blue, green, red, alpha. On a
// surface 8 wide, pixel (3, 1) starts at byte (1 * 8 + 3) * 4 = 44.
std::array<uint8_t, 4> PixelAt(const DS::testing::SurfaceState& s, int x, int y) {
    const uint8_t* p = &s.pixels[(size_t(y) * s.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class DisplaySurfaceWrapperTest : public ::testing::Test {
protected:
    // The surface takes its size from this rectangle, so it has to be set before a test creates
    // one. Frames of 8 x 4 then map to it pixel for pixel.
    void SetUp() override { DS::testing::SetWindowRect(Window(), {0, 0, 8, 4}); }

    // CreateSurface returns a plain pointer that the caller owns; it is put into a unique_ptr at
    // once so that resetting it runs the destructor at a chosen moment.
    std::unique_ptr<DisplaySurfaceWrapper> MakeWindowSurface() {
        std::unique_ptr<DisplaySurfaceWrapper> surface(DisplaySurfaceWrapper::CreateSurface(Window()));
        EXPECT_NE(surface, nullptr);
        return surface;
    }
    static std::vector<std::string> DrawLog() { return DS::testing::GetDrawLog(); }
};

// Follows one window surface from creation to destruction. The window dependency is counted at
// both ends, since the wrapper takes it when it is created and has to give it back.
TEST_F(DisplaySurfaceWrapperTest, WindowSurfaceDrawsTheFrameIntoItsPixelsOnTheDrawingExecutor) {
    auto surface = MakeWindowSurface();
    EXPECT_EQ(MF::testing::GetWindowDependencyCount(Window()), 1);
    EXPECT_TRUE(surface->IsDrawingEnabled());
    EXPECT_EQ(surface->GetDisplaySize(), (qelcore::geom::RectT<int>{0, 0, 8, 4}));
    EXPECT_EQ(surface->GetDisplayScaleFactor(), 1.0f);
    EXPECT_EQ(surface->GetPreferredPixelFormats().size(), 1u);

    auto frame = Wrap(MakeOpaqueFrame(8, 4));
    EXPECT_TRUE(surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true));
    // Queued, not drawn: the caller never waits for a draw.
    EXPECT_EQ(DS::testing::GetSurfaceState(surface->GetSurface()).sessionCount, 0);
    // The result is the number of tasks run, which shows that one SetVideoFrame queued exactly one
    // draw.
    EXPECT_EQ(DS::testing::RunDrawingTasks(), 1u);

    const auto state = DS::testing::GetSurfaceState(surface->GetSurface());
    EXPECT_EQ(state.sessionCount, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(PixelAt(state, x, y), (std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), uint8_t(x + 10 * y), 255}))
                << x << "," << y;
    // The surface is filled before the frame goes on top, so areas the frame does not cover hold
    // no old pixels. Field 2 means that both fields are shown.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"DrawFilledRectangle", "DrawVideoFrame(field 2)"}));
    EXPECT_TRUE(state.lastDebugText.empty());

    // A larger frame is scaled to the surface; a null frame leaves the surface black.
    auto large = Wrap(MakeOpaqueFrame(16, 8));
    surface->SetVideoFrame(large.get(), kFieldType_Progressive, kRenderQuality_High, true);
    DS::testing::RunDrawingTasks();
    // The surface is half the frame's size, so (3, 1) shows frame pixel (6, 2): blue 6, green 2,
    // red 6 + 10 * 2 = 26.
    EXPECT_EQ(PixelAt(DS::testing::GetSurfaceState(surface->GetSurface()), 3, 1),
              (std::array<uint8_t, 4>{6, 2, 26, 255}));
    // The result tells whether a draw was queued, not whether the frame was accepted. Without the
    // draw flag it is false; with it, even a null frame queues a draw, which leaves only the black
    // fill.
    EXPECT_FALSE(surface->SetVideoFrame(nullptr, kFieldType_Progressive, kRenderQuality_High, false));
    EXPECT_TRUE(surface->SetVideoFrame(nullptr, kFieldType_Progressive, kRenderQuality_High, true));
    DS::testing::RunDrawingTasks();
    EXPECT_EQ(PixelAt(DS::testing::GetSurfaceState(surface->GetSurface()), 3, 1), (std::array<uint8_t, 4>{0, 0, 0, 255}));

    surface.reset();
    EXPECT_EQ(MF::testing::GetWindowDependencyCount(Window()), 0);
    EXPECT_EQ(DS::testing::LiveSurfaceCount(), 0);
}

// Creation answers null instead of a half-built wrapper. The window dependency is checked after a
// failed creation because a leaked one would outlast the attempt with nobody left to release it.
TEST_F(DisplaySurfaceWrapperTest, NoWindowOrNoSurfaceGivesNoWrapper) {
    EXPECT_EQ(DisplaySurfaceWrapper::CreateSurface(nullptr), nullptr);
    EXPECT_TRUE(qelcore::testing::GetCallLog().empty());  // nothing registered, nothing created

    DS::testing::SetCreateFails(true);
    EXPECT_EQ(DisplaySurfaceWrapper::CreateSurface(Window()), nullptr);
    EXPECT_EQ(MF::testing::GetWindowDependencyCount(Window()), 0);  // released again
    EXPECT_EQ(DisplaySurfaceWrapper::CreateFullScreenSurface(0), nullptr);
    // Creation works again from here, so the null below can only come from the monitor number.
    DS::testing::SetCreateFails(false);
    EXPECT_EQ(DisplaySurfaceWrapper::CreateFullScreenSurface(7), nullptr);  // no such monitor
}

// Checks which field is drawn for a pair of requested and frame field types, first through the
// draw log and then through the rows that appear on the surface.
TEST_F(DisplaySurfaceWrapperTest, FieldDisplayFollowsTheRequestAndTheFrame) {
    // The display number is the one in the draw log: 0 for the upper lines, 1 for the lower lines,
    // 2 for both.
    struct Case {
        FieldType requested;
        FieldType frame;
        int display;
    };
    // Progressive on either side shows both fields. Otherwise an upper or lower request wins over
    // the frame's own order, as in the first two cases. A request that is none of these falls back
    // to the frame: the last row asks for Invalid on an upper-first frame and gets 0.
    const Case cases[] = {
        {kFieldType_UpperFirst, kFieldType_LowerFirst, 0}, {kFieldType_LowerFirst, kFieldType_UpperFirst, 1},
        {kFieldType_UpperFirst, kFieldType_Progressive, 2}, {kFieldType_Progressive, kFieldType_UpperFirst, 2},
        {FieldType(3), kFieldType_LowerFirst, 1},           {kFieldType_Invalid, kFieldType_UpperFirst, 0},
    };
    auto surface = MakeWindowSurface();
    for (const auto& c : cases) {
        auto frame = Wrap(MakeOpaqueFrame(8, 4, c.frame));
        ASSERT_TRUE(surface->SetVideoFrame(frame.get(), c.requested, kRenderQuality_High, true));
        DS::testing::RunDrawingTasks();
        // Only the last entry is compared, because each draw logs its fill before the frame.
        EXPECT_EQ(DrawLog().back(), "DrawVideoFrame(field " + std::to_string(c.display) + ")")
            << int(c.requested) << " on " << int(c.frame);
    }

    // One field shows its own lines twice: the first field rows 0, 0, 2, 2; the second 1, 1, 3, 3.
    auto frame = Wrap(MakeOpaqueFrame(8, 4, kFieldType_UpperFirst));
    for (auto [requested, rows] : {std::pair{kFieldType_UpperFirst, std::array{0, 0, 2, 2}},
                                   std::pair{kFieldType_LowerFirst, std::array{1, 1, 3, 3}}}) {
        surface->SetVideoFrame(frame.get(), requested, kRenderQuality_High, true);
        DS::testing::RunDrawingTasks();
        const auto state = DS::testing::GetSurfaceState(surface->GetSurface());
        // Green holds the source row, so this reads off which row of the frame each surface line
        // shows. The frame is as high as the surface, so scaling plays no part in it.
        for (int y = 0; y < 4; ++y) EXPECT_EQ(PixelAt(state, 5, y)[1], rows[size_t(y)]) << y;
    }
}

// A frame handed over without the draw flag is stored together with its field, and UpdateWindow
// later queues a draw from what was stored.
TEST_F(DisplaySurfaceWrapperTest, AFrameNotDrawnIsRememberedAndUpdateWindowDrawsIt) {
    auto surface = MakeWindowSurface();
    auto frame = Wrap(MakeOpaqueFrame(8, 4, kFieldType_LowerFirst));
    EXPECT_FALSE(surface->SetVideoFrame(frame.get(), kFieldType_LowerFirst, kRenderQuality_High, false));
    EXPECT_EQ(DS::testing::GetPendingDrawingTaskCount(), 0u);
    frame.reset();  // the surface keeps its own reference to the framework frame

    surface->UpdateWindow();
    EXPECT_EQ(DS::testing::RunDrawingTasks(), 1u);
    const auto state = DS::testing::GetSurfaceState(surface->GetSurface());
    EXPECT_EQ(state.updateCount, 1);
    EXPECT_EQ(DrawLog().back(), "DrawVideoFrame(field 1)");
    // The lower field was remembered, so surface row 0 shows frame row 1: for x = 2 that is green
    // 1 and red 2 + 10 = 12.
    EXPECT_EQ(PixelAt(state, 2, 0), (std::array<uint8_t, 4>{2, 1, 12, 255}));

    surface->EnableDrawing(false);
    surface->UpdateWindow();  // refreshes, draws nothing
    EXPECT_EQ(DS::testing::GetPendingDrawingTaskCount(), 0u);
    // The refresh is still passed to the surface with drawing off, so the count goes from 1 to 2
    // although no task was queued.
    EXPECT_EQ(DS::testing::GetSurfaceState(surface->GetSurface()).updateCount, 2);
}

// A full-screen surface is shown when it is created and must be hidden exactly once, whether
// EnableDrawing or the destructor comes first.
TEST_F(DisplaySurfaceWrapperTest, FullScreenSurfaceIsShownAtCreationAndHiddenOnce) {
    // Rectangles are left, top, right, bottom, so the second monitor begins at x = 6 and is 4 x 4.
    DS::testing::SetMonitors({{{0, 0, 6, 2}, TickTime::FromSeconds(1)}, {{6, 0, 10, 4}, TickTime::FromSeconds(2)}});
    EXPECT_EQ(DisplaySurfaceWrapper::GetMonitorCount(), 2);
    EXPECT_EQ(DisplaySurfaceWrapper::GetMonitorSize(1), (qelcore::geom::RectT<int>{6, 0, 10, 4}));
    EXPECT_EQ(DisplaySurfaceWrapper::GetMonitorFrameRate(1), TickTime::FromSeconds(2));
    // This window lies beyond the first monitor and sticks out past the right edge of the second,
    // which is still the nearest.
    DS::testing::SetWindowRect(Window(2), {7, 1, 12, 3});
    EXPECT_EQ(DisplaySurfaceWrapper::FindNearestMonitorID(Window(2)), 1);

    std::unique_ptr<DisplaySurfaceWrapper> surface(DisplaySurfaceWrapper::CreateFullScreenSurface(1));
    ASSERT_NE(surface, nullptr);
    // A reference of the test's own, so that the hide count can still be read once the wrapper is
    // gone.
    auto ds = surface->GetSurface();
    EXPECT_EQ(DS::testing::GetSurfaceState(ds).showCount, 1);
    // The size is given from a zero origin, not at the monitor's place on the desktop: 10 - 6 = 4
    // wide.
    EXPECT_EQ(surface->GetDisplaySize(), (qelcore::geom::RectT<int>{0, 0, 4, 4}));

    auto frame = Wrap(MakeOpaqueFrame(4, 4));
    EXPECT_TRUE(surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_Max, true));
    DS::testing::RunDrawingTasks();
    EXPECT_EQ(PixelAt(DS::testing::GetSurfaceState(ds), 3, 2), (std::array<uint8_t, 4>{3, 2, 23, 255}));

    surface->EnableDrawing(false);
    // Repeated on purpose: switching off what is already off must not hide the surface a second
    // time.
    surface->EnableDrawing(false);
    EXPECT_EQ(DS::testing::GetSurfaceState(ds).hideCount, 1);
    EXPECT_FALSE(surface->IsDrawingEnabled());
    // The draw flag is set, yet nothing is queued while drawing is off, and the result says so.
    EXPECT_FALSE(surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_Max, true));
    surface.reset();
    EXPECT_EQ(DS::testing::GetSurfaceState(ds).hideCount, 1);  // already off

    surface.reset(DisplaySurfaceWrapper::CreateFullScreenSurface(0));
    // Taken before the reset, as the wrapper is the only way to reach the surface.
    ds = surface->GetSurface();
    surface.reset();  // destruction switches drawing off
    EXPECT_EQ(DS::testing::GetSurfaceState(ds).hideCount, 1);
}

// Collecting the times and showing the text are separate effects of two settings: the first
// setting turns on both, and the scripting setting takes only the text away again.
TEST_F(DisplaySurfaceWrapperTest, DogEarsCollectFillRequestTimesAndDrawTheDebugTextUnlessForScripting) {
    struct Case {
        const char* dogEars;
        const char* scripting;
        bool collected;
        bool text;
    };
    // The case that expects an average of 0 comes first, before any time has been recorded. The
    // average is asked of the class, not of one surface.
    for (const Case c : {Case{"false", "false", false, false}, Case{"true", "true", true, false},
                         Case{"true", "false", true, true}}) {
        auto& db = qelcore::debug::DebugDatabase::Instance();
        db.SetEntry("EnableDogEars", c.dogEars);
        db.SetEntry("EnableDogEarsForScripting", c.scripting);
        auto surface = MakeWindowSurface();
        // Two pixels of four bytes make a row of 8, and two rows make the 16 bytes of pixels added
        // to the size.
        auto header = MakeHeader(kPixelFormat_BGRA_4444_8u, 2, 2, 8, 128 + 16);
        header.fillRequestTimeMs = 12;
        ContiguousFrame frame(header, 128 + 16);
        surface->SetVideoFrame(&frame, kFieldType_Progressive, kRenderQuality_High, true);
        DS::testing::RunDrawingTasks();
        // Both collecting cases hand in the same 12 ms, so the average is 12 whether it covers one
        // frame or two.
        EXPECT_EQ(DisplaySurfaceWrapper::GetAverageFillRequestTime(), c.collected ? 12 : 0) << c.dogEars << c.scripting;
        EXPECT_EQ(!DS::testing::GetSurfaceState(surface->GetSurface()).lastDebugText.empty(), c.text);
    }
}

// The text is compared whole, line ends included, first without a frame and then with one. The
// clock is moved by hand, so latency and frame rate come out as exact numbers.
TEST_F(DisplaySurfaceWrapperTest, DebugTextDescribesDisplayFrameAndRate) {
    qelcore::debug::DebugDatabase::Instance().SetEntry("EnableDogEars", "true");
    auto surface = MakeWindowSurface();
    surface->SetVideoFrame(nullptr, kFieldType_Progressive, kRenderQuality_Draft, true);
    DS::testing::RunDrawingTasks();  // same clock tick as construction: no frame rate line
    EXPECT_EQ(DS::testing::GetSurfaceState(surface->GetSurface()).lastDebugText,
              "Display Size: (8 x 4)\r\nQuality: Draft,  Field: Both\r\n");
    // No clock time passed between queueing the draw and running it.
    EXPECT_EQ(surface->GetMeasuredDrawLatency(), 0);

    // Size and display differ on purpose, so that the text cannot mix up the frame's 6 x 2 with
    // the surface's 8 x 4.
    auto frame = Wrap(MakeOpaqueFrame(6, 2, kFieldType_UpperFirst));
    surface->SetVideoFrame(frame.get(), kFieldType_UpperFirst, kRenderQuality_High, true);
    // Moved after queueing and before drawing, so the 20 ms count as latency, reported as 20000000
    // nanoseconds. The draw before was also 20 ms ago, hence the rate of 1000 / 20 = 50 fps.
    qelcore::threads::testing::AdvanceClock(std::chrono::milliseconds(20));
    DS::testing::RunDrawingTasks();
    EXPECT_EQ(surface->GetMeasuredDrawLatency(), 20000000);
    EXPECT_EQ(DS::testing::GetSurfaceState(surface->GetSurface()).lastDebugText,
              "Display Size: (8 x 4)\r\n"
              "Quality: High,  Field: First\r\n"
              "Display Frame Rate: 50.000000 fps\r\n"
              "FillRequest Time (msec, 64 Frames): avg: 0.000000 / min: 0.000000 / max: 0.000000\r\n"
              "\r\n"
              "Frame Bounds: (6 x 2)\r\n"
              "PAR: Square Pixels (1.0)\r\n"
              "PF: BGRA 8-bit\r\n"
              "Field: Upper Field First\r\n");
}

// The overlay runs as part of each draw, after the frame, and is given the size of the surface. It
// stays in place until an empty function is set.
TEST_F(DisplaySurfaceWrapperTest, OverlayIsDrawnOverTheFrameUntilRemoved) {
    auto surface = MakeWindowSurface();
    float seenWidth = 0, seenHeight = 0;
    surface->SetDrawOverlayCallback([&](qelui::drawbot::Drawbot* bot, float w, float h) {
        seenWidth = w;
        seenHeight = h;
        // Covers x 0 and 1 of row 0 only. Opaque red is given as red, green, blue, alpha here but
        // reads back from the surface as {0, 0, 255, 255}.
        bot->FillRect(0, 0, 2, 1, {1.0f, 0.0f, 0.0f, 1.0f});
    });
    auto frame = Wrap(MakeOpaqueFrame(8, 4));
    surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true);
    DS::testing::RunDrawingTasks();
    EXPECT_EQ(seenWidth, 8.0f);
    EXPECT_EQ(seenHeight, 4.0f);
    auto state = DS::testing::GetSurfaceState(surface->GetSurface());
    EXPECT_EQ(PixelAt(state, 1, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));  // the overlay
    EXPECT_EQ(PixelAt(state, 2, 0), (std::array<uint8_t, 4>{2, 0, 2, 255}));    // the frame shows through
    EXPECT_EQ(PixelAt(state, 1, 1), (std::array<uint8_t, 4>{1, 1, 11, 255}));

    surface->SetDrawOverlayCallback({});
    // Removing the overlay does not repaint by itself in this test; the remembered frame is drawn
    // again here and brings back pixel (1, 0).
    surface->UpdateWindow();
    DS::testing::RunDrawingTasks();
    EXPECT_EQ(PixelAt(DS::testing::GetSurfaceState(surface->GetSurface()), 1, 0),
              (std::array<uint8_t, 4>{1, 0, 1, 255}));
}

// A queued task may outlive the wrappers that asked for it. It must then draw nothing, but it
// still holds what it needs until it has run, and only after that is the window dependency
// released.
TEST_F(DisplaySurfaceWrapperTest, ATaskQueuedForTheLastWrapperDrawsNothingAndDestroysTheSurfaceAfter) {
    auto surface = MakeWindowSurface();
    auto ds = surface->GetSurface();
    // The copy shares the surface with the first wrapper, so the order in which the two are
    // destroyed below does not end it early.
    auto copy = std::make_unique<DisplaySurfaceWrapper>(*surface);
    auto frame = Wrap(MakeOpaqueFrame(8, 4));
    EXPECT_TRUE(copy->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true));
    surface.reset();
    copy.reset();
    EXPECT_EQ(MF::testing::GetWindowDependencyCount(Window()), 1);  // the task keeps it alive

    DS::testing::RunDrawingTasks();
    // The task ran but opened no drawing session, because no wrapper was left to draw for.
    EXPECT_EQ(DS::testing::GetSurfaceState(ds).sessionCount, 0);
    EXPECT_EQ(MF::testing::GetWindowDependencyCount(Window()), 0);
    // The test's own reference has to go too, or the surface would still count as live.
    ds = {};
    EXPECT_EQ(DS::testing::LiveSurfaceCount(), 0);
}

// Reads the dumped image back and compares it with the surface's memory, which also shows that one
// draw writes one file.
TEST_F(DisplaySurfaceWrapperTest, PngDumpHoldsWhatTheSessionLeftOnTheSurface) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory; clearing it
    // first removes files left by an earlier process with that id, which would spoil the file
    // count.
    const fs::path dir = fs::temp_directory_path() / ("tbs-ds-dump-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    DS::testing::SetPngDumpDirectory(dir.string());
    auto surface = MakeWindowSurface();
    auto frame = Wrap(MakeOpaqueFrame(8, 4));
    surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true);
    DS::testing::RunDrawingTasks();

    std::vector<fs::path> files(fs::directory_iterator(dir), fs::directory_iterator{});
    ASSERT_EQ(files.size(), 1u);
    const auto image = tbs::testsupport::ReadPngFile(files[0].string());
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.width, 8u);
    EXPECT_EQ(image.height, 4u);
    const auto state = DS::testing::GetSurfaceState(surface->GetSurface());
    EXPECT_EQ(image.bgra, state.pixels);
    fs::remove_all(dir);
}

// The startup step links the display library's message to the wrapper's own signal. The listener
// connects first, and the count is checked straight after the broadcast, so the message has to
// arrive within that call.
TEST_F(DisplaySurfaceWrapperTest, DisplayConfigurationSignalStillReachesTheApplication) {
    int emitted = 0;
    auto connection = DisplaySurfaceWrapper::GetDisplayConfigurationChangedSignal().connect([&] { ++emitted; });
    ASSERT_TRUE(tbs::startup::InitializeDisplaySurfaceStep());
    qelcore::messaging::BroadcastMessage(DS::GetDisplayConfigurationChangedStationID(), DS::DisplayConfigurationChanged());
    EXPECT_EQ(emitted, 1);
    tbs::startup::TerminateDisplaySurfaceStep();
    // The signal belongs to the class and outlives this test, while the listener refers to a local
    // variable.
    connection.disconnect();
}

// Threaded: frames handed over from several threads are drawn on the display library's
// thread, one draw at a time, while the application's calls never wait for a draw.
TEST_F(DisplaySurfaceWrapperTest, DrawsRunOneAtATimeOnTheDrawingThreadAndCallersNeverWaitForThem) {
    DS::testing::SetThreadedDrawing(true);
    auto surface = MakeWindowSurface();
    // Starts closed, so the first draw stays inside its overlay until the test opens it. The 30
    // second limit below ends a run in which that does not happen.
    qelcore::threads::Gate release(false);
    std::atomic<bool> inDraw{false};
    std::atomic<int> overlapping{0}, active{0};
    std::atomic<bool> blockFirst{true};
    surface->SetDrawOverlayCallback([&](qelui::drawbot::Drawbot*, float, float) {
        // Counts draws inside the callback: a second one entering before the first has left raises
        // the counter to 2 and is recorded as an overlap.
        if (++active > 1) ++overlapping;
        // The exchange gives true to a single caller, so only the first draw is held and later
        // ones pass straight through.
        if (blockFirst.exchange(false)) {
            inDraw = true;
            release.PassThroughUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        }
        --active;
    });
    auto frame = Wrap(MakeOpaqueFrame(8, 4));
    ASSERT_TRUE(surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true));
    while (!inDraw) std::this_thread::yield();

    // While the draw is held, every call of the application goes through: with waits capped,
    // one that waited for the draw would time out.
    qelcore::threads::testing::SetLockTimeoutCap(std::chrono::milliseconds(20));
    EXPECT_TRUE(surface->IsDrawingEnabled());
    EXPECT_TRUE(surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true));
    surface->UpdateWindow();
    EXPECT_EQ(qelcore::threads::testing::GetLockTimeoutCount(), 0u);
    qelcore::threads::testing::SetLockTimeoutCap(std::chrono::milliseconds(0));

    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 5; ++i) surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true);
        });
    // The senders are joined while the first draw is still held, so all 15 of their calls must
    // return without it.
    for (auto& s : senders) s.join();
    release.Open();
    DS::testing::WaitForDrawingIdle();

    const auto state = DS::testing::GetSurfaceState(surface->GetSurface());
    // One draw that was held, one from the second SetVideoFrame, one from UpdateWindow and 3 * 5
    // from the senders make 18.
    EXPECT_EQ(state.sessionCount, 18);
    EXPECT_EQ(overlapping.load(), 0);
    EXPECT_EQ(DS::testing::GetLastDrawingThreadName(surface->GetSurface()), "DS.Drawing");
    EXPECT_EQ(PixelAt(state, 7, 3), (std::array<uint8_t, 4>{7, 3, 37, 255}));
}

// Two threads running draws at once: the second waits for the first, and what the application
// handed over meanwhile is the last frame.
TEST_F(DisplaySurfaceWrapperTest, ADrawWaitsForTheRunningOneAndTheLastFrameIsKeptMeanwhile) {
    auto surface = MakeWindowSurface();
    qelcore::threads::Gate release(false);
    std::atomic<bool> inDraw{false};
    std::atomic<int> active{0}, overlapping{0}, draws{0};
    surface->SetDrawOverlayCallback([&](qelui::drawbot::Drawbot*, float, float) {
        if (++active > 1) ++overlapping;
        // Holds only the first draw. The counter also shows later whether a second draw got as far
        // as its overlay.
        if (++draws == 1) {
            inDraw = true;
            release.PassThroughUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        }
        --active;
    });
    auto first = Wrap(MakeOpaqueFrame(8, 4));
    ASSERT_TRUE(surface->SetVideoFrame(first.get(), kFieldType_Progressive, kRenderQuality_High, true));
    // Two tasks are needed: one for the thread that is held inside its draw and one for the thread
    // that has to wait.
    ASSERT_TRUE(surface->SetVideoFrame(first.get(), kFieldType_Progressive, kRenderQuality_High, true));
    std::thread slow([] { DS::testing::RunDrawingTasks(); });
    while (!inDraw) std::this_thread::yield();

    auto second = Wrap(MakeOpaqueFrame(8, 4, kFieldType_LowerFirst));
    // Handed over in the middle of the held draw, without asking for another. The lower field sets
    // it apart from the first frame in the draw log.
    EXPECT_FALSE(surface->SetVideoFrame(second.get(), kFieldType_LowerFirst, kRenderQuality_High, false));

    // The other queued draw, run here, may only wait for the held one: capped, it times out.
    qelcore::threads::testing::SetLockTimeoutCap(std::chrono::milliseconds(20));
    std::thread other([] { DS::testing::RunDrawingTasks(); });
    other.join();
    // The single timeout is the second task giving up its wait for the held draw, which is what
    // lets the join above return.
    EXPECT_EQ(qelcore::threads::testing::GetLockTimeoutCount(), 1u);
    qelcore::threads::testing::SetLockTimeoutCap(std::chrono::milliseconds(0));
    release.Open();
    slow.join();
    EXPECT_EQ(overlapping.load(), 0);
    // The task that timed out drew nothing; it was neither run late nor run alongside the first.
    EXPECT_EQ(draws.load(), 1);

    surface->SetDrawOverlayCallback({});
    // Draws whatever is remembered now. Had the held draw put its own frame back on finishing, the
    // log would end with field 2.
    surface->UpdateWindow();
    DS::testing::RunDrawingTasks();
    EXPECT_EQ(DrawLog().back(), "DrawVideoFrame(field 1)");  // the frame handed over during the draw
}

// The overlay may replace or remove itself while it draws: the draw runs on a copy. What the
// callback sees after replacing itself lives outside it, so that the test reads no freed state.
bool overlayRunning = false;
// Set when the overlay's state is destroyed between the start and the end of its own call.
bool overlayStateFreedWhileRunning = false;

// Captured by the overlay, so its destructor runs when the last copy of that callback goes. The
// destructor notes whether this happened while the callback was still running.
struct OverlayState {
    ~OverlayState() {
        if (overlayRunning) overlayStateFreedWhileRunning = true;
    }
};

// Replacing the stored callback destroys the stored one. If the draw ran that one directly, its
// captures would go in the middle of the call; the copy used by the draw keeps them until it
// returns.
TEST_F(DisplaySurfaceWrapperTest, AnOverlayThatReplacesItselfWhileDrawingKeepsItsStateUntilItReturns) {
    auto surface = MakeWindowSurface();
    DisplaySurfaceWrapper* target = surface.get();
    int replacementCalls = 0;
    auto state = std::make_shared<OverlayState>();
    // The state is captured but not used in the body; it is there to tie its lifetime to the
    // callback.
    surface->SetDrawOverlayCallback([target, &replacementCalls, state](qelui::drawbot::Drawbot*, float, float) {
        overlayRunning = true;
        target->SetDrawOverlayCallback([target, &replacementCalls](qelui::drawbot::Drawbot*, float, float) {
            ++replacementCalls;
            target->SetDrawOverlayCallback({});  // removes itself
        });
        overlayRunning = false;
    });
    // Drops the test's own reference, so that only the copies of the callback keep the state.
    // Otherwise it could not be freed early and the check would prove nothing.
    state.reset();
    auto frame = Wrap(MakeOpaqueFrame(8, 4));
    // The first draw runs the original overlay, the second its replacement, which removes itself,
    // and the third finds no overlay. The replacement is therefore called once.
    for (int i = 0; i < 3; ++i) {
        surface->SetVideoFrame(frame.get(), kFieldType_Progressive, kRenderQuality_High, true);
        DS::testing::RunDrawingTasks();
    }
    EXPECT_FALSE(overlayStateFreedWhileRunning);
    EXPECT_EQ(replacementCalls, 1);
}

}  // namespace
