/*
 * Turns the audio filter components of a clip's or a track's chain into rack effects of the
 * session. Both paths collect the chain, take out the components that are not effects and hand the
 * remaining candidates to ReadEffectsRack, which filters, counts and copies them. For a track, the
 * fader's place among the candidates decides the rack's pre-fader switch, so it is looked up
 * before the fader is erased. Copy results are OR-ed, so one failure is reported without stopping
 * the effects after it. The context collects warnings and instance ids and tells whether the track
 * is split.
 */
#include "translation/EffectsRead.h"

#include <algorithm>
#include <cstdio>

#include "be/AudioMixing.h"
#include "be/ComponentEditing.h"
#include "frame/StaticConstants.h"
#include "ml/QELAudioFilter.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"
#include "translation/ComponentChains.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

bool Qualifies(const InterfaceRef<BE::IComponent>& candidate) {
    // An unmodified channel volume is dropped because it would take one of the rack's limited
    // places without carrying a setting of its own.
    if (candidate.IsEmpty() || Query<BE::IAudioFilterComponent>(candidate).IsEmpty()) return false;
    return !IsChannelVolumeComponent(candidate) || IsChannelVolumeModified(candidate);
}

UTF16String DisplayNameOf(const InterfaceRef<BE::IComponent>& candidate, const UTF16String& effectId) {
    UTF16String name = candidate->GetDisplayName();
    // The component's own name wins, then its display name property, then the effect id, so the
    // session effect is nameless only if the id is empty too.
    if (name.empty()) {
        auto properties = Query<BE::IProperties>(candidate);
        if (!properties.IsEmpty())
            ReadOfOwnType([&] { return GetStringProperty(properties, constants::kComponentDisplayName, name); });
    }
    return name.empty() ? effectId : name;
}

/// State, channel maps and text of a filter the plug-in host runs.
void CopyHostedFilter(const InterfaceRef<AR::IAudioFilter>& filter, const ReadTranslationContext& context,
                      tbses::IEditRackEffect& entry, tbses::IEditAudioComponent& effect) {
    auto qel = Query<ML::IQELAudioFilter>(filter);
    if (qel.IsEmpty()) return;
    auto hosted = qel->GetAudioFilter();
    if (!hosted) return;
    if (hosted->HasPersistentState()) {
        const MF::BinaryData state = filter->GetState();
        // An empty state is not passed on, so the effect's state then stays as the session created
        // it.
        if (!state.empty()) effect.SetFilterState(state.data(), uint32_t(state.size()));
    }
    // A split track's session tracks each carry some of the channels: the maps would not fit.
    if (context.trackIsSplit) return;
    // Each map is copied under its own index and with its own count, since input and output may
    // differ in their number of channels.
    const auto input = hosted->GetChannelMap(qelaudiofilterhost::kChannelMapInput);
    for (uint32_t i = 0; i < input.GetNumberOfChannels(); ++i) entry.SetInputChannel(int32_t(i), input[i]);
    const auto output = hosted->GetChannelMap(qelaudiofilterhost::kChannelMapOutput);
    for (uint32_t i = 0; i < output.GetNumberOfChannels(); ++i) entry.SetOutputChannel(int32_t(i), output[i]);
    entry.SetFilterText(qelcore::string::UTF8to16(filter->GetText()).c_str());
}

}  // namespace

int ReadClipEffects(const InterfaceRef<BE::ITrackItem>& item, const boost::intrusive_ptr<ReadTranslationContext>& context,
                    tbses::IEditEffectsRack* rack) {
    if (item.IsEmpty() || rack == nullptr || !context) return 1;
    std::vector<InterfaceRef<BE::IComponent>> components;
    GetChainComponents(item, components);
    const auto volume = FindVolumeComponentIn(components);
    return ReadClipEffectsOf(std::move(components), volume, context, rack);
}

int ReadClipEffectsOf(std::vector<InterfaceRef<BE::IComponent>> components, const InterfaceRef<BE::IComponent>& volume,
                      const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditEffectsRack* rack) {
    if (rack == nullptr || !context) return 1;
    // The volume is matched by object identity, not by type: another channel volume in the chain
    // stays a candidate and is judged by Qualifies.
    if (!volume.IsEmpty())
        std::erase_if(components, [&](const auto& c) { return c.GetShared() == volume.GetShared(); });
    return ReadEffectsRack(std::move(components), context, rack);
}

int ReadTrackEffects(const InterfaceRef<BE::IAudioTrack>& track,
                     const boost::intrusive_ptr<ReadTranslationContext>& context,
                     tbses::IEditEffectsRack* rack) {
    if (track.IsEmpty() || rack == nullptr || !context) return 1;
    bool preFader = true;
    int result = 0;
    std::vector<InterfaceRef<BE::IComponent>> all;
    GetChainComponents(track, all);
    // The own component and the fader alone carry no effect.
    if (all.size() > 2) {
        // Own component and sends must go before the fader is located, because its place is judged
        // by what is left. With own, EQ, fader, send in the chain, a send left in would make the
        // fader look as if an effect followed it.
        const auto own = track->GetTrackComponent();
        std::vector<InterfaceRef<BE::IComponent>> candidates;
        for (auto& component : all) {
            if (!own.IsEmpty() && component.GetShared() == own.GetShared()) continue;
            if (!Query<BE::IAudioSendComponent>(component).IsEmpty()) continue;
            candidates.push_back(std::move(component));
        }
        const auto fader = track->GetVolumeComponent();
        const auto at = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) {
            return !fader.IsEmpty() && c.GetShared() == fader.GetShared();
        });
        if (at != candidates.end()) {
            const bool first = at == candidates.begin(), last = at + 1 == candidates.end();
            // With EQ, fader the fader is last and the rack is pre-fader; with fader, EQ it is
            // first only and the rack is post-fader. A fader left alone is both first and last,
            // which gives pre-fader.
            preFader = last;
            // One switch serves the whole rack: effects on both sides of the fader go before it.
            if (!first && !last) {
                context->AddWarning(qelcore::config::Localizer::Get(kEffectFaderIgnoredWarningKey));
                preFader = true;
            }
            candidates.erase(at);
        }
        result = ReadEffectsRack(std::move(candidates), context, rack);
    }
    // Set on short chains and chains without a fader as well, where it keeps the initial pre-fader
    // value.
    rack->SetPreFader(preFader);
    return result;
}

int ReadEffectsRack(std::vector<InterfaceRef<BE::IComponent>> candidates,
                    const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditEffectsRack* rack) {
    if (rack == nullptr || !context) return 1;
    uint32_t added = 0;
    int result = 0;
    for (const auto& candidate : candidates) {
        // The limit is tested before the candidate is, so any candidate after the last free place
        // ends the loop with the warning, even one that would not qualify.
        if (added >= tbses::IEditEffectsRack::kMaxEffects) {
            char count[32];
            std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(candidates.size()));
            context->AddWarning(qelcore::config::LocalizeAndReplace(kMaxEffectsReachedWarningKey, constants::kSixteenText,
                                                                    qelcore::string::UTF8to16(count)));
            break;
        }
        if (!Qualifies(candidate)) continue;
        tbsdk::InterfacePtr<tbses::IEditRackEffect> entry(rack->AddRackEffect());
        if (!entry) {
            result |= 1;
            continue;
        }
        // The position advances only once an entry exists, so skipped candidates and failed
        // entries leave no gap: if the second of three fails, the other two get 0 and 1.
        entry->SetPosition(added++);
        entry->SetBypass(IsComponentBypassed(candidate));
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> effect(entry->GetComponent());
        auto filterComponent = Query<BE::IAudioFilterComponent>(candidate);
        if (effect) {
            const auto instance = qelcore::utility::Guid::Create();
            // Files the new id under the component's id, so that the context can relate the
            // back-end component to its session effect; an entry already there is kept.
            context->adjustmentsState.try_emplace(candidate->GetComponentID(), instance);
            effect->SetInstanceId(qelcore::string::UTF8to16(instance.AsString()).c_str());
            const UTF16String id = qelcore::string::UTF8to16(filterComponent->GetFilterID().ToString());
            effect->SetEffectId(id.c_str());
            effect->SetDisplayName(DisplayNameOf(candidate, id).c_str());
            if (auto filter = filterComponent->GetAudioFilter(); !filter.IsEmpty())
                CopyHostedFilter(filter, *context, *entry, *effect);
        }
        // Lane indices start at 0 with the first effect parameter; the parameters before
        // kFirstEffectParamIndex are not copied.
        for (size_t k = kFirstEffectParamIndex; k < candidate->GetParamCount(); ++k)
            result |= TranslateFloatParamToLane(candidate->GetParamAt(k), uint32_t(k - kFirstEffectParamIndex), context,
                                                effect.Get(), {}, {});
    }
    return result;
}

}  // namespace tbs::project
