#pragma once

#include <atomic>
#include <cstdint>

// The UI library's drawing facility, as far as offscreen drawing into frame memory goes: a
// supplier makes paths and memory surfaces; a Drawbot pairs the two for a drawing client.
namespace qelui::drawbot {

struct ColorRGBA {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

/// Hue, saturation and brightness of a colour (alpha is ignored). With `hueInDegrees` the hue
/// runs from 0 up to 360 (red 0, green 120, blue 240), else from 0 up to 1; saturation and
/// brightness run from 0 to 1. A grey has hue 0 and saturation 0.
template <typename T>
void RGBtoHSB(const ColorRGBA& color, T& hue, T& saturation, T& brightness, bool hueInDegrees) {
    const T r = T(color.red), g = T(color.green), b = T(color.blue);
    const T max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const T min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const T chroma = max - min;
    brightness = max;
    saturation = max > T(0) ? chroma / max : T(0);
    T sixths = T(0);
    if (chroma > T(0)) {
        if (max == r)
            sixths = (g - b) / chroma;
        else if (max == g)
            sixths = T(2) + (b - r) / chroma;
        else
            sixths = T(4) + (r - g) / chroma;
        if (sixths < T(0)) sixths += T(6);
    }
    hue = hueInDegrees ? sixths * T(60) : sixths / T(6);
}

/// Pixel layout code of 8-bit blue, green, red, alpha memory with straight alpha.
inline constexpr int kPixelLayout_BGRA32 = 7;
/// Path application mode that clips later drawing to the path.
inline constexpr int kPathMode_Clip = 1;

/// A counted path of rectangles (born with one use).
class PathInterface {
public:
    virtual void AddRect(float x, float y, float width, float height) = 0;
    void AddRef() { ++uses_; }
    void Release() {
        if (--uses_ == 0) delete this;
    }

protected:
    virtual ~PathInterface() = default;

private:
    std::atomic<int> uses_{1};
};

/// A drawing surface. Drawing counts only between BeginDraw and EndDraw; coordinates run
/// from the top-left corner of the surface's first row as its memory is given.
class SurfaceInterface {
public:
    virtual ~SurfaceInterface() = default;
    virtual bool BeginDraw() = 0;
    /// Applies a path; with kPathMode_Clip later fills are limited to it (and to earlier clips).
    virtual void ApplyPath(const PathInterface* path, int mode) = 0;
    virtual void FillPath(const PathInterface* path, const ColorRGBA& color) = 0;
    virtual void Flush() = 0;
    virtual void EndDraw() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

class SupplierInterface {
public:
    virtual ~SupplierInterface() = default;
    /// A new path with one use; the caller releases it.
    virtual PathInterface* NewPath() = 0;
    /// A surface over caller memory: `rowBytes` may be negative (rows run upwards from `base`).
    /// Null for an unknown layout, a size of 0 or a null base. The caller deletes it.
    virtual SurfaceInterface* NewOffscreenSurface(int width, int height, int64_t rowBytes, int layout, void* base,
                                                  int64_t* reserved) = 0;
};

/// The platform's software supplier; the caller deletes it.
SupplierInterface* NewOSSupplier();

/// What a drawing client receives: the supplier and the surface it draws on.
class Drawbot {
public:
    Drawbot(SupplierInterface* supplier, SurfaceInterface* surface) : supplier_(supplier), surface_(surface) {}
    SupplierInterface* GetSupplier() const { return supplier_; }
    SurfaceInterface* GetSurface() const { return surface_; }
    /// Fills one rectangle (a path made and released here).
    void FillRect(float x, float y, float width, float height, const ColorRGBA& color);

private:
    SupplierInterface* supplier_;
    SurfaceInterface* surface_;
};

}  // namespace qelui::drawbot

/// Whether the image renderer `renderer` puts the origin of memory surfaces at the bottom-left
/// (their first memory row is then the bottom row of the picture).
bool IR_IsOriginBottomLeft(int renderer);

namespace qelui::testing {
void SetImageRendererOriginBottomLeft(bool bottomLeft);
/// The number of suppliers alive (shows that callers delete them).
int LiveSupplierCount();
void ResetDrawbot();
}  // namespace qelui::testing
