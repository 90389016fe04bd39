#include "be/Messages.h"

#include "be/model/Change.h"
#include "be/model/ProjectModel.h"

namespace BE::model {

void PublishChanges(ChangeSet& changes) {
    if (!changes.project) return;
    changes.project->SetDirty(true);
}

}  // namespace BE::model
