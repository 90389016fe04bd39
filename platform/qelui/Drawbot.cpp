/*
 * Draws filled rectangles into BGRA memory supplied by the caller, in software. A supplier hands
 * out paths and surfaces; between BeginDraw and EndDraw a surface gathers clips and tests pixel
 * centres against the path and those clips before blending. The origin setting and the count of
 * live suppliers are shared by the whole process, and the testing functions at the end reach them.
 */
#include "qelui/Drawbot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qelui::drawbot {
namespace {

struct Controls {
    std::atomic<bool> originBottomLeft{false};
    std::atomic<int> liveSuppliers{0};
};

Controls& GetControls() {
    static Controls controls;
    return controls;
}

// A pixel belongs to a rectangle when its centre lies inside, with the right and bottom edges
// excluded. For x 1 and width 2, centres 1.5 and 2.5 match but 3.5 does not, so rectangles sharing
// an edge never both claim a pixel.
struct RectF {
    float x, y, width, height;
    bool ContainsCentreOf(int px, int py) const {
        const float cx = float(px) + 0.5f;
        const float cy = float(py) + 0.5f;
        return cx >= x && cx < x + width && cy >= y && cy < y + height;
    }
};

class RectPath final : public PathInterface {
public:
    void AddRect(float x, float y, float width, float height) override {
        if (width > 0 && height > 0) rects.push_back({x, y, width, height});
    }
    bool Contains(int px, int py) const { return AnyContains(rects, px, py); }
    static bool AnyContains(const std::vector<RectF>& rects, int px, int py) {
        return std::any_of(rects.begin(), rects.end(), [&](const RectF& r) { return r.ContainsCentreOf(px, py); });
    }
    std::vector<RectF> rects;
};

// Clamps before scaling so that the result fits a byte; 0.5 becomes 127.5 and rounds to 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

/// Software rasteriser over BGRA memory with straight alpha, blending source over.
class MemorySurface final : public SurfaceInterface {
public:
    MemorySurface(int width, int height, int64_t rowBytes, uint8_t* base, bool originBottomLeft)
        : width_(width), height_(height), rowBytes_(rowBytes), base_(base), bottomLeft_(originBottomLeft) {}

    bool BeginDraw() override {
        if (drawing_) return false;
        drawing_ = true;
        clips_.clear();
        return true;
    }
    void ApplyPath(const PathInterface* path, int mode) override {
        if (!drawing_ || mode != kPathMode_Clip) return;
        const auto* rects = dynamic_cast<const RectPath*>(path);
        // The rectangles are copied, so the caller may release the path afterwards. A path of
        // another type adds an empty clip, which lets nothing through.
        clips_.push_back(rects ? rects->rects : std::vector<RectF>{});
    }
    void FillPath(const PathInterface* path, const ColorRGBA& color) override {
        const auto* shape = dynamic_cast<const RectPath*>(path);
        if (!drawing_ || shape == nullptr) return;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (shape->Contains(x, y) && InClip(x, y)) Blend(Pixel(x, y), color);
    }
    void Flush() override {}
    void EndDraw() override { drawing_ = false; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }

private:
    bool InClip(int x, int y) const {
        // Rectangles within one clip add up, while separate clips intersect. Without clips, all_of
        // is true and nothing is cut off.
        return std::all_of(clips_.begin(), clips_.end(),
                           [&](const std::vector<RectF>& c) { return RectPath::AnyContains(c, x, y); });
    }
    uint8_t* Pixel(int x, int y) const {
        // With the origin at the bottom-left, picture row y is memory row height - 1 - y.
        const int64_t row = bottomLeft_ ? int64_t(height_) - 1 - y : y;
        // The 64-bit arithmetic also serves a negative rowBytes, where later rows lie below base_.
        return base_ + row * rowBytes_ + int64_t(x) * 4;
    }
    static void Blend(uint8_t* p, const ColorRGBA& c) {
        const float sa = std::clamp(c.alpha, 0.0f, 1.0f);
        const float da = p[3] / 255.0f;
        const float oa = sa + da * (1 - sa);
        // Colours are weighted by alpha and divided by the resulting alpha, as straight alpha
        // needs. Red 1 at alpha 0.5 over opaque black gives alpha 1 and red 0.5, stored as 128. A
        // resulting alpha of 0 gives 0 instead of a division by zero.
        auto mix = [&](float s, uint8_t d) { return oa <= 0 ? 0.0f : (s * sa + d / 255.0f * da * (1 - sa)) / oa; };
        p[0] = ToByte(mix(c.blue, p[0]));
        p[1] = ToByte(mix(c.green, p[1]));
        p[2] = ToByte(mix(c.red, p[2]));
        p[3] = ToByte(oa);
    }

    int width_;
    int height_;
    int64_t rowBytes_;
    // Borrowed from the caller; it must outlive the drawing and is not freed here.
    uint8_t* base_;
    bool bottomLeft_;
    bool drawing_ = false;
    std::vector<std::vector<RectF>> clips_;
};

class OSSupplier final : public SupplierInterface {
public:
    OSSupplier() { ++GetControls().liveSuppliers; }
    ~OSSupplier() override { --GetControls().liveSuppliers; }
    PathInterface* NewPath() override { return new RectPath; }
    SurfaceInterface* NewOffscreenSurface(int width, int height, int64_t rowBytes, int layout, void* base,
                                          int64_t*) override {
        if (layout != kPixelLayout_BGRA32 || width <= 0 || height <= 0 || base == nullptr) return nullptr;
        // Either sign of stride is accepted if a row fits. Width 10 needs 40 bytes, so 40 and -40
        // pass while 32 and -32 are refused.
        if (rowBytes < int64_t(width) * 4 && -rowBytes < int64_t(width) * 4) return nullptr;
        // The origin is read once here, so changing the setting later affects only new surfaces.
        return new MemorySurface(width, height, rowBytes, static_cast<uint8_t*>(base), IR_IsOriginBottomLeft(4));
    }
};

}  // namespace

SupplierInterface* NewOSSupplier() { return new OSSupplier; }

void Drawbot::FillRect(float x, float y, float width, float height, const ColorRGBA& color) {
    if (supplier_ == nullptr || surface_ == nullptr) return;
    PathInterface* path = supplier_->NewPath();
    path->AddRect(x, y, width, height);
    surface_->FillPath(path, color);
    // Gives up the single use the path was born with, which deletes it; FillPath keeps no
    // reference.
    path->Release();
}

}  // namespace qelui::drawbot

bool IR_IsOriginBottomLeft(int) { return qelui::drawbot::GetControls().originBottomLeft; }

namespace qelui::testing {
void SetImageRendererOriginBottomLeft(bool bottomLeft) { drawbot::GetControls().originBottomLeft = bottomLeft; }
int LiveSupplierCount() { return drawbot::GetControls().liveSuppliers; }
// The supplier count is left alone, since it follows objects that may still be alive.
void ResetDrawbot() { drawbot::GetControls().originBottomLeft = false; }
}  // namespace qelui::testing
