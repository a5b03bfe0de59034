// GTK's own calls, found at run time in the toolkit the program already
// loaded: the build has no GTK headers, and wx does not expose what these do
// (a tab row's natural width, a label's partner field, an accessible name).
#pragma once

#include <wx/defs.h>

#ifdef __WXGTK__
#include <dlfcn.h>

namespace gtk_runtime {

using Widget = void*;

// The function `name` of the loaded toolkit, or nullptr where it is absent.
template <typename Function>
Function Find(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace gtk_runtime
#endif
