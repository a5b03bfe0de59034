// Test entry point: GoogleTest inside an initialised wxWidgets base library, so
// sockets, streams and wxFileConfig work in the console test binaries.
#include "platform/net.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/socket.h>

// GUI test binaries provide their own main (they need a wxApp with a display).
// Weak on Linux. On Windows the linker does not take a weak definition out of
// a static library at all, so there it is an ordinary one: this file holds
// nothing else, and a binary with a main of its own never pulls it in.
#ifdef _WIN32
int main(int argc, char** argv) {
#else
int __attribute__((weak)) main(int argc, char** argv) {
#endif
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) return 2;
    wxSocketBase::Initialize();
    // As the main window does for the program: Windows Sockets must be
    // started before the protocol code opens a socket.
    platform::StartSockets();
    int result = RUN_ALL_TESTS();
    platform::CleanupSockets();
    wxSocketBase::Shutdown();
    return result;
}
