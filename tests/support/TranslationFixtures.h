#pragma once

#include <optional>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/TranslationContext.h>

#include "mf/Keyframe.h"
#include "qelmediatypes/TickTime.h"
#include "tbses/MemorySession.h"

// Small pieces the translation suites share: contexts at 48 kHz, keys by frame, and reads of
// session components.
namespace tbs::testsupport {

inline constexpr int64_t kTicksPerFrame48k = qelmediatypes::TickTime::kTicksPerSecond / 48000;

inline boost::intrusive_ptr<tbs::project::ReadTranslationContext> ReadContext48k() {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame48k;
    return context;
}

inline boost::intrusive_ptr<tbs::project::WriteTranslationContext> WriteContext48k() {
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> context(new tbs::project::WriteTranslationContext);
    context->ticksPerFrame = kTicksPerFrame48k;
    return context;
}

/// The in-memory session's gain mapping (gain → lane ×0.5 on the read side, lane → gain ×2 on
/// the write side) on 48 kHz contexts.
inline boost::intrusive_ptr<tbs::project::ReadTranslationContext> MappedReadContext48k() {
    auto context = ReadContext48k();
    context->gainMapping = [](float gain) { return gain * 0.5f; };
    return context;
}

inline boost::intrusive_ptr<tbs::project::WriteTranslationContext> MappedWriteContext48k() {
    auto context = WriteContext48k();
    context->gainMapping = [](float lane) { return lane * 2.0f; };
    return context;
}

/// A key at a 48 kHz frame.
template <typename T>
MF::Keyframe<T> KeyAt(int64_t frame, T value, uint32_t code = 0) {
    MF::Keyframe<T> key;
    key.time = qelmediatypes::TickTime(frame * kTicksPerFrame48k);
    key.value = value;
    key.interpolation = code;
    return key;
}

/// The keys of a session parameter's lane; nothing when the parameter has no lane.
inline std::optional<std::vector<tbses::LaneKey>> LaneOf(const tbses::IQueryAudioComponent& component, uint32_t index) {
    tbsdk::InterfacePtr<tbses::IQueryLane> lane(component.GetParameterLane(index));
    if (!lane) return std::nullopt;
    std::vector<tbses::LaneKey> keys;
    for (uint32_t i = 0; i < lane->GetKeyCount(); ++i) {
        tbses::LaneKey key;
        lane->GetKey(i, key.value, key.frame, key.hold, key.second);
        keys.push_back(key);
    }
    return keys;
}

/// A session parameter's static value; nothing when it has none.
inline std::optional<float> StaticOf(const tbses::IQueryAudioComponent& component, uint32_t index) {
    float value = 0;
    return component.GetParameter(index, value) ? std::optional<float>(value) : std::nullopt;
}

/// A session component's effect id (empty when none was set).
inline std::u16string EffectIdOf(const tbses::IQueryAudioComponent& component) {
    tbsdk::InterfacePtr<tbses::IQueryString> text(component.GetEffectId());
    if (!text || !text->GetData()) return {};
    return std::u16string(text->GetData(), text->GetLength());
}

}  // namespace tbs::testsupport
