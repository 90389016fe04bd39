#pragma once

#include <cstdint>
#include <functional>

#include <tbs/project/EffectTranslation.h>
#include <tbs/project/TranslationContext.h>
#include <boost/intrusive_ptr.hpp>

#include "ar/AudioFilter.h"
#include "be/Sequence.h"
#include "frame/StaticConstants.h"
#include "ml/AudioFilterFactory.h"
#include "qelcore/ImmutableString.h"
#include "qelmediatypes/MediaTypes.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// The session's effects racks as audio filter components in the chains of new clip track
// items and audio tracks: at most five effects a rack, the ones the video editor lacks left
// out with a warning.
namespace tbs::project {

using constants::kUnavailableEffectIds;

/// Effects a rack of the video editor takes.
inline constexpr uint32_t kMaxRackEffects = 5;
/// The largest effect state taken from the session; a larger one is left out.
inline constexpr int32_t kMaxEffectStateSize = 16 * 1024 * 1024;

inline constexpr const char* kRackFullWarningKey =
    "$$$/KdProjNative/Translation/EffectComponentTranslation/WarningMaxNumKdTrackEffectsReached=Not all "
    "effects could be "
    "added to the Track Effects Rack: Keldran Pro supports a maximum of @0 effects (source has @1 effects).";
inline constexpr const char* kUnavailableEffectWarningKey =
    "$$$/KdProjNative/Translation/EffectComponentTranslation/WarningAudioFilterNotAvailableInKdPro=The "
    "effect @0 is not "
    "available in KdPro and will be removed.";

/// Inserts a filter as the position-th written effect and answers the component the insert
/// made (empty when it failed).
using EffectComponentFactory =
    std::function<InterfaceRef<BE::IComponent>(InterfaceRef<AR::IAudioFilter>, unsigned int)>;

/// Writes the rack's effects through `factory` until five are in (then warns once). 1 when
/// the filter factory, the rack or `factory` is missing; 0 for an empty rack; else the last
/// effect's result with a skipped effect counted as 0. `written` gets the effects inserted.
int WriteEffectsRack(const tbsdk::InterfacePtr<tbses::IQueryEffectsRack>& rack,
                     const qelmediatypes::AudioChannelLayout& channels, qelmediatypes::FrameRate rate,
                     const EffectComponentFactory& factory,
                     const boost::intrusive_ptr<WriteTranslationContext>& context, uint32_t& written);
/// One effect: 1 for missing inputs or a failed insert; 2 when the video editor lacks it (a
/// warning is added); else the last parameter copy's result (0 when none ran). `inserted`,
/// when given, says whether a component went into the chain.
int WriteEffect(const tbsdk::InterfacePtr<tbses::IQueryAudioComponent>& component,
                const InterfaceRef<ML::IAudioFilterFactory>& filterFactory,
                const qelmediatypes::AudioChannelLayout& channels, qelmediatypes::FrameRate rate,
                uint32_t position, bool bypass, const EffectComponentFactory& factory,
                const boost::intrusive_ptr<WriteTranslationContext>& context, bool* inserted = nullptr);
/// The filter id of the session effect ("Tembrel.EQ" becomes the parametric EQ); false for an
/// effect the video editor does not have. `filterId` is always set.
bool MapEffectIdToKeldran(const tbsdk::InterfacePtr<tbses::IQueryAudioComponent>& component,
                          qelcore::utility::ImmutableString& filterId);

/// A component of the filter inserted after the item's built-in volume components.
InterfaceRef<BE::IComponent> CreateClipEffectComponent(const InterfaceRef<AR::IAudioFilter>& filter,
                                                       unsigned int position,
                                                       const InterfaceRef<BE::ITrackItem>& item);
/// The filter inserted by the track's action on the chosen side of its fader.
InterfaceRef<BE::IComponent> CreateTrackEffectComponent(const InterfaceRef<AR::IAudioFilter>& filter,
                                                        unsigned int position, bool preFader,
                                                        const InterfaceRef<BE::IAudioTrack>& track);

}  // namespace tbs::project
