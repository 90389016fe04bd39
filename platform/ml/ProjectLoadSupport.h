#pragma once

#include "be/Project.h"
#include "be/ProjectLoad.h"
#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace ML {

/// What a project's post-load work is given: the load type and the status to fill.
class IProjectLoadSupport : public virtual qelcore::classref::Unknown {
public:
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{DE5B5DAE-DC96-4B6C-90F6-E05E963FA197}");
    virtual int32_t GetLoadType() const = 0;
    virtual qelcore::classref::InterfaceRef<BE::IProjectLoadStatus> GetLoadStatus() const = 0;
};

namespace ProjectLoadStatus {
qelcore::classref::InterfaceRef<BE::IProjectLoadStatus> Create();
}  // namespace ProjectLoadStatus

namespace ProjectLoadSupport {
/// The support object of one load (answers IProjectLoadSupport).
qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> Create(
    const qelcore::classref::InterfaceRef<BE::IProject>& project, int32_t loadType,
    const qelcore::classref::InterfaceRef<BE::IProjectLoadStatus>& status);
}  // namespace ProjectLoadSupport

}  // namespace ML
