#pragma once

#include <functional>

#include <boost/intrusive_ptr.hpp>

#include <tbs/project/TranslationContext.h>

#include "be/ComponentEditing.h"
#include "be/Sequence.h"
#include "mf/Keyframe.h"
#include "tbses/Session.h"

// Keyframes of one animated parameter between a back-end parameter and a session
// automation lane. Code 0 is a linear key, 4 a hold key; code 5 on every key of a lane is
// carried as the lane's curve flag. Times cross as whole frames of the context's frame rate.
namespace tbs::project {

using FloatKeyConverter = std::function<float(const MF::Keyframe<float>&)>;
using BoolKeyConverter = std::function<float(const MF::Keyframe<bool>&)>;
using FloatKeyFactory = std::function<MF::Keyframe<float>(float)>;

/// "Bezier keyframes were converted to linear keyframes."
inline constexpr const char* kMissingKeyframeTypeWarningKey =
    "$$$/KdProjNative/Translation/KeyframeTranslation/WarningMissingKeyframeType=Bezier keyframes were converted to linear keyframes.";

/// Without a frame rate: "The automation could not be carried over: the sequence has no frame rate."
inline constexpr const char* kNoFrameRateWarningKey =
    "$$$/KdProjNative/Translation/KeyframeTranslation/WarningNoFrameRate=The automation could not be carried over: the sequence has no frame rate.";

/// True when the context has a frame rate. Without one, keys would collapse onto frame 0: the
/// caller moves none, and kNoFrameRateWarningKey is added so the loss is never silent.
bool CheckFrameRate(TranslationContext& context);

/// Adds the keys to the lane in stored order and sets its curve flag; adds the warning
/// once when a key's code cannot be carried. 0 done; 1 when the lane or context is missing,
/// or (with kNoFrameRateWarningKey added) when the context's frame rate is not set; nothing
/// is added then.
int CopyFloatKeyframesToLane(const MF::KeyframeRange<float, MF::Keyframe<float>>& range,
                             const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditLane* const& lane,
                             const FloatKeyConverter& converter);
/// Every bool key is a hold key of value 1.0 (true) or 0.0 (false) unless the converter
/// says otherwise; the curve flag is cleared and no warning is raised.
int CopyBoolKeyframesToLane(const MF::KeyframeRange<bool, MF::Keyframe<bool>>& range,
                            const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditLane* const& lane,
                            const BoolKeyConverter& converter);

/// Adds one back-end key per lane key (hold → 4, else 5 with the curve flag, else 0). 1
/// when the lane, the context or the parameter editor is missing, or (with
/// kNoFrameRateWarningKey added) the context's frame rate; otherwise the OR of the key
/// actions' results (a failed key does not stop the rest).
int BuildFloatKeyframesFromLane(tbses::IQueryLane* const& lane, const boost::intrusive_ptr<WriteTranslationContext>& context,
                                const InterfaceRef<BE::IComponentParam>& parameter, const FloatKeyFactory& factory);

}  // namespace tbs::project
