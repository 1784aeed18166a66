/*
 * Converts between UTF-8 bytes and UTF-32 code points. Decode replaces bad input with U+FFFD and
 * goes on, while Encode writes one to four bytes per code point.
 */
#include "engine/text/Utf8.h"

namespace Engine::Utf8 {

// The lead byte sets the length, and each continuation byte adds six bits: E2 82 AC goes 0x2,
// 0x82, 0x20AC.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // pass as ASCII.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int len = 0;
        // Smallest value that needs this length; anything lower is an overlong form.
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        // Catches stray continuation bytes, invalid leads and sequences cut off by the end, before
        // any read past it.
        if (len == 0 || i + size_t(len) > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Surrogates are kept (the data tree may carry lone ones); overlong
        // forms and values past U+10FFFF are not.
        if (!ok || cp < min || cp > 0x10FFFF) {
            // Skips just the lead byte, so decoding resumes at the next one: C0 80 gives two
            // U+FFFD.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

// Surrogates take the three-byte branch, so lone ones survive a round trip through Decode.
std::string Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10FFFF) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace Engine::Utf8
