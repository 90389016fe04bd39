#pragma once

// Handles of the windowing system, opaque to the framework and the library.
struct HWND__;
using HWND = HWND__*;
