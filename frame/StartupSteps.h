#pragma once

// The library's named start-up steps. The configuration system runs each after its
// prerequisites and, at shut-down, the terminations in reverse order.
namespace tbs::startup {

inline constexpr const char* kStepInitialize = "TbStrandelSupport::Initialize";
inline constexpr const char* kStepYRLFoundation = "TbStrandelSupport::YRLFoundation";
inline constexpr const char* kStepBackend = "TbStrandelSupport::Backend";
inline constexpr const char* kStepDisplaySurface = "TbStrandelSupport::DisplaySurface";
inline constexpr const char* kStepGPUSniffer = "TbStrandelSupport::GPUSniffer";
inline constexpr const char* kStepMediaLayer = "TbStrandelSupport::MediaLayer";
inline constexpr const char* kStepInitialized = "TbStrandelSupport::Initialized";
inline constexpr const char* kStepProjectScriptSupport = "TbStrandelSupport::ProjectScriptSupport";

// The framework's steps and module that the library's steps follow or configure.
inline constexpr const char* kFrameworkStepTbCore = "TbCore";
inline constexpr const char* kFrameworkStepFoundation = "YRL::Foundation";
inline constexpr const char* kFrameworkStepBackend = "Backend";
inline constexpr const char* kFrameworkModuleWKM = "WKM";

/// The number of steps the library declares (for tests that look at all of them).
inline constexpr int kStepCount = 8;

// Step functions. Every initialisation answers true.
bool InitializeYRLFoundationStep();
void TerminateYRLFoundationStep();
bool InitializeBackendStep();
void TerminateBackendStep();
bool InitializeDisplaySurfaceStep();
void TerminateDisplaySurfaceStep();
bool InitializeMediaLayerStep();
void TerminateMediaLayerStep();
bool InitializeGPUSnifferStep();
bool InitializeProjectScriptSupportStep();

/// Gives the foundation's directory registry the library's named directories; runs once
/// "YRL::Foundation" has completed.
void RegisterDirectories();

namespace testing {
// Take down what a step left behind (listeners, the activation connection, the file-cache
// request) without running its termination.
void ResetFoundationStep();
void ResetBackendStep();
void ResetDisplaySurfaceStep();
void ResetMediaLayerStep();
}  // namespace testing

}  // namespace tbs::startup
