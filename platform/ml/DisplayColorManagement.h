#pragma once

namespace ML {

/// Whether frames shown on displays are colour-managed.
bool IsEnabledDisplayColorManagement();

namespace testing {
void SetDisplayColorManagementEnabled(bool enabled);
void ResetDisplayColorManagement();
}  // namespace testing

}  // namespace ML
