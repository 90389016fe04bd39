// The start-up steps that the framework's own libraries declare. Their clients name them as
// prerequisites; here they only record that they ran, in order.
#include "qelcore/CallLog.h"
#include "qelcore/Initializer.h"

namespace qelcore::config {
namespace {

InitializerRegistrar& Step(const char* name, const char* component, std::initializer_list<const char*> prerequisites) {
    std::string logName = component;
    return *new InitializerRegistrar(
        name, kInitializerContextFlags_None,
        [logName] {
            qelcore::testing::LogCall(logName + "::Initialize()");
            return true;
        },
        [logName] { qelcore::testing::LogCall(logName + "::Terminate()"); }, {},
        MakeDependencyNames(prerequisites));
}

// Built when libstrandel.so loads; kept for the life of the process.
[[maybe_unused]] const bool kRegistered = [] {
    Step("TbCore", "TbCore", {});
    Step("YRL::Foundation", "YRL::Foundation", {"TbCore"});
    Step("Backend", "BE::Backend", {"YRL::Foundation"});
    return true;
}();

}  // namespace
}  // namespace qelcore::config
