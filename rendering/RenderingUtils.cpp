#include "rendering/RenderingUtils.h"

#include "qelcore/ResultCodes.h"

namespace tbs::project {

int RunActionOnExecutor(const qelcore::classref::InterfaceRef<BE::IExecutor>& executor,
                        const qelcore::classref::InterfaceRef<BE::IAction>& action, bool* succeeded) {
    if (succeeded) *succeeded = false;
    if (!executor || !action) return qelcore::codes::kGeneralFailure;
    qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> out;
    const int result = executor->Execute(action, out);
    if (succeeded) *succeeded = result >= 0;
    return result;
}

}  // namespace tbs::project
