// ISO-8859-1 text.
#include "core/latin1.h"

bool IsLatin1(const wxString& text) {
    for (const wxUniChar c : text) {
        if (!IsLatin1(c)) return false;
    }
    return true;
}

bool ToLatin1(const wxString& text, std::string* bytes) {
    bytes->clear();
    // Each character becomes one byte, so the text's length is the final size.
    bytes->reserve(text.length());
    for (const wxUniChar c : text) {
        // Stops at the first character without a byte; the bytes before it remain.
        if (!IsLatin1(c)) return false;
        bytes->push_back(static_cast<char>(c.GetValue()));
    }
    return true;
}
