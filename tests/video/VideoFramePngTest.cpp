/*
 * Saves video frames and drawn overlays as PNG files and reads them back to check size, pixels and
 * what is left on disk. The fixture gives each test its own directory, so listing it reveals stray
 * temporary files as well as results. Failures are forced through the compressor's test hook,
 * through targets that can't be written and through unusable input; they must answer false and
 * leave existing files as they were. The last test covers the surface that drawing on a frame
 * needs.
 */
#include <gtest/gtest.h>
#include <tbs/VideoFrameSnapshot.h>
#include <tbs/VideoFrameWrapper.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "VideoFrameTestFrames.h"
#include "qelcore/Logging.h"
#include "support/PngReader.h"
#include "vf/PNGCompression.h"
#include "video/OverlayFrame.h"

namespace {

namespace fs = std::filesystem;
using namespace videotest;
using namespace qelmediatypes;
using tbs::testsupport::ReadPngFile;

class PngSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. The name of a parameterized test
        // contains a slash, which makes this a nested path and is why create_directories is used
        // below.
        dir_ = fs::temp_directory_path() /
               ("tbs-png-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, since tests compare
        // the full listing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    qelcore::UTF16String WidePath(const std::string& name) const { return qelcore::string::UTF8to16(PathOf(name)); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to make comparisons
        // stable.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Contents(const std::string& path) {
        // Binary mode keeps the bytes as they are on platforms that translate line ends.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    /// An application frame holder around a wrapped framework frame.
    static qelplayer::VideoFrame Holder(const FrameRef& frame) {
        auto wrapper = boost::make_shared<tbs::VideoFrameWrapper>();
        EXPECT_EQ(wrapper->AssignFrame(frame), 1);
        return qelplayer::VideoFrame(wrapper);
    }

    fs::path dir_;
};

TEST_F(PngSnapshotTest, SavedFrameReadsBackWithTheSameSizeAndPixels) {
    // A row has 13 * 4 = 52 bytes of pixels; a writer that took rows as tightly packed would skew
    // every row after the first.
    const int w = 13, h = 7;  // rows padded in memory: the writer must follow the row bytes
    auto holder = Holder(MakePatternFrame(w, h));
    qelplayer::VideoFrame* frame = &holder;
    ASSERT_TRUE(tbs::SaveVideoFrameAsPng(frame, WidePath("frame.png")));

    auto png = ReadPngFile(PathOf("frame.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, uint32_t(w));
    EXPECT_EQ(png.height, uint32_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(png.Pixel(x, y)[c], PatternByte(x, y, c)) << x << "," << y << "," << c;
    EXPECT_EQ(Files(), std::vector<std::string>{"frame.png"});  // no temporary left behind
}

TEST_F(PngSnapshotTest, ApplicationFramesAreSavedThroughTheirCopy) {
    const int w = 4, h = 3;
    // 128 bytes ahead of the pixels plus 4 * 4 * 3 = 48 bytes of pixels, 176 in all.
    const size_t size = 128 + w * 4 * h;
    auto app = boost::make_shared<ContiguousFrame>(MakeHeader(kPixelFormat_BGRX_4444_8u, w, h, w * 4, uint32_t(size)),
                                                   size);
    FillPattern(app->Pixels(), w, h, w * 4);
    qelplayer::VideoFrame holder(app);
    qelplayer::VideoFrame* frame = &holder;
    ASSERT_TRUE(tbs::SaveVideoFrameAsPng(frame, WidePath("app.png")));
    auto png = ReadPngFile(PathOf("app.png"));
    ASSERT_TRUE(png.ok) << png.error;
    // The pattern value here is 3 * 7 + 2 * 13 + 2 * 61 = 169.
    EXPECT_EQ(png.Pixel(3, 2)[2], PatternByte(3, 2, 2));
    // The pattern wrote 21 + 26 + 183 = 230 into this fourth byte, so reading 255 shows that the
    // stored value was ignored.
    EXPECT_EQ(png.Pixel(3, 2)[3], 255);  // BGRX is opaque
}

TEST_F(PngSnapshotTest, SavingReplacesAnExistingFile) {
    // The temporary stream closes at the end of this statement, so the old file is complete before
    // the save starts.
    std::ofstream(PathOf("frame.png")) << "old";
    auto holder = Holder(MakePatternFrame(3, 2));
    qelplayer::VideoFrame* frame = &holder;
    ASSERT_TRUE(tbs::SaveVideoFrameAsPng(frame, WidePath("frame.png")));
    auto png = ReadPngFile(PathOf("frame.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 3u);
}

TEST_F(PngSnapshotTest, FailedWriteKeepsTheOldFile) {
    std::ofstream(PathOf("frame.png")) << "old contents";
    auto holder = Holder(MakePatternFrame(3, 2));
    qelplayer::VideoFrame* frame = &holder;
    for (auto failure : {VF::testing::PNGFailure::PartialWrite, VF::testing::PNGFailure::BeforeWriting}) {
        VF::testing::SetPNGFailure(failure);
        EXPECT_FALSE(tbs::SaveVideoFrameAsPng(frame, WidePath("frame.png")));
        EXPECT_EQ(Contents(PathOf("frame.png")), "old contents");
        // Even the failure that had already written some bytes leaves no second file behind.
        EXPECT_EQ(Files(), std::vector<std::string>{"frame.png"});
    }
    // A partial write over nothing leaves nothing either: the compressor's answer decides.
    VF::testing::SetPNGFailure(VF::testing::PNGFailure::PartialWrite);
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(frame, WidePath("new.png")));
    EXPECT_FALSE(fs::exists(PathOf("new.png")));
}

TEST_F(PngSnapshotTest, TargetThatCannotBeReplacedIsLeftAlone) {
    // A directory with something in it can't be replaced by a file, so the save fails at the
    // target and not in the compressor.
    fs::create_directories(PathOf("taken.png") + "/inside");
    auto holder = Holder(MakePatternFrame(3, 2));
    qelplayer::VideoFrame* frame = &holder;
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(frame, WidePath("taken.png")));
    EXPECT_TRUE(fs::is_directory(PathOf("taken.png") + "/inside"));
    // The listing also proves that the failed attempt removed its own temporary file.
    EXPECT_EQ(Files(), std::vector<std::string>{"taken.png"});
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(frame, WidePath("missing-dir/frame.png")));
}

TEST_F(PngSnapshotTest, APathHoldingANulIsRefusedAndAnExistingFileKeepsItsPermissions) {
    auto holder = Holder(MakePatternFrame(3, 2));
    qelplayer::VideoFrame* frame = &holder;
    // Taken as a C string, this path would end at the NUL and the image would land in a file named
    // "a".
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(frame, WidePath("a") + u'\0' + u"b.png"));
    EXPECT_TRUE(Files().empty());

    std::ofstream(PathOf("private.png")) << "old";
    // Owner-only access is narrower than what a new file usually gets, so a replacement that
    // didn't carry the permissions over would show below.
    fs::permissions(PathOf("private.png"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(tbs::SaveVideoFrameAsPng(frame, WidePath("private.png")));
    EXPECT_TRUE(ReadPngFile(PathOf("private.png")).ok);
    EXPECT_EQ(fs::status(PathOf("private.png")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PngSnapshotTest, NothingToSaveAnswersFalseAndTouchesNoFile) {
    qelplayer::VideoFrame* none = nullptr;
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(none, WidePath("a.png")));
    // Unlike the null pointer above, this is a real holder that has no frame data in it.
    qelplayer::VideoFrame empty;
    qelplayer::VideoFrame* noData = &empty;
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(noData, WidePath("b.png")));
    // A format the compressor does not write.
    auto planar = Holder(MakePatternFrame(4, 4, kPixelFormat_YUV_420_Planar_8u));
    qelplayer::VideoFrame* planarFrame = &planar;
    EXPECT_FALSE(tbs::SaveVideoFrameAsPng(planarFrame, WidePath("c.png")));
    EXPECT_TRUE(Files().empty());
    // Only the planar frame gets as far as the compressor; the null pointer and the empty holder
    // are turned away earlier.
    EXPECT_EQ(VF::testing::CompressPNGCallCount(), 1);
}

// The parameter says whether the renderer's origin is bottom left. Both runs expect the same
// picture, so rows must be flipped for exactly one of the two origins.
class OverlayPngTest : public PngSnapshotTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OverlayPngTest, OverlayIsDrawnTopDownAtWholePixels) {
    qelui::testing::SetImageRendererOriginBottomLeft(GetParam());
    float seenWidth = 0, seenHeight = 0;
    auto draw = [&](qelui::drawbot::Drawbot* bot, float width, float height) {
        seenWidth = width;
        seenHeight = height;
        bot->FillRect(0, 0, width, 10, {1, 0, 0, 1});              // opaque red band at the top
        // Covers rows 20 to 24 and asks for 500 columns on an image 100 wide; column 99 below is
        // the last one inside.
        bot->FillRect(0, 20, 500, 5, {0, 0, 1, 0.5f});             // half-transparent blue, clipped
    };
    // The file gets whole pixels, 100.9 x 50.2 becoming 100 x 50, while the drawing function still
    // receives the fractional size.
    ASSERT_TRUE(tbs::SaveOverlayFrameAsPng(draw, 100.9f, 50.2f, 2.0f, WidePath("overlay.png")));
    EXPECT_FLOAT_EQ(seenWidth, 100.9f);
    EXPECT_FLOAT_EQ(seenHeight, 50.2f);

    auto png = ReadPngFile(PathOf("overlay.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 100u);
    EXPECT_EQ(png.height, 50u);
    // Bytes are in blue, green, red, alpha order. The half-transparent blue keeps its full 255
    // with alpha 128 (0.5 * 255, rounded up), so color isn't multiplied by alpha.
    const uint8_t red[4] = {0, 0, 255, 255}, clear[4] = {0, 0, 0, 0}, blue[4] = {255, 0, 0, 128};
    EXPECT_EQ(std::memcmp(png.Pixel(0, 0), red, 4), 0);
    EXPECT_EQ(std::memcmp(png.Pixel(99, 9), red, 4), 0);
    // Row 10 is the first below the red band, which fills rows 0 to 9. With the rows upside down
    // the band would be at the bottom.
    EXPECT_EQ(std::memcmp(png.Pixel(0, 10), clear, 4), 0);
    EXPECT_EQ(std::memcmp(png.Pixel(99, 22), blue, 4), 0);
    EXPECT_EQ(std::memcmp(png.Pixel(50, 49), clear, 4), 0);
    // The drawing supplier must be released by the time the save returns.
    EXPECT_EQ(qelui::testing::LiveSupplierCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Origins, OverlayPngTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BottomLeft" : "TopLeft"; });

TEST_F(PngSnapshotTest, OverlayWithoutSizeOrDrawingWritesNothing) {
    int calls = 0;
    tbs::OverlayDrawFunction draw = [&](qelui::drawbot::Drawbot*, float, float) { ++calls; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 is positive but holds no whole pixel. NaN makes every ordered comparison false, so a
    // plain "size <= 0" test would let it through.
    const std::pair<float, float> sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {0.5f, 10}, {nan, 10}, {10, nan}};
    for (auto [w, h] : sizes) EXPECT_FALSE(tbs::SaveOverlayFrameAsPng(draw, w, h, 1, WidePath("o.png"))) << w << "x" << h;
    EXPECT_FALSE(tbs::SaveOverlayFrameAsPng(tbs::OverlayDrawFunction(), 10, 10, 1, WidePath("o.png")));
    // The size is rejected before the drawing function is ever called.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(qelui::testing::LiveSupplierCount(), 0);
}

TEST_F(PngSnapshotTest, OverlaySizeIsClamped) {
    float seenWidth = 0;
    tbs::OverlayDrawFunction draw = [&](qelui::drawbot::Drawbot*, float width, float) { seenWidth = width; };
    // The height of 2 keeps the image small although its width is cut to the maximum.
    ASSERT_TRUE(tbs::SaveOverlayFrameAsPng(draw, 1e12f, 2, 1, WidePath("wide.png")));
    // The drawing is given the clamped width, so it can lay itself out for the image that is
    // really made.
    EXPECT_FLOAT_EQ(seenWidth, float(tbs::kMaxOverlaySide));
    auto png = ReadPngFile(PathOf("wide.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, tbs::kMaxOverlaySide);
    // Infinity is clamped like any other large width, in contrast to NaN, which is refused.
    EXPECT_TRUE(tbs::SaveOverlayFrameAsPng(draw, std::numeric_limits<float>::infinity(), 2, 1, WidePath("inf.png")));
}

TEST_F(PngSnapshotTest, ThrowingDrawingIsReportedAndWritesNothing) {
    tbs::OverlayDrawFunction draw = [](qelui::drawbot::Drawbot*, float, float) { throw std::runtime_error("boom"); };
    EXPECT_FALSE(tbs::SaveOverlayFrameAsPng(draw, 10, 10, 1, WidePath("o.png")));
    EXPECT_TRUE(Files().empty());
    // The exception stops inside the save: it turns into a false result and one log entry with its
    // text.
    ASSERT_EQ(qelcore::logging::testing::GetLog().size(), 1u);
    EXPECT_EQ(qelcore::logging::testing::GetLog()[0].text, "boom");
    EXPECT_EQ(qelui::testing::LiveSupplierCount(), 0);
}

TEST(DrawbotSurfaceTest, FrameWithoutPixelAccessIsABrokenContract) {
    std::unique_ptr<qelui::drawbot::SupplierInterface> supplier(qelui::drawbot::NewOSSupplier());
    auto frame = MakePatternFrame(4, 4);
    // A missing supplier is answered with null, whereas a frame without pixel access throws.
    EXPECT_EQ(tbs::CreateDrawbotSurfaceForFrame(nullptr, frame), nullptr);
    // Declared after the supplier and therefore destroyed before it.
    std::unique_ptr<qelui::drawbot::SurfaceInterface> surface(tbs::CreateDrawbotSurfaceForFrame(supplier.get(), frame));
    EXPECT_NE(surface, nullptr);

    VF::testing::Set2DPixelAccessAvailable(false);
    auto without2D = MakePatternFrame(4, 4);
    try {
        tbs::CreateDrawbotSurfaceForFrame(supplier.get(), without2D);
        FAIL() << "no exception";
    } catch (const qelcore::config::NullPtrException& e) {
        // The exception must name the interface that was missing, not just any null pointer.
        EXPECT_NE(e.TypeName().find("IVideoFrame2DPixelMemoryAccess"), std::string::npos) << e.TypeName();
    }
}

}  // namespace
