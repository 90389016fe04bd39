#pragma once

#include <cstdint>

namespace qelmediatypes {

/// The pixel aspect ratio (PAR): the shape of a pixel as width over height. A denominator of 0 means "any" or "unknown"; it
/// is kept as given and never divided by.
class PixelAspectRatio {
public:
    constexpr PixelAspectRatio() = default;
    constexpr PixelAspectRatio(uint32_t numerator, uint32_t denominator) : num_(numerator), den_(denominator) {}

    constexpr void SetValue(uint32_t numerator, uint32_t denominator) {
        num_ = numerator;
        den_ = denominator;
    }
    constexpr uint32_t GetNumerator() const { return num_; }
    constexpr uint32_t GetDenominator() const { return den_; }
    /// Width over height; 0 when the denominator is 0.
    constexpr double GetValue() const { return den_ == 0 ? 0.0 : double(num_) / double(den_); }

    friend constexpr bool operator==(const PixelAspectRatio&, const PixelAspectRatio&) = default;

private:
    uint32_t num_ = 0;
    uint32_t den_ = 0;
};

inline constexpr PixelAspectRatio kPixelAspectRatio_Any{0, 0};
inline constexpr PixelAspectRatio kPixelAspectRatio_Square{1, 1};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSC{10, 11};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPAL{59, 54};

}  // namespace qelmediatypes
