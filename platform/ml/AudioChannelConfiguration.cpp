/*
 * Parses each settings value into a layout on its own, so a malformed one is dropped without
 * affecting the others.
 */
#include "ml/AudioChannelConfiguration.h"

#include <charconv>

namespace ML {

std::vector<qelmediatypes::AudioChannelLayout> GetAudioChannelConfiguration(
    const qelcore::classref::InterfaceRef<BE::ISettings>& settings) {
    std::vector<qelmediatypes::AudioChannelLayout> layouts;
    if (settings.IsEmpty()) return layouts;
    for (const auto& value : settings->GetValues("AudioChannelLayout")) {
        qelmediatypes::AudioChannelLayout layout;
        // An empty value never enters the loop, so it has to be ruled out here.
        bool valid = !value.empty();
        const char* p = value.data();
        const char* end = p + value.size();
        while (valid && p < end) {
            uint32_t label = 0;
            auto [next, error] = std::from_chars(p, end, label);
            // A number must be followed by a comma or the end. Spaces, signs and labels too large
            // for 32 bits fail too, so "100, 101" is rejected at the space.
            if (error != std::errc() || next == p || (next < end && *next != ',')) {
                valid = false;
                break;
            }
            layout.push_back({label});
            p = next < end ? next + 1 : next;
            // For "100," the step past the comma lands on the end and the loop would stop with one
            // label accepted.
            if (next < end && p == end) valid = false;  // a trailing comma
        }
        if (valid) layouts.push_back(std::move(layout));
    }
    return layouts;
}

}  // namespace ML
