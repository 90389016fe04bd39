#pragma once

// The render options are part of the exported rendered-file replacement.
#include <tbs/project/RenderSourceOptions.h>
