/*
 * Builds the sixteen keys, numbered 0 to 15, on the first call; later calls return a reference to
 * the same array.
 */
#include "be/LabelColors.h"

#include <string>

namespace BE {

const std::array<qelcore::utility::ImmutableString, 16>& GetPrefsLabelColorKeys() {
    static const auto keys = [] {
        std::array<qelcore::utility::ImmutableString, 16> k;
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = qelcore::utility::ImmutableString::Create("BE.Prefs.LabelColor" + std::to_string(i));
        return k;
    }();
    return keys;
}

}  // namespace BE
