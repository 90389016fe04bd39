// Session effects racks to audio filter components of back-end chains.
#include "translation/EffectWriting.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "be/ComponentEditing.h"
#include "mf/AudioChannelType.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "qelcore/ClassRegistry.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"
#include "translation/ComponentChains.h"

namespace tbs::project {
namespace {

using qelcore::classref::Query;
using qelcore::utility::ImmutableString;

// Makes a new factory on each call. The result may be empty; WriteEffectsRack and WriteEffect both
// test for that and answer 1.
InterfaceRef<ML::IAudioFilterFactory> NewFilterFactory() {
    return qelcore::classref::CreateInstance<ML::IAudioFilterFactory>(constants::kAudioFilterFactoryClassID);
}

// Goes from track item to child clip to clip. Each step may come up empty, for instance when the
// item is no clip item, and the result is then an empty reference, which callers must test.
InterfaceRef<BE::IAudioClip> AudioClipOf(const InterfaceRef<BE::ITrackItem>& item) {
    auto clipItem = Query<BE::IClipTrackItem>(item);
    auto child = clipItem ? clipItem->GetChildClip() : InterfaceRef<BE::IChildClip>();
    return Query<BE::IAudioClip>(child ? child->GetClip() : InterfaceRef<BE::IClip>());
}

std::vector<InterfaceRef<BE::IComponent>> ComponentsOf(const InterfaceRef<BE::IComponentChain>& chain) {
    std::vector<InterfaceRef<BE::IComponent>> components;
    if (chain) chain->GetComponents(components);
    return components;
}

/// Runs the insert and answers the one component it added to the chain, wherever it went.
InterfaceRef<BE::IComponent> RunInsert(const InterfaceRef<BE::IComponentOwner>& owner,
                                       const InterfaceRef<BE::IAction>& insert,
                                       const InterfaceRef<BE::IExecutor>& executor) {
    // The snapshot must be taken before the action runs, or the new component would look like an
    // old one. The chain is fetched afresh afterwards and the two lists are compared by reference,
    // so the result does not depend on the index that was asked for.
    const auto before = ComponentsOf(owner->GetComponentChain());
    if (ExecuteAction(insert, executor) != 0) return {};
    InterfaceRef<BE::IComponent> added;
    for (const auto& component : ComponentsOf(owner->GetComponentChain())) {
        if (std::find(before.begin(), before.end(), component) != before.end()) continue;
        if (added) return {};  // more than one new component: not the insert we asked for
        added = component;
    }
    // Still empty when the action reported success but the chain shows nothing new.
    return added;
}

/// The session effect's state, when its size is sound and the copy succeeds.
void RestoreState(const tbsdk::InterfacePtr<tbses::IQueryAudioComponent>& component,
                  const InterfaceRef<AR::IAudioFilter>& filter) {
    const int32_t size = component->GetStateSize();
    // The size is signed, so zero and negative values must be turned away before the cast: -1
    // would become an enormous buffer size. On any failure here the filter just keeps the state it
    // was created with.
    if (size <= 0 || size > kMaxEffectStateSize) return;
    MF::BinaryData state(static_cast<size_t>(size));
    if (component->CopyState(state.data(), size)) filter->SetState(state);
}

}  // namespace

// One ID is translated to the parametric equaliser's; any other passes through unchanged,
// converted to UTF-8. `filterId` is filled in even when the answer is false, so the return value
// alone tells whether the effect can be used. The translated ID is not looked up in the
// unavailable list.
bool MapEffectIdToKeldran(const tbsdk::InterfacePtr<tbses::IQueryAudioComponent>& component,
                          ImmutableString& filterId) {
    UTF16String id = component ? ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(component->GetEffectId()))
                               : UTF16String();
    bool available = true;
    if (id == constants::kTembrelEQ)
        id = qelaudiofilters::kParametricEQID;
    else
        available = std::find(kUnavailableEffectIds.begin(), kUnavailableEffectIds.end(), id) ==
                    kUnavailableEffectIds.end();
    filterId = ImmutableString::Create(qelcore::string::UTF16to8(id));
    return available;
}

// Answers 1 when an input is missing or the factory made no component, and 2 when the effect is
// unavailable and a warning was added; WriteEffectsRack relies on that 2. Otherwise the result
// comes from the parameter writes. Since those can also answer 1, `inserted` is what tells whether
// a place in the chain was taken.
int WriteEffect(const tbsdk::InterfacePtr<tbses::IQueryAudioComponent>& component,
                const InterfaceRef<ML::IAudioFilterFactory>& filterFactory,
                const qelmediatypes::AudioChannelLayout& channels, qelmediatypes::FrameRate rate,
                uint32_t position, bool bypass, const EffectComponentFactory& factory,
                const boost::intrusive_ptr<WriteTranslationContext>& context, bool* inserted) {
    if (inserted) *inserted = false;
    if (!component || !factory || !filterFactory || !context) return 1;
    ImmutableString id;
    const bool available = MapEffectIdToKeldran(component, id);
    const UTF16String name = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(component->GetDisplayName()));
    auto filter =
        filterFactory->CreateAudioFilter(id, channels, channels, rate, std::string(), MF::BinaryData());
    if (!available || !filter) {
        context->AddWarning(qelcore::config::LocalizeAndReplace(kUnavailableEffectWarningKey, name));
        return 2;
    }
    // The state goes in before the factory call, so the component is built around a filter that
    // already carries it. The parameter values written further down come on top.
    RestoreState(component, filter);

    auto made = factory(filter, position);
    if (!made) return 1;
    // Reported before the parameters are written, so a failure among them does not hide that the
    // place is taken.
    if (inserted) *inserted = true;
    if (bypass) ExecuteAction(made->CreateBypassAction(true), Query<BE::IExecutor>(made));

    int result = 0;
    const size_t count = made->GetParamCount();
    // Written as i + 1 < count because count - 1 would wrap for a component without parameters.
    // With a count of 4, session parameters 0 to 2 go to component parameters 1 to 3, leaving the
    // bypass switch alone.
    for (size_t i = 0; i + 1 < count; ++i) {
        auto param = made->GetParamAt(i + kFirstEffectParamIndex);
        if (!param) continue;
        result = WriteParamKeyframes(component.Get(), uint32_t(i), context, param,
                                     [](float v) { return MF::ParamValue<float>(v); }, {});
    }
    return result;
}

// `written` is both the running count and the next position, and the two loop counters drift apart
// as soon as an effect is left out: if the second of three is unavailable, the third goes to
// position 1, not 2, and no gap arises.
int WriteEffectsRack(const tbsdk::InterfacePtr<tbses::IQueryEffectsRack>& rack,
                     const qelmediatypes::AudioChannelLayout& channels, qelmediatypes::FrameRate rate,
                     const EffectComponentFactory& factory,
                     const boost::intrusive_ptr<WriteTranslationContext>& context, uint32_t& written) {
    // Cleared ahead of the input tests, so the caller can use it as a position even after a
    // failure.
    written = 0;
    auto filterFactory = NewFilterFactory();
    if (!filterFactory || !rack || !factory || !context) return 1;
    const uint32_t n = rack->GetEffectCount();
    if (n == 0) return 0;
    // Stays 1 if every entry turns out to be null, so a rack that claims effects but yields none
    // is not a success.
    int result = 1;
    for (uint32_t i = 0; i < n; ++i) {
        // Counts components made, not entries visited, so effects that were left out do not use up
        // the limit. The warning carries the rack's full count, and the remaining entries are
        // skipped.
        if (written >= kMaxRackEffects) {
            context->AddWarning(qelcore::config::LocalizeAndReplace(
                kRackFullWarningKey, constants::kFiveText, qelcore::string::UTF8to16(std::to_string(n))));
            break;
        }
        tbsdk::InterfacePtr<tbses::IQueryRackEffect> entry(rack->GetEffect(i));
        if (!entry) continue;
        bool inserted = false;
        result = WriteEffect(tbsdk::InterfacePtr<tbses::IQueryAudioComponent>(entry->GetComponent()),
                             filterFactory, channels, rate, written, entry->IsBypassed(), factory, context,
                             &inserted);
        if (inserted) ++written;
        if (result == 2) result = 0;  // left out without taking a place
    }
    return result;
}

// A clip without a rack has nothing to write and answers 0, while a missing clip or an item
// without an audio clip answers 1.
int WriteClipEffects(const tbsdk::InterfacePtr<tbses::IQueryAudioClip>& clip,
                     const boost::intrusive_ptr<WriteTranslationContext>& context,
                     const InterfaceRef<BE::ITrackItem>& item) {
    auto audioClip = AudioClipOf(item);
    if (!clip || !audioClip) return 1;
    tbsdk::InterfacePtr<tbses::IQueryEffectsRack> rack(clip->GetEffectsRack());
    if (!rack) return 0;
    // The item is captured by value, so the factory holds its own reference. WriteEffect decides
    // the position and this only passes it on.
    EffectComponentFactory factory = [item](InterfaceRef<AR::IAudioFilter> filter, unsigned int position) {
        return CreateClipEffectComponent(filter, position, item);
    };
    auto baseClip = Query<BE::IClip>(audioClip);
    const auto rate = baseClip ? baseClip->GetFrameRate() : qelmediatypes::kTime_Unset;
    uint32_t written = 0;
    return WriteEffectsRack(rack, audioClip->GetChannelLayout(), rate, factory, context, written);
}

int WriteTrackEffects(const tbsdk::InterfacePtr<tbses::IQueryAudioTrack>& sessionTrack,
                      const boost::intrusive_ptr<WriteTranslationContext>& context,
                      const InterfaceRef<BE::IAudioTrack>& track) {
    // Tested up front because CreateTrackEffectComponent needs the owner interface as well and
    // would return empty for each effect.
    if (!sessionTrack || !track || !Query<BE::IComponentOwner>(track)) return 1;
    int result = 0;
    uint32_t written = 0;
    const auto channels = track->GetChannelLayout();
    const auto rate = track->GetFrameRate();
    tbsdk::InterfacePtr<tbses::IQueryEffectsRack> rack(sessionTrack->GetEffectsRack());
    if (rack) {
        // Read once, so all effects of the rack land on the same side of the fader.
        const bool preFader = rack->IsPreFader();
        EffectComponentFactory factory = [track, preFader](InterfaceRef<AR::IAudioFilter> filter,
                                                           unsigned int position) {
            return CreateTrackEffectComponent(filter, position, preFader, track);
        };
        result = WriteEffectsRack(rack, channels, rate, factory, context, written);
    }
    tbsdk::InterfacePtr<tbses::IQueryAudioComponent> extra(sessionTrack->GetExtraEffect());
    if (extra && written + 1 < kMaxRackEffects && extra->IsActive()) {
        // The extra effect goes in before the fader whatever the rack's setting, and is not
        // bypassed. Its position is the count the rack left behind, so it follows the rack's
        // effects, or takes position 0 when there is no rack.
        EffectComponentFactory factory = [track](InterfaceRef<AR::IAudioFilter> filter,
                                                 unsigned int position) {
            return CreateTrackEffectComponent(filter, position, true, track);
        };
        result = WriteEffect(extra, NewFilterFactory(), channels, rate, written, false, factory, context);
    }
    return result;
}

InterfaceRef<BE::IComponent> CreateClipEffectComponent(const InterfaceRef<AR::IAudioFilter>& filter,
                                                       unsigned int position,
                                                       const InterfaceRef<BE::ITrackItem>& item) {
    auto owner = Query<BE::IComponentOwner>(item);
    auto audioClip = AudioClipOf(item);
    auto chain = owner ? owner->GetComponentChain() : InterfaceRef<BE::IComponentChain>();
    auto editor = Query<BE::IComponentChainEditor>(chain);
    if (!item || !chain || !editor || !audioClip) return {};
    auto baseClip = Query<BE::IClip>(audioClip);
    const auto rate = baseClip ? baseClip->GetFrameRate() : qelmediatypes::kTime_Unset;
    const auto channels = audioClip->GetChannelLayout();
    auto component = BE::ComponentFactory::CreateAudioFilterComponent(
        filter, MF::CreateAudioChannelTypeOrAny(channels, true), int32_t(channels.size()), rate);
    if (!component) return {};
    // Rack positions do not count the built-in volumes, chain indexes do: with both present,
    // position 0 becomes index 2. The sum relies on the built-ins standing ahead of the effects,
    // as the count tells how many there are and not where. Earlier inserts do not disturb it,
    // since other effects are not counted.
    const uint32_t place = CountBuiltInVolumeComponents(item) + position;
    return RunInsert(owner, editor->CreateInsertComponentAction(component, place),
                     Query<BE::IExecutor>(item));
}

// Unlike the clip path, the track's own action takes the filter directly, so no component is built
// here and the position is passed without an offset for built-in volumes.
InterfaceRef<BE::IComponent> CreateTrackEffectComponent(const InterfaceRef<AR::IAudioFilter>& filter,
                                                        unsigned int position, bool preFader,
                                                        const InterfaceRef<BE::IAudioTrack>& track) {
    auto owner = Query<BE::IComponentOwner>(track);
    if (!track || !owner || !owner->GetComponentChain()) return {};
    // The last argument has the opposite sense of `preFader`: it is true for effects after the
    // fader.
    return RunInsert(owner, track->CreateInsertAudioFilterAction(position, filter, !preFader),
                     Query<BE::IExecutor>(track));
}

}  // namespace tbs::project
