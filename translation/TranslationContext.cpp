/*
 * Ties each translation context to its session. Binding keeps the session pointer and replaces
 * gainMapping with a callable that holds a reference of its own, and binding null clears the
 * mapping. The write side also derives ticksPerFrame from the session's rate, which GetSampleRate
 * turns back into a rate.
 */
#include <tbs/project/TranslationContext.h>

namespace tbs::project {

TranslationContext::TranslationContext() = default;
TranslationContext::~TranslationContext() = default;

// Answers 0 when there is no usable rate, which covers the maximum that BindQuerySession stores
// for a session rate of 0.
uint32_t TranslationContext::GetSampleRate() const {
    if (ticksPerFrame <= 0 || ticksPerFrame == std::numeric_limits<int64_t>::max()) return 0;
    return static_cast<uint32_t>(qelmediatypes::TickTime::kTicksPerSecond / ticksPerFrame);
}

ReadTranslationContext::ReadTranslationContext() = default;
ReadTranslationContext::~ReadTranslationContext() = default;

void ReadTranslationContext::BindEditSession(tbsdk::InterfacePtr<tbses::IEditSession> session) {
    editSession = session;
    if (!session) {
        gainMapping = nullptr;
        return;
    }
    // The member took its copy first, because this moves the parameter away.
    gainMapping = [held = std::move(session)](float gain) { return held->MapGain(gain); };
}

WriteTranslationContext::WriteTranslationContext() = default;
WriteTranslationContext::~WriteTranslationContext() = default;

void WriteTranslationContext::BindQuerySession(tbsdk::InterfacePtr<tbses::IQuerySession> session) {
    querySession = session;
    if (!session) {
        gainMapping = nullptr;
        return;
    }
    const uint32_t rate = session->GetSampleRate();
    ticksPerFrame = rate == 0 ? std::numeric_limits<int64_t>::max()
                              : qelmediatypes::TickTime::kTicksPerSecond / static_cast<int64_t>(rate);
    gainMapping = [held = std::move(session)](float value) { return held->MapGain(value); };
}

}  // namespace tbs::project
