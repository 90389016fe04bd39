#pragma once

#include <cstdint>

namespace qelcore::geom {

/// An axis-aligned rectangle: left, top, right, bottom (right and bottom exclusive), so a
/// rectangle at the origin holds its width and height in its third and fourth values.
template <typename T>
struct RectT {
    T left{};
    T top{};
    T right{};
    T bottom{};

    constexpr RectT() = default;
    constexpr RectT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    constexpr T Width() const { return right - left; }
    constexpr T Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    friend constexpr bool operator==(const RectT&, const RectT&) = default;
};

}  // namespace qelcore::geom
