#pragma once

#include <string>
#include <vector>

#include "ar/AudioFilter.h"
#include "be/InterfaceIDs.h"
#include "mf/MediaType.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"

namespace ML {

/// The class that answers IAudioFilterFactory.
inline constexpr auto kAudioFilterFactoryClassID =
    qelcore::utility::GuidLiteral("{5f697403-f2d5-11d5-abc4-bd5f5f1e5c80}");

/// Makes the audio filters the media layer knows, by filter id.
class IAudioFilterFactory : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = BE::ids::kIAudioFilterFactory;
    /// A new filter of a known id with the text, and the state when it is not empty (else the
    /// filter's default state). Empty for an unknown id or no input channels.
    virtual qelcore::classref::InterfaceRef<AR::IAudioFilter> CreateAudioFilter(
        const qelcore::utility::ImmutableString& filterId,
        const qelmediatypes::AudioChannelLayout& inputChannels,
        const qelmediatypes::AudioChannelLayout& outputChannels, qelmediatypes::FrameRate frameRate,
        const std::string& text, const MF::BinaryData& state) = 0;
};

namespace testing {
/// Makes `filterId` known (or replaces it): its display name, the defaults of its parameters
/// (a component made for it has these after its bypass parameter) and its default state.
void AddKnownAudioFilter(const qelcore::UTF16String& filterId, const qelcore::UTF16String& displayName,
                         std::vector<float> parameterDefaults, MF::BinaryData defaultState);
/// While false, the factory class is not registered (creating it answers empty).
void SetAudioFilterFactoryRegistered(bool registered);
/// Back to the built-in filters, factory registered.
void ResetAudioFilters();
}  // namespace testing

}  // namespace ML
