/*
 * Builds the fixed one- and two-channel layouts from their channel label numbers.
 */
#include "qelmediatypes/AudioChannelLayout.h"

namespace qelmediatypes {

AudioChannelLayout CreateMonoChannelLayout() { return {{102}}; }
AudioChannelLayout CreateStereoChannelLayout() { return {{100}, {101}}; }

}  // namespace qelmediatypes
