/*
 * Makes markers and gives out a sequence's marker collection, through which they are listed and
 * added. A collection holds no markers itself, only a link back to its sequence, so each one is a
 * fresh view of the same list. Adding takes two steps: CreateAddMarkerAction checks the marker,
 * and the action it returns appends it when applied.
 */
#include "be/Markers.h"
#include "be/model/Change.h"
#include "be/model/SequenceModel.h"
#include "qelcore/ResultCodes.h"

namespace BE {

InterfaceRef<IMarker> MarkerFactory::CreateMarker(const UTF16String& name, TickTime start, TickTime duration,
                                                  const UTF16String& comment, const UTF16String& type,
                                                  const UTF16String&, const UTF16String&, const UTF16String&,
                                                  const UTF16String&,
                                                  const std::vector<qeltemporalxmp::CustomMarkerParam>&,
                                                  const qelcore::utility::Guid&) {
    // The marker gets no project here; having one is what marks it as already added.
    auto marker = qelcore::classref::MakeObject<model::MarkerImpl>();
    marker->name = name;
    marker->start = start;
    marker->duration = duration;
    marker->comment = comment;
    marker->type = type;
    return model::Ref<IMarker>(marker);
}

namespace model {

InterfaceRef<IMarkers> SequenceImpl::GetMarkers() const {
    if (!hasMarkerCollection) return {};
    auto collection = qelcore::classref::MakeObject<MarkersImpl>();
    collection->sequence = std::dynamic_pointer_cast<SequenceImpl>(GetSharedFromThis());
    collection->SetProjectImpl(GetProjectImpl());
    return Ref<IMarkers>(collection);
}

void* MarkersImpl::QueryMap(const qelcore::utility::Guid& iid) {
    if (void* p = qelcore::classref::QueryInterfaces<IMarkers>(this, iid)) return p;
    return QueryNode(iid);
}

void MarkersImpl::GetMarkers(std::vector<InterfaceRef<IMarker>>& out, const InterfaceRef<UnknownBase>&) const {
    out.clear();
    auto owner = sequence.lock();
    if (!owner) return;
    // A null entry stays in the list as an empty reference, so positions match those in the
    // sequence.
    for (const auto& marker : owner->markers) out.push_back(marker ? Ref<IMarker>(marker) : InterfaceRef<IMarker>());
}

InterfaceRef<IAction> MarkersImpl::CreateAddMarkerAction(const InterfaceRef<IMarker>& marker) {
    auto impl = ImplOf<MarkerImpl>(marker);
    auto owner = sequence.lock();
    if (!impl || !owner || impl->GetProjectImpl()) return {};
    // The callback owns both the sequence and the marker, so they live at least as long as it
    // does.
    return Ref<IAction>(MakeAction("BE.AddMarker", owner->GetProjectImpl(), [owner, impl](ChangeSet& changes) -> int32_t {
        // Two actions can be made for one marker before either runs, so the check above is not
        // enough.
        if (impl->GetProjectImpl()) return qelcore::codes::kGeneralFailure;  // added once only
        impl->SetProjectImpl(owner->GetProjectImpl());
        owner->markers.push_back(impl);
        changes.modified = true;
        return 0;
    }));
}

}  // namespace model
}  // namespace BE
