// The start-up steps that the framework's own libraries declare. Their clients name them as
// prerequisites; here they only record that they ran, in order.
#include "qelcore/CallLog.h"
#include "qelcore/Initializer.h"

namespace qelcore::config {
namespace {

struct FrameworkStep {
    FrameworkStep(const char* name, std::string component, std::initializer_list<const char*> prerequisites)
        : registrar(
              name, kInitializerContextFlags_None,
              [component] {
                  qelcore::testing::LogCall(component + "::Initialize()");
                  return true;
              },
              [component] { qelcore::testing::LogCall(component + "::Terminate()"); }, {},
              MakeDependencyNames(prerequisites)) {}
    InitializerRegistrar registrar;
};

// Declared when libstrandel.so loads, withdrawn when it unloads.
const FrameworkStep kTbCore("TbCore", "TbCore", {});
const FrameworkStep kFoundation("YRL::Foundation", "YRL::Foundation", {"TbCore"});
const FrameworkStep kBackend("Backend", "BE::Backend", {"YRL::Foundation"});

}  // namespace
}  // namespace qelcore::config
