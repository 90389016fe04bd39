#pragma once

// The display library's probe of the graphics hardware. The library normally probes when it
// starts; a client that wants the probe later turns that off and runs it itself.
namespace DS {

/// The display library will not probe on its own when it starts. Logged.
void DisableGPUSniffer();
/// Runs the probe off the caller's thread. Logged.
void ExecuteGPUSnifferAsync();

bool IsGPUSnifferDisabled();

namespace testing {
/// How often the probe has run since the last reset.
int GetGPUSnifferRunCount();
void ResetGPUSniffer();
}  // namespace testing

}  // namespace DS
