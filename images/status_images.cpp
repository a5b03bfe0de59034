// Status symbols and lamps.
#include "images/status_images.h"

#include "images/image_bundle.h"

#include "images/lamp_bad.xpm"
#include "images/lamp_bad_15x.xpm"
#include "images/lamp_bad_2x.xpm"
#include "images/lamp_good.xpm"
#include "images/lamp_good_15x.xpm"
#include "images/lamp_good_2x.xpm"
#include "images/lamp_unknown.xpm"
#include "images/lamp_unknown_15x.xpm"
#include "images/lamp_unknown_2x.xpm"
#include "images/status_absent.xpm"
#include "images/status_absent_15.xpm"
#include "images/status_absent_20.xpm"
#include "images/status_failed.xpm"
#include "images/status_failed_15.xpm"
#include "images/status_failed_20.xpm"
#include "images/status_ok.xpm"
#include "images/status_ok_15.xpm"
#include "images/status_ok_20.xpm"
#include "images/status_on.xpm"
#include "images/status_on_15.xpm"
#include "images/status_on_20.xpm"

// One 1x bitmap per symbol; any value other than the four named ones shows the absent symbol.
wxBitmap StatusSymbolBitmap(StatusSymbol symbol) {
    switch (symbol) {
    case kSymbolWorking: return wxBitmap(status_ok_xpm);
    case kSymbolAbsent: return wxBitmap(status_absent_xpm);
    case kSymbolFailed: return wxBitmap(status_failed_xpm);
    case kSymbolOn: return wxBitmap(status_on_xpm);
    default: return wxBitmap(status_absent_xpm);
    }
}

// Makes the same choice as StatusSymbolBitmap, with the 1.5x and 2x drawings added; kSymbolAbsent
// shares the default branch.
wxBitmapBundle StatusSymbolBundle(StatusSymbol symbol) {
    switch (symbol) {
    case kSymbolWorking: return ThreeScales(status_ok_xpm, status_ok_15_xpm, status_ok_20_xpm);
    case kSymbolFailed:
        return ThreeScales(status_failed_xpm, status_failed_15_xpm, status_failed_20_xpm);
    case kSymbolOn: return ThreeScales(status_on_xpm, status_on_15_xpm, status_on_20_xpm);
    case kSymbolAbsent:
    default: return ThreeScales(status_absent_xpm, status_absent_15_xpm, status_absent_20_xpm);
    }
}

// These lamps are 1x only; the bundles below carry every scale.
wxBitmap LampGoodBitmap() { return wxBitmap(lamp_good_xpm); }
wxBitmap LampBadBitmap() { return wxBitmap(lamp_bad_xpm); }
wxBitmap LampUnknownBitmap() { return wxBitmap(lamp_unknown_xpm); }

// Each bundle passes its drawings in the order 1x, 1.5x, 2x, which is the order ThreeScales takes
// them in.
wxBitmapBundle LampGoodBundle() {
    return ThreeScales(lamp_good_xpm, lamp_good_15x_xpm, lamp_good_2x_xpm);
}
wxBitmapBundle LampBadBundle() {
    return ThreeScales(lamp_bad_xpm, lamp_bad_15x_xpm, lamp_bad_2x_xpm);
}
wxBitmapBundle LampUnknownBundle() {
    return ThreeScales(lamp_unknown_xpm, lamp_unknown_15x_xpm, lamp_unknown_2x_xpm);
}
