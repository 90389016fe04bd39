/*
 * Defines the activation station's id and turns a finished ChangeSet into the project's dirty mark
 * and up to two messages, structure before names.
 */
#include "be/Messages.h"

#include "be/model/Change.h"
#include "be/model/ProjectModel.h"
#include "qelcore/Messaging.h"

namespace BE {

const qelcore::utility::ImmutableString kBackendProjectActivationStationID("BE.Station.ProjectActivation");

namespace model {

void PublishChanges(ChangeSet& changes) {
    if (!changes.project) return;
    // The structure or rename message tells of the flag itself.
    changes.project->SetDirty(true, changes.structure.IsEmpty() && changes.renamed.empty());
    // The project is marked dirty before this point, so listeners called below already find it
    // changed.
    const auto station = changes.project->GetRoot()->GetStation();
    if (!changes.structure.IsEmpty())
        qelcore::messaging::BroadcastMessage(
            station, ProjectStructureChangedMessage(std::make_shared<const ProjectStructureChange>(changes.structure)));
    if (!changes.renamed.empty()) qelcore::messaging::BroadcastMessage(station, ProjectItemsRenamedMessage(changes.renamed));
}

}  // namespace model
}  // namespace BE
