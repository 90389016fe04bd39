#include <tbs/Abort.h>

namespace tbs {

qelcore::classref::InterfaceRef<Abort> Abort::Create() {
    return qelcore::classref::RefTo<Abort>(qelcore::classref::MakeObject<Abort>());
}

void* Abort::QueryMap(const qelcore::utility::Guid& iid) {
    return qelcore::classref::QueryInterfaces<MF::IAbort>(this, iid);
}

// Read by the framework's threads while the application's thread requests: atomic both ways.
bool Abort::GetAbort() { return abortCount_.load() != 0; }

void Abort::RequestAbort() { abortCount_.fetch_add(1); }

uint32_t Abort::GetAbortCount() const { return abortCount_.load(); }

}  // namespace tbs
