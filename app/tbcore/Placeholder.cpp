// The audio core library of the application; its parts are added as the library calls them.
namespace tbcore {}
