// The network operations running on the window's thread, counted so that
// closing the window can wait for them.
//
// Every socket wait of an operation lets the window repaint, and some let the
// whole event loop run: a click on the close box (or Alt+X) is then handled in
// the middle of a listing, a delete or a connect. Destroying the window there
// would free the tree and the page the operation is still working on. So the
// window asks the running operations to give up (their waits end at the next
// slice), and closes itself once the last one has returned.
#pragma once

#include <functional>

class NetworkOperation {
public:
    NetworkOperation();
    ~NetworkOperation();
    NetworkOperation(const NetworkOperation&) = delete;
    NetworkOperation& operator=(const NetworkOperation&) = delete;

    static int Running();
    // The program is closing: waits give up at once, and operations show no
    // more messages about what failed because of it.
    static void RequestShutdown();
    static bool ShutdownRequested();
    // A new main window: the program works again (tests open several).
    static void ClearShutdown();
    // Called on the window's thread when the last running operation has
    // ended (not from inside it: the caller queues what it does). Empty: none.
    static void WhenAllEnded(std::function<void()> callback);
};
