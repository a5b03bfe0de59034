// Test entry point: GoogleTest inside an initialised wxWidgets base library, so
// sockets, streams and wxFileConfig work in the console test binaries.
#include "platform/net.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/socket.h>

// Pulled out of the library only by a binary without a main of its own: the GUI
// test binaries link tests/support/gui_test_main.cpp (or bring their own).
int main(int argc, char** argv) {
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
