#pragma once

#include <vector>

#include "be/Action.h"
#include "be/Sequence.h"
#include "qelcore/Guid.h"
#include "qeltemporalxmp/TemporalXMP.h"

namespace BE {

/// The markers of an owner (a sequence). Changes go through actions.
class IMarkers : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = ids::kIMarkers;
    /// Fills `markers` with the collection's markers in order (entries may be empty);
    /// `filter` is reserved and passed empty.
    virtual void GetMarkers(std::vector<InterfaceRef<IMarker>>& markers, const InterfaceRef<UnknownBase>& filter) const = 0;
    /// The action that adds the marker at the end of the collection; empty for an empty
    /// reference or a marker of the stand-in's that already has an owner.
    virtual InterfaceRef<IAction> CreateAddMarkerAction(const InterfaceRef<IMarker>& marker) = 0;
};

/// Makes markers that belong to no owner yet.
class MarkerFactory {
public:
    /// `location`, `target`, `speaker`, `probability`, the parameters and the GUID are kept by
    /// the real back end; the stand-in keeps name, times, comment and type.
    static InterfaceRef<IMarker> CreateMarker(const UTF16String& name, TickTime start, TickTime duration,
                                              const UTF16String& comment, const UTF16String& type,
                                              const UTF16String& location, const UTF16String& target,
                                              const UTF16String& speaker, const UTF16String& probability,
                                              const std::vector<qeltemporalxmp::CustomMarkerParam>& params,
                                              const qelcore::utility::Guid& guid);
};

}  // namespace BE
