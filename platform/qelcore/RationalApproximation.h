#pragma once

#include <boost/rational.hpp>

namespace qelcore::utility {

/// The closest fraction of 32-bit terms to `value` by continued fractions; non-finite
/// values give 0/1.
boost::rational<int> RationalApproximation(double value);

}  // namespace qelcore::utility
