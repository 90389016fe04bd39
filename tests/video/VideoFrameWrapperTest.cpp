/*
 * Checks two conversions that meet in one frame layout, a header padded to 128 bytes and then the
 * pixels. A wrapper describes a framework frame in that layout, and ToFrameworkVideoFrame turns a
 * laid-out frame back into a framework one. The way back depends on the kind of frame given: a
 * wrapper hands over the frame it holds, recycled memory is shared, and other frames have their
 * pixels copied. A frame whose header is absent or contradicts itself gives an empty reference.
 * Use counts, live-frame counts and pixel addresses tell sharing from copying.
 */
#include <gtest/gtest.h>
#include <tbs/VideoFrameWrapper.h>

#include <cstring>

#include "qelmediatypes/ColorSpace.h"
#include "VideoFrameTestFrames.h"

namespace {

using namespace videotest;
using namespace qelmediatypes;

// Reads by byte offset rather than by member name, so the checks pin the binary layout itself: a
// reordered or resized member fails even where the code still compiles. The memcpy avoids
// alignment and aliasing trouble. The offset must leave four bytes inside the header.
uint32_t U32At(const VideoFrameHeader& h, size_t offset) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&h) + offset, 4);
    return v;
}

TEST(VideoFrameWrapperTest, EmptyReferenceIsNotDescribed) {
    tbs::VideoFrameWrapper wrapper;
    EXPECT_EQ(wrapper.AssignFrame(FrameRef()), 0);
    EXPECT_EQ(wrapper.GetPixelData(), nullptr);
    // The header pointer is dereferenced without a check, so a wrapper that describes nothing must
    // still have a header, with its first word 0 where a described frame has 128.
    EXPECT_EQ(U32At(*wrapper.GetHeader(), 0), 0u);
}

TEST(VideoFrameWrapperTest, HeaderDescribesTheSharedFrame) {
    FrameRef frame;
    ASSERT_EQ(VF::CreateVideoFrame(kPixelFormat_BGRA_4444_8u, 10, 6, kPixelAspectRatio_DVPAL, MF::WorkingSpace::OR709,
                                   true, true, frame),
              0);
    frame->SetFieldType(kFieldType_LowerFirst);
    MF::OpaqueFrameProperty first{}, second{};
    // The first block holds 1 to 16 and the second 0xF0 to 0xFF. No value occurs in both, so
    // swapping the two blocks in the header would fail the comparisons at offsets 44 and 72.
    for (int i = 0; i < 16; ++i) first[i] = uint8_t(i + 1), second[i] = uint8_t(0xF0 + i);
    ASSERT_TRUE(VF::testing::SetOpaqueProperties(frame, first, second));
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame);
    // Taken once the source frame exists, so the baseline includes it and an extra frame made by
    // AssignFrame would show up.
    const long framesBefore = VF::testing::LiveFrameCount();

    // Held by pointer so that the test can end the wrapper's life at a chosen point and watch the
    // frame go with it.
    auto wrapper = boost::make_shared<tbs::VideoFrameWrapper>();
    ASSERT_EQ(wrapper->AssignFrame(frame), 1);
    EXPECT_EQ(VF::testing::LiveFrameCount(), framesBefore);  // shared, not copied
    EXPECT_EQ(wrapper->GetPixelData(), memory->GetPixels());

    const VideoFrameHeader& h = *wrapper->GetHeader();
    EXPECT_EQ(U32At(h, 0), 128u);
    EXPECT_EQ(U32At(h, 4), 7u);
    EXPECT_EQ(U32At(h, 8), memory->GetSizeInBytes());
    EXPECT_EQ(GetHeaderPixelFormat(h), kPixelFormat_BGRA_4444_8u);
    EXPECT_EQ(GetHeaderBounds(h), (qelcore::geom::RectT<int>(0, 0, 10, 6)));
    EXPECT_EQ(U32At(h, 36), uint32_t(kFieldType_LowerFirst));
    EXPECT_EQ(U32At(h, 40), 1u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&h) + 44, first.data(), 16), 0);
    EXPECT_EQ(U32At(h, 60), kPixelAspectRatio_DVPAL.GetNumerator());
    EXPECT_EQ(U32At(h, 64), kPixelAspectRatio_DVPAL.GetDenominator());
    EXPECT_EQ(U32At(h, 68), 64u);  // 40 bytes of pixels padded to 64
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&h) + 72, second.data(), 16), 0);
    EXPECT_EQ(U32At(h, 88), 0u);
    EXPECT_EQ(U32At(h, 92), 0u);
    // The identifier fills bytes 96 to 111, the end of the 112-byte header. The null check comes
    // first so that two unset identifiers cannot pass as a match.
    const auto space = color::AddColorSpaceToCache(color::GetDefaultColorSpace()).GetPlatformGUID();
    EXPECT_FALSE(space.IsNull());
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&h) + 96, space.Bytes().data(), 16), 0);

    // The wrapper keeps the frame alive after the caller lets go.
    frame.Reset();
    // This is a second reference to the same frame, so it has to go too. Otherwise the test itself
    // would keep the frame alive and the last count would not drop.
    memory.Reset();
    EXPECT_EQ(VF::testing::LiveFrameCount(), framesBefore);
    wrapper.reset();
    EXPECT_EQ(VF::testing::LiveFrameCount(), framesBefore - 1);
}

// One case: which accesses a frame offers, and the result and row bytes that AssignFrame must then
// give. Where the result is 0, the row bytes are 0 as well, since the header stays unfilled.
struct RowBytesCase {
    const char* name;
    PixelFormat format;
    bool memoryAccess;
    bool access2D;
    int expectedResult;
    uint32_t expectedRowBytes;
};

TEST(VideoFrameWrapperTest, RowBytesComeFromTheRightAccess) {
    // 20 pixels wide: packed BGRA rows of 80 bytes pad to 128; one-byte formats 20 pad to 64.
    const RowBytesCase cases[] = {
        {"packed, both accesses", kPixelFormat_BGRA_4444_8u, true, true, 1, 128},
        {"packed, plain access only", kPixelFormat_BGRA_4444_8u, true, false, 1, 128},
        {"planar (0x40) ignores the 2D access", kPixelFormat_YUV_420_Planar_8u, true, true, 1, 64},
        {"opaque (0x5F) ignores the 2D access", kPixelFormat_Raw_8u, true, true, 1, 64},
        {"no plain access", kPixelFormat_BGRA_4444_8u, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither call names a frame, so the setting is not tied to one. Both are set on each
        // pass, ahead of creating the frame, so that no case depends on the row above it.
        VF::testing::SetMemoryAccessAvailable(c.memoryAccess);
        VF::testing::Set2DPixelAccessAvailable(c.access2D);
        FrameRef frame;
        ASSERT_EQ(VF::CreateVideoFrame(c.format, 20, 4, kPixelAspectRatio_Square, MF::WorkingSpace::OR709, true, true,
                                       frame),
                  0);
        tbs::VideoFrameWrapper wrapper;
        EXPECT_EQ(wrapper.AssignFrame(frame), c.expectedResult);
        EXPECT_EQ(wrapper.GetHeader()->rowBytes, c.expectedRowBytes);
        // A refused frame must not leave a half-filled wrapper behind: no pixel pointer, and a
        // header size of 0 rather than 128.
        if (c.expectedResult == 0) {
            EXPECT_EQ(wrapper.GetPixelData(), nullptr);
            EXPECT_EQ(wrapper.GetHeader()->paddedHeaderSize, 0u);
        }
    }
}

TEST(ToFrameworkVideoFrameTest, NullAndHeaderlessFramesGiveNothing) {
    EXPECT_TRUE(tbs::ToFrameworkVideoFrame(nullptr).IsEmpty());
    HeaderlessFrame headerless;
    EXPECT_TRUE(tbs::ToFrameworkVideoFrame(&headerless).IsEmpty());
}

TEST(ToFrameworkVideoFrameTest, WrapperGivesBackItsOwnFrame) {
    auto frame = MakePatternFrame(8, 8);
    tbs::VideoFrameWrapper wrapper;
    ASSERT_EQ(wrapper.AssignFrame(frame), 1);
    // Counted after the assignment, so the wrapper's own reference is already included and the one
    // more expected below is the converted reference alone.
    const long uses = frame.UseCount();
    const long frames = VF::testing::LiveFrameCount();
    auto converted = tbs::ToFrameworkVideoFrame(&wrapper);
    EXPECT_EQ(converted, frame);
    EXPECT_EQ(frame.UseCount(), uses + 1);
    EXPECT_EQ(VF::testing::LiveFrameCount(), frames);
}

TEST(ToFrameworkVideoFrameTest, RecycledMemoryIsSharedNotCopied) {
    const int w = 5, h = 3;
    // 128 bytes of header space and 5 * 4 * 3 = 60 bytes of pixels make 188, which is also the
    // memory size the header states.
    auto memory = qelcore::allocator::RecycledMemory::Allocate(128 + w * 4 * h);
    const auto header = MakeHeader(kPixelFormat_BGRA_4444_8u, w, h, w * 4, uint32_t(memory->GetSize()));
    std::memcpy(memory->GetData(), &header, sizeof header);
    RecycledFrame app(memory);
    // Counted once the application frame holds the memory, so the one further use expected is that
    // of the converted frame.
    const long memoryUses = memory.use_count();

    auto converted = tbs::ToFrameworkVideoFrame(&app);
    ASSERT_FALSE(converted.IsEmpty());
    EXPECT_EQ(memory.use_count(), memoryUses + 1);
    auto access = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(converted);
    EXPECT_EQ(access->GetPixels(), memory->GetData() + 128);
    memory->GetData()[128] = 0x5A;  // the frame sees the application's memory
    EXPECT_EQ(access->GetPixels()[0], 0x5A);
    EXPECT_EQ(converted->GetBounds(), (qelcore::geom::RectT<int>(0, 0, w, h)));

    // Recycled memory shorter than its header promises is not wrapped.
    auto shortMemory = qelcore::allocator::RecycledMemory::Allocate(128 + w * 4 * h - 1);
    // The header still promises 188 bytes while the memory has 187, so a single missing byte must
    // be enough to refuse it.
    std::memcpy(shortMemory->GetData(), &header, sizeof header);
    RecycledFrame shortApp(shortMemory);
    EXPECT_TRUE(tbs::ToFrameworkVideoFrame(&shortApp).IsEmpty());
}

TEST(ToFrameworkVideoFrameTest, OtherFramesAreCopiedFromTheirBuffer) {
    // Six BGRA pixels need 24 bytes, so each row ends in 8 bytes of padding. A conversion that
    // worked out the row length from the width would get 24 and fail the row-byte check.
    const int w = 6, h = 4, rowBytes = 32;
    const size_t size = 128 + rowBytes * h;
    ContiguousFrame app(MakeHeader(kPixelFormat_BGRA_4444_8u, w, h, rowBytes, uint32_t(size)), size);
    FillPattern(app.Pixels(), w, h, rowBytes);

    auto converted = tbs::ToFrameworkVideoFrame(&app);
    ASSERT_FALSE(converted.IsEmpty());
    auto access = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(converted);
    EXPECT_NE(access->GetPixels(), app.Pixels());
    EXPECT_EQ(access->GetRowBytes(), rowBytes);
    EXPECT_EQ(std::memcmp(access->GetPixels(), app.Pixels(), rowBytes * h), 0);
}

TEST(ToFrameworkVideoFrameTest, NothingIsReadBeyondWhatTheHeaderPromises) {
    // Here 6 * 4 = 24 leaves no padding, so the last pixel ends exactly where the 224-byte buffer
    // does and reading one byte too many leaves it.
    const int w = 6, h = 4, rowBytes = 24;
    const size_t exact = 128 + rowBytes * h;
    // The buffer is exactly as large as the pixels need although the header claims more: only
    // the described pixels are read (AddressSanitizer would see a read past the buffer).
    ContiguousFrame overclaiming(MakeHeader(kPixelFormat_BGRA_4444_8u, w, h, rowBytes, uint32_t(exact + 4096)), exact);
    EXPECT_FALSE(tbs::ToFrameworkVideoFrame(&overclaiming).IsEmpty());

    // Pixels kept apart from a bare 112-byte header are copied from where they are.
    SeparatedFrame separated(MakeHeader(kPixelFormat_BGRA_4444_8u, w, h, rowBytes, uint32_t(exact)), rowBytes * h);
    FillPattern(separated.Pixels(), w, h, rowBytes);
    auto copy = tbs::ToFrameworkVideoFrame(&separated);
    ASSERT_FALSE(copy.IsEmpty());
    auto access = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(copy);
    EXPECT_EQ(std::memcmp(access->GetPixels(), separated.Pixels(), rowBytes * h), 0);

    struct BadHeader {
        const char* name;
        VideoFrameHeader header;
    };
    // Starts each case from a valid header and changes one thing, so a refusal can be traced to
    // that field.
    auto with = [&](auto change) {
        auto header = MakeHeader(kPixelFormat_BGRA_4444_8u, w, h, rowBytes, uint32_t(exact));
        change(header);
        return header;
    };
    // The pixels need 128 + 24 * 4 = 224 bytes, so a stated 223 is too small, as is a row of 20
    // bytes for 6 pixels. Bounds run left, top, right, bottom: right 0 leaves no width, and left
    // 10 lies beyond right 6. The height of 1 << 30 times 24 is a multiple of 2 to the 32nd, so a
    // product kept in 32 bits would wrap to 0 and slip past a size check.
    const BadHeader bad[] = {
        {"memory size below the pixels", with([](VideoFrameHeader& x) { x.memorySize -= 1; })},
        {"padded size not 128", with([](VideoFrameHeader& x) { x.paddedHeaderSize = 112; })},
        {"rows shorter than the width", with([](VideoFrameHeader& x) { x.rowBytes = 20; })},
        {"empty bounds", with([](VideoFrameHeader& x) { x.bounds[2] = 0; })},
        {"inverted bounds", with([](VideoFrameHeader& x) { x.bounds[0] = 10; })},
        {"unknown pixel format", with([](VideoFrameHeader& x) { x.pixelFormat[0] = 'Q'; })},
        {"height beyond the buffer", with([](VideoFrameHeader& x) { x.bounds[3] = 1 << 30; })},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        ContiguousFrame app(b.header, exact);
        EXPECT_TRUE(tbs::ToFrameworkVideoFrame(&app).IsEmpty());
    }
}

}  // namespace
