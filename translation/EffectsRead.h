#pragma once

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbses/Session.h"

// Audio effects of a clip's or a track's component chain into the session's effects rack: one
// rack effect per audio filter component, in chain order, at most sixteen.
namespace tbs::project {

/// @0 the rack's limit ("16"), @1 the number of candidates handed to the rack.
inline constexpr const char* kMaxEffectsReachedWarningKey =
    "$$$/KdProjNative/Translation/EffectComponentTranslation/WarningMaxNumTbEffectsReached=Not all effects could be "
    "added to the Effects Rack: Tembrel supports a maximum of @0 effects (source has @1 effects).";
inline constexpr const char* kEffectFaderIgnoredWarningKey =
    "$$$/KdProjNative/Translation/EffectComponentTranslation/WarningEffectFaderIgnored=One or more track effects have "
    "been set from Post- to Pre-Fader.";

/// The clip item's chain without its built-in volume into the rack. 1 for an empty item or a
/// null rack, else ReadEffectsRack's result.
int ReadClipEffects(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                    tbses::IEditEffectsRack* rack);

/// ReadClipEffects with the item's chain read already: its components in chain order and its
/// built-in volume (empty when it has none).
int ReadClipEffectsOf(std::vector<InterfaceRef<BE::IComponent>> components, const InterfaceRef<BE::IComponent>& volume,
                      const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditEffectsRack* rack);

/// The track's effects into its rack: its chain without its own component, its sends and its
/// fader. The rack is post-fader only when every effect follows the fader; effects on both
/// sides all become pre-fader, with the fader warning. 1 for an empty track or a null rack, 0
/// for a chain of at most two components, else ReadEffectsRack's result.
int ReadTrackEffects(const InterfaceRef<BE::IAudioTrack>& track,
                     const boost::intrusive_ptr<ReadTranslationContext>& context,
                     tbses::IEditEffectsRack* rack);

/// One rack effect per qualifying candidate (an audio filter component; a built-in channel
/// volume only when it is modified), with position, bypass, instance id, effect id, display
/// name, filter state, channel maps, filter text and parameters. The rack-full warning is added
/// when a candidate follows the sixteenth effect. Answers the OR of every parameter copy.
int ReadEffectsRack(std::vector<InterfaceRef<BE::IComponent>> candidates,
                    const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditEffectsRack* rack);

}  // namespace tbs::project
