/*
 * Makes frames with pixel memory in three ways: new memory for given dimensions, a copy of a
 * header-first buffer, or a view that shares a header-first block. Each way checks its input,
 * works out offset, size and bounds, and ends in Publish, which builds a VideoFrameImpl and hands
 * it out as an IVideoFrame. Callers then reach the pixels by querying the frame for an access
 * interface. Process-wide atomic switches can make creation fail or hide either access interface;
 * a frame reads the access switches once, at construction.
 */
#include "vf/VideoFrameFactory.h"

#include <atomic>
#include <cstring>

#include "qelmediatypes/VideoFrameHeader.h"
#include "vf/VideoFrameAccess.h"

namespace VF {
namespace {

using qelcore::allocator::RecycledMemory;
using namespace qelmediatypes;

constexpr int32_t kCreateFailed = static_cast<int32_t>(0xA00F0001u);

struct Controls {
    std::atomic<bool> memoryAccess{true};
    std::atomic<bool> pixelAccess2D{true};
    std::atomic<bool> creationFails{false};
    std::atomic<long> live{0};
};

Controls& GetControls() {
    static Controls controls;
    return controls;
}

// The two access interfaces both name their row bytes GetRowBytes; these give each its own.
class MemoryAccessPart : public IVideoFrameMemoryAccess {
public:
    // Without the renamed virtuals, a single override in VideoFrameImpl would serve both bases,
    // and the packed answer could not differ from the plain one.
    int64_t GetRowBytes() const final { return MemoryRowBytes(); }
    virtual int64_t MemoryRowBytes() const = 0;
};
class PixelAccess2DPart : public IVideoFrame2DPixelMemoryAccess {
public:
    int64_t GetRowBytes() const final { return PackedRowBytes(); }
    virtual int64_t PackedRowBytes() const = 0;
};

bool IsPacked(PixelFormat format) { return format == kPixelFormat_BGRA_4444_8u || format == kPixelFormat_BGRX_4444_8u; }

/// A stand-in frame: its pixels live in a shared block of memory at an offset (0 for frames
/// of its own, the padded header size for frames over a header-first buffer).
class VideoFrameImpl final : public qelcore::classref::Unknown,
                             public MF::IVideoFrame,
                             public MemoryAccessPart,
                             public PixelAccess2DPart {
public:
    VideoFrameImpl(std::shared_ptr<RecycledMemory> memory, size_t offset, size_t size, PixelFormat format,
                   qelcore::geom::RectT<int> bounds, PixelAspectRatio par, int64_t rowBytes, FieldType fieldType)
        : memory_(std::move(memory)), offset_(offset), size_(size), format_(format), bounds_(bounds), par_(par),
          rowBytes_(rowBytes), fieldType_(fieldType), hasMemoryAccess_(GetControls().memoryAccess), has2DAccess_(GetControls().pixelAccess2D) {
        ++GetControls().live;
    }
    ~VideoFrameImpl() override { --GetControls().live; }

    // An interface that was switched off answers null although the class implements it. The casts
    // matter: each base can sit at its own address, so the pointer has to become the asked
    // interface before it turns into void*.
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        if (iid == IVideoFrameMemoryAccess::kIID)
            return hasMemoryAccess_ ? static_cast<IVideoFrameMemoryAccess*>(this) : nullptr;
        if (iid == IVideoFrame2DPixelMemoryAccess::kIID)
            return has2DAccess_ ? static_cast<IVideoFrame2DPixelMemoryAccess*>(this) : nullptr;
        return qelcore::classref::QueryInterfaces<MF::IVideoFrame>(this, iid);
    }

    qelcore::geom::RectT<int> GetBounds() const override { return bounds_; }
    PixelAspectRatio GetPixelAspectRatio() const override { return par_; }
    PixelFormat GetPixelFormat() const override { return format_; }
    FieldType GetFieldType() const override { return fieldType_.load(); }
    void SetFieldType(FieldType type) override { fieldType_ = type; }
    MF::OpaqueFrameProperty GetFirstOpaqueProperty() const override { return first_; }
    MF::OpaqueFrameProperty GetSecondOpaqueProperty() const override { return second_; }

    // For a wrapped block this points past the header into the shared memory, so writing through
    // it changes what the other holders see.
    uint8_t* GetPixels() const override { return memory_->GetData() + offset_; }
    int64_t MemoryRowBytes() const override { return rowBytes_; }
    int64_t PackedRowBytes() const override { return IsPacked(format_) ? rowBytes_ : 0; }
    size_t GetSizeInBytes() const override { return size_; }

    void SetOpaqueProperties(const MF::OpaqueFrameProperty& first, const MF::OpaqueFrameProperty& second) {
        first_ = first;
        second_ = second;
    }

private:
    // Keeps the block alive as long as the frame, even after the other holders have let go.
    std::shared_ptr<RecycledMemory> memory_;
    size_t offset_;
    // Bytes from offset_ on that count as the frame's; for a copied buffer this can be more than
    // the pixels need.
    size_t size_;
    PixelFormat format_;
    qelcore::geom::RectT<int> bounds_;
    PixelAspectRatio par_;
    int64_t rowBytes_;
    // Can be set on a live frame while another thread reads it, hence the atomic.
    std::atomic<FieldType> fieldType_;
    MF::OpaqueFrameProperty first_{};
    MF::OpaqueFrameProperty second_{};
    bool hasMemoryAccess_;
    bool has2DAccess_;
};

// The common last step. Its callers have validated the layout, so it checks nothing itself. `out`
// is assigned here alone, which is why a failed creation leaves the caller's reference as it was.
int32_t Publish(std::shared_ptr<RecycledMemory> memory, size_t offset, size_t size, PixelFormat format,
                qelcore::geom::RectT<int> bounds, PixelAspectRatio par, int64_t rowBytes, FieldType fieldType,
                VideoFrameRef& out) {
    auto frame = qelcore::classref::MakeObject<VideoFrameImpl>(std::move(memory), offset, size, format, bounds, par,
                                                               rowBytes, fieldType);
    out = qelcore::classref::RefTo<MF::IVideoFrame>(frame);
    return 0;
}

/// Validates a header-first buffer of `size` bytes; answers the pixel bytes it promises.
bool CheckHeaderBuffer(const void* buffer, size_t size, VideoFrameHeader& header, uint64_t& pixelBytes) {
    // The length test comes before the header is read, and it keeps the subtraction at the end
    // from wrapping round to a huge number for a short buffer.
    if (buffer == nullptr || size < GetVideoFrameHeaderPaddedSize()) return false;
    // Copied out instead of cast, so the buffer needs no particular alignment.
    std::memcpy(&header, buffer, sizeof header);
    if (!GetHeaderPixelMemorySize(header, pixelBytes)) return false;
    return pixelBytes <= size - GetVideoFrameHeaderPaddedSize();
}

}  // namespace

int32_t CreateVideoFrame(PixelFormat format, uint32_t width, uint32_t height, PixelAspectRatio par,
                         MF::WorkingSpace::Type space, bool clearPixels, bool alignRows, VideoFrameRef& outFrame) {
    if (GetControls().creationFails) return kCreateFailed;
    const uint32_t bpp = GetPixelFormatBytesPerPixel(format);
    // The bounds hold int coordinates, so larger sides are refused before the casts further down.
    if (bpp == 0 || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return kCreateFailed;
    uint64_t rowBytes = uint64_t(width) * bpp;
    // Rounds up to a multiple of 64: 10 BGRA pixels take 40 bytes and get 64, while 16 pixels take
    // 64 and stay at 64.
    if (alignRows) rowBytes = (rowBytes + 63) / 64 * 64;
    uint64_t size = 0;
    if (!ComputePixelMemorySize(format, width, height, rowBytes, size)) return kCreateFailed;
    auto memory = RecycledMemory::Allocate(size);
    if (!memory) return kCreateFailed;
    if (!clearPixels) std::memset(memory->GetData(), 0xCD, size);
    const qelcore::geom::RectT<int> bounds(0, 0, int(width), int(height));
    return Publish(std::move(memory), 0, size, format, bounds, par, int64_t(rowBytes), kFieldType_Progressive, outFrame);
}

int32_t CreateVideoFrameFromMemoryBuffer(const void* buffer, size_t size, VideoFrameRef& outFrame) {
    if (GetControls().creationFails) return kCreateFailed;
    VideoFrameHeader header;
    uint64_t pixelBytes = 0;
    if (!CheckHeaderBuffer(buffer, size, header, pixelBytes)) return kCreateFailed;
    // The whole buffer after the header is the frame's memory (it may hold more than the pixels).
    const size_t memoryBytes = size - GetVideoFrameHeaderPaddedSize();
    auto memory = RecycledMemory::Allocate(memoryBytes);
    if (!memory) return kCreateFailed;
    // The header is left behind, so the copy's pixels start at offset 0.
    std::memcpy(memory->GetData(), static_cast<const uint8_t*>(buffer) + GetVideoFrameHeaderPaddedSize(), memoryBytes);
    return Publish(std::move(memory), 0, memoryBytes, GetHeaderPixelFormat(header), GetHeaderBounds(header),
                   PixelAspectRatio(header.parNumerator, header.parDenominator), header.rowBytes,
                   FieldType(header.fieldType), outFrame);
}

int32_t WrapVideoFrameAroundRecycledMemory(const std::shared_ptr<RecycledMemory>& memory, VideoFrameRef& outFrame) {
    if (GetControls().creationFails || !memory) return kCreateFailed;
    VideoFrameHeader header;
    uint64_t pixelBytes = 0;
    if (!CheckHeaderBuffer(memory->GetData(), memory->GetSize(), header, pixelBytes)) return kCreateFailed;
    // The pixels stay where they are, so the offset skips the header. The size is what the header
    // promises, not the rest of the block as in the copying function.
    return Publish(memory, GetVideoFrameHeaderPaddedSize(), pixelBytes, GetHeaderPixelFormat(header),
                   GetHeaderBounds(header), PixelAspectRatio(header.parNumerator, header.parDenominator),
                   header.rowBytes, FieldType(header.fieldType), outFrame);
}

namespace testing {
void SetMemoryAccessAvailable(bool available) { GetControls().memoryAccess = available; }
void Set2DPixelAccessAvailable(bool available) { GetControls().pixelAccess2D = available; }
void SetCreationFails(bool fails) { GetControls().creationFails = fails; }
bool SetOpaqueProperties(const VideoFrameRef& frame, const MF::OpaqueFrameProperty& first,
                         const MF::OpaqueFrameProperty& second) {
    // A frame of another implementation fails the cast and is left unchanged.
    auto* impl = dynamic_cast<VideoFrameImpl*>(frame.GetObject());
    if (impl == nullptr) return false;
    impl->SetOpaqueProperties(first, second);
    return true;
}
long LiveFrameCount() { return GetControls().live; }
// The live count is not reset: it belongs to frames that still exist and goes down only in their
// destructors.
void ResetVideoFrames() {
    GetControls().memoryAccess = true;
    GetControls().pixelAccess2D = true;
    GetControls().creationFails = false;
}
}  // namespace testing

}  // namespace VF
