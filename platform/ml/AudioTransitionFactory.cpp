/*
 * Turns a match name into a new audio transition object. The class registry makes the factory
 * under kAudioTransitionFactoryClassID, and CreateTransition then checks the name against three
 * fixed strings before it fills a BE::model::TransitionImpl.
 */
#include "ml/AudioTransitionFactory.h"

#include "be/model/SequenceModel.h"
#include "qelcore/ClassRegistry.h"

namespace ML {
namespace {

using qelcore::utility::ImmutableString;

class AudioTransitionFactory : public IAudioTransitionFactory {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<IAudioTransitionFactory>(this, iid);
    }

    qelcore::classref::InterfaceRef<BE::ITransition> CreateTransition(const ImmutableString& matchName) override {
        static const ImmutableString kConstantPower("Constant Power");
        static const ImmutableString kConstantGain("Constant Gain");
        static const ImmutableString kExponential("Exponential Fade");
        const ImmutableString kind = matchName.IsEmpty() ? kConstantPower : matchName;
        // The empty name has already become kConstantPower here, so "" passes. A name outside the
        // three leaves with an empty reference before an object is made, so callers have to test
        // the result.
        if (kind != kConstantPower && kind != kConstantGain && kind != kExponential) return {};
        auto transition = qelcore::classref::MakeObject<BE::model::TransitionImpl>();
        transition->mediaType = BE::kMediaType_Audio;
        transition->matchName = kind;
        return BE::model::Ref<BE::ITransition>(transition);
    }
};

// Runs during static initialisation. The lambda makes a fresh factory for each creation request.
const qelcore::classref::ClassRegistration kFactoryRegistration(kAudioTransitionFactoryClassID, [] {
    return qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>::FromObject(
        qelcore::classref::RefTo<IAudioTransitionFactory>(qelcore::classref::MakeObject<AudioTransitionFactory>()));
});

}  // namespace
}  // namespace ML
