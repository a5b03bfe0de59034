// Status symbols and lamps.
#include "images/status_images.h"

#include "images/lamp_bad.xpm"
#include "images/lamp_good.xpm"
#include "images/lamp_unknown.xpm"
#include "images/status_absent.xpm"
#include "images/status_failed.xpm"
#include "images/status_ok.xpm"
#include "images/status_on.xpm"

wxBitmap StatusSymbolBitmap(StatusSymbol symbol) {
    switch (symbol) {
    case kSymbolWorking: return wxBitmap(status_ok_xpm);
    case kSymbolAbsent: return wxBitmap(status_absent_xpm);
    case kSymbolFailed: return wxBitmap(status_failed_xpm);
    case kSymbolOn: return wxBitmap(status_on_xpm);
    default: return wxBitmap(status_absent_xpm);
    }
}

wxBitmap LampGoodBitmap() { return wxBitmap(lamp_good_xpm); }
wxBitmap LampBadBitmap() { return wxBitmap(lamp_bad_xpm); }
wxBitmap LampUnknownBitmap() { return wxBitmap(lamp_unknown_xpm); }
