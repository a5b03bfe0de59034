// TCP reachability probe: a server counts as present only once it has sent data.
#pragma once

#include <wx/string.h>

#include <cstdint>

// 0 a server answered (or the connect succeeded at once); 1 socket; 2
// non-blocking mode; 3 connect failed at once; 4 select failed; 6 readable and
// exceptional; 7 connection reset; 8 SO_ERROR unreadable; 9 pending error (on
// Linux this is how a refused connection ends); 99 nothing within the limit.
int ProbeTcpPort(const wxString& host, std::uint16_t port, int seconds);
