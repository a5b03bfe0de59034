// Test entry point: GoogleTest inside an initialised wxWidgets base library, so
// sockets, streams and wxFileConfig work in the console test binaries.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/socket.h>

// GUI test binaries provide their own main (they need a wxApp with a display).
int __attribute__((weak)) main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) return 2;
    wxSocketBase::Initialize();
    int result = RUN_ALL_TESTS();
    wxSocketBase::Shutdown();
    return result;
}
