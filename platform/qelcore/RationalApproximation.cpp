/*
 * Expands the value's magnitude into continued fraction terms, folds each into a running numerator
 * and denominator, and puts the sign back at the end.
 */
#include "qelcore/RationalApproximation.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qelcore::utility {

boost::rational<int> RationalApproximation(double value) {
    if (!std::isfinite(value)) return boost::rational<int>(0, 1);
    constexpr double kLimit = std::numeric_limits<int>::max();
    // Clamps to plus or minus 2147483647, so the first whole part fits an int.
    if (std::fabs(value) >= kLimit) return boost::rational<int>(value < 0 ? -std::numeric_limits<int>::max() : std::numeric_limits<int>::max(), 1);
    const bool negative = value < 0;
    double x = std::fabs(value);
    // Convergents h/k of the continued fraction, kept while both fit in an int.
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(x);
        const int64_t ai = static_cast<int64_t>(a);
        // For 2.5 the terms 2 and 2 give 2/1, then (2*2+1)/(2*1+0) = 5/2.
        const int64_t h2 = ai * h1 + h0;
        const int64_t k2 = ai * k1 + k0;
        // Leaving before the shift keeps the last pair that fit.
        if (h2 > std::numeric_limits<int>::max() || k2 > std::numeric_limits<int>::max()) break;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        const double rest = x - a;
        // A remainder of zero must stop here, before the division below.
        if (rest < 1e-12 || std::fabs(double(h1) / double(k1) - std::fabs(value)) < 1e-15) break;
        x = 1.0 / rest;
    }
    if (k1 == 0) return boost::rational<int>(0, 1);
    return boost::rational<int>(static_cast<int>(negative ? -h1 : h1), static_cast<int>(k1));
}

}  // namespace qelcore::utility
