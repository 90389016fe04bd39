/*
 * Declares the library's start-up steps to the configuration system and implements the two that
 * are only one call long. Static registrars carry each step's name, context flags, functions and
 * prerequisites. The root step does no work and follows the framework's "TbCore"; the others
 * depend on it directly or through another step. Empty braces stand where a step has nothing to
 * run at that point.
 */
#include "frame/StartupSteps.h"

#include "ds/GPUSniffer.h"
#include "qelcore/Initializer.h"
#include "scripting/ProjectProviders.h"

namespace tbs::startup {

// Only launches the sniffer and answers at once, so later steps cannot count on its result being
// there.
bool InitializeGPUSnifferStep() {
    DS::ExecuteGPUSnifferAsync();
    return true;
}

bool InitializeProjectScriptSupportStep() { return tbs::scripting::RegisterProjectProviders(); }

namespace {

using qelcore::config::InitializerRegistrar;
using qelcore::config::MakeDependencyNames;
constexpr auto kClient = qelcore::config::kInitializerContextFlags_Client;
constexpr auto kClientRoot = qelcore::config::kInitializerContextFlags_ClientRoot;

// Built while the library loads, withdrawn when it unloads. The order here does not matter:
// the configuration system orders the steps by their prerequisites.
const InitializerRegistrar kInitialize(kStepInitialize, kClientRoot, {}, {}, {},
                                       MakeDependencyNames({kFrameworkStepTbCore}));
const InitializerRegistrar kYRLFoundation(kStepYRLFoundation, kClient, InitializeYRLFoundationStep,
                                          TerminateYRLFoundationStep, {},
                                          MakeDependencyNames({kFrameworkStepFoundation, kStepInitialize}));
const InitializerRegistrar kBackend(kStepBackend, kClient, InitializeBackendStep, TerminateBackendStep, {},
                                    MakeDependencyNames({kFrameworkStepBackend, kStepInitialize}));
const InitializerRegistrar kDisplaySurface(kStepDisplaySurface, kClient, InitializeDisplaySurfaceStep,
                                           TerminateDisplaySurfaceStep, {}, MakeDependencyNames({kStepInitialize}));
const InitializerRegistrar kGPUSniffer(kStepGPUSniffer, kClient, InitializeGPUSnifferStep, {}, {},
                                       MakeDependencyNames({kStepYRLFoundation}));
// Needs the back end and the foundation, but not the display surface: no order between those two
// may be assumed.
const InitializerRegistrar kMediaLayer(kStepMediaLayer, kClient, InitializeMediaLayerStep, TerminateMediaLayerStep,
                                       {}, MakeDependencyNames({kStepInitialize, kStepBackend, kStepYRLFoundation}));
// A meeting point without work of its own, for code that wants to follow the whole start. The GPU
// sniffer and the project script support are not among its prerequisites, so its completion says
// nothing about them.
const InitializerRegistrar kInitialized(kStepInitialized, kClient, [] { return true; }, {}, {},
                                        MakeDependencyNames({kStepYRLFoundation, kStepBackend, kStepDisplaySurface,
                                                             kStepMediaLayer}));
const InitializerRegistrar kProjectScriptSupport(kStepProjectScriptSupport, kClient,
                                                 InitializeProjectScriptSupportStep, {}, {},
                                                 MakeDependencyNames({kStepBackend}));

}  // namespace
}  // namespace tbs::startup
