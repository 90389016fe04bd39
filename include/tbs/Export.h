#pragma once

// Marks the classes and functions that libTbStrandelSupport.so exports; the rest is hidden.
#define TBS_API __attribute__((visibility("default")))
