#pragma once

#include <vector>

#include "be/XMLStringReader.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/MediaTypes.h"

namespace ML {

/// The channel layouts an exporter's settings offer: each "AudioChannelLayout" value is a
/// comma-separated list of channel labels (100 left, 101 right, …). A value that is not such
/// a list is left out.
std::vector<qelmediatypes::AudioChannelLayout> GetAudioChannelConfiguration(
    const qelcore::classref::InterfaceRef<BE::ISettings>& settings);

}  // namespace ML
