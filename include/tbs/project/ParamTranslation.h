#pragma once

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "mf/Keyframe.h"
#include "qelcore/InterfaceRef.h"
#include "tbses/Session.h"

// Single component parameters between the back end and the session: a component's float
// parameter 0 and bool parameter 1 (a track's fader: level and switch), a send's level and
// switch, a clip item's switch, an audio clip's gain, and the settings of a sound-adjustments
// component as JSON text.
namespace tbs::project {

/// Any reference to an object that may answer BE::IComponent (a component, a send, a panner).
class ComponentRef {
public:
    template <typename I>
    ComponentRef(const qelcore::classref::InterfaceRef<I>& ref) : component_(qelcore::classref::Query<BE::IComponent>(ref)) {}
    const qelcore::classref::InterfaceRef<BE::IComponent>& Get() const { return component_; }

private:
    qelcore::classref::InterfaceRef<BE::IComponent> component_;
};

/// 0.0 for a true key, 1.0 for a false key.
TBS_API float InvertedBoolKeyValue(const MF::Keyframe<bool>& key);
/// The value unchanged, as a parameter value.
TBS_API MF::ParamValue<float> MakeFloatParamValue(float value, const boost::intrusive_ptr<TranslationContext>& context);

// Reads: 1 when an input is missing or the object is no component; otherwise the result of the
// parameter copy (0 done).
/// Float parameter 0 onto session parameter 0: the static value unchanged, keys through the
/// context's gain mapping.
TBS_API int ReadFloatParamToLane(const ComponentRef& object, const boost::intrusive_ptr<ReadTranslationContext>& context,
                                 tbses::IEditAudioComponent* target);
/// Bool parameter 1 onto session parameter 1: the static value as 1.0 (true) or 0.0, the keys
/// the other way round (true 0.0, false 1.0), as hold keys.
TBS_API int CopyBoolParamKeyframes(const ComponentRef& object, const boost::intrusive_ptr<ReadTranslationContext>& context,
                                   tbses::IEditAudioComponent* target);
/// A send's level (parameter 0) onto parameter 1 of the session send's parameter block (static
/// unchanged, keys through the gain mapping) and its switch b (parameter 1) onto the block's
/// parameter 0: the static value 0.0 for true and 1.0 for false, the keys as hold keys of 1.0
/// (true) and 0.0 (false); the session send is enabled when b is false. The block's flag is
/// left as it is. 1 when an input or the block is missing; else the level copy's result, and 1
/// also when switch keys could not be carried for want of a frame rate (then the context holds
/// the frame-rate warning).
TBS_API int ReadBoolParamToLane(const ComponentRef& send, const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbses::IEditSend* sessionSend);
/// The clip item's switch as the target's parameter 1 (1.0 on, 0.0 off). 1 when an input is
/// missing, else 0.
TBS_API int CopyBoolParamAsFloat(const qelcore::classref::InterfaceRef<BE::IClipTrackItem>& item,
                                 tbses::IEditAudioComponent* target);
/// The value (an audio clip's gain) as the target's parameter 1. 1 without a target, else 0.
TBS_API int ReadParamStaticValue(float value, const boost::intrusive_ptr<ReadTranslationContext>& context,
                                 tbses::IEditAudioComponent* target);
/// A sound-adjustments component's settings (filled by the context's adjustments provider
/// into the sub-list "BasicAdjustmentsProperty") as the target's JSON text. 1 when an input is
/// missing; the provider's answer otherwise (0 when the component is none or there is no
/// provider). No text is set unless the provider answered 0 and filled something.
TBS_API int CopyAdjustmentsProperty(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                    const boost::intrusive_ptr<ReadTranslationContext>& context,
                                    tbses::IEditAdjustments* target);

// Writes.
/// Session parameter 0 into float parameter 0: the static value unchanged, lane keys through
/// the inverse gain mapping. 1 when an input is missing, else the write's result.
TBS_API int WriteFloatParamFromLane(tbses::IQueryAudioComponent* component,
                                    const boost::intrusive_ptr<WriteTranslationContext>& context, ComponentRef object);
/// Session parameter 1's static value (0.0 when none) into bool parameter 1 as value > 0.5;
/// keys are not written. 1 when an input, the parameter or its editor is missing, or the
/// parameter refuses the value; else 0.
TBS_API int WriteBoolParamValue(tbses::IQueryAudioComponent* component, ComponentRef object);
/// Session parameter 1's static value as the audio clip's gain, through its set-gain action.
/// 1 when an input is missing; 0 when the session holds no value; else the action's result.
TBS_API int WriteParamStaticValue(tbses::IQueryAudioComponent* component,
                                  const qelcore::classref::InterfaceRef<BE::IAudioClip>& clip);

}  // namespace tbs::project
