// Loading the library starts nothing: the start-up work is declared as named steps to the
// framework's configuration system (see StartupSteps.cpp). On Linux there is no entry point
// to quiet; the shared library's static objects are built by the loader.
namespace tbs {}
