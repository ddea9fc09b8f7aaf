// Texts: the diagnostic records' shapes in the job's language, and the
// conversions between UTF-8 (inside) and UTF-16 (the W entry points).
#include "ibmi/driver.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ibmi {

// Returns the bracketed prefix that starts every message text built here, in the language
// `italiano` selects. Db2 and Comunicazione both build their texts on it, so changing it changes
// every diagnostic.
std::string Testi::Driver() const {
    return italiano ? "[IBM][Driver ODBC di System i Access]"
                    : "[IBM][System i Access ODBC Driver]";
}

// Adds a database tag after the driver prefix, in the same language, for messages that should read
// as raised by the database rather than by the driver.
std::string Testi::Db2() const {
    return Driver() + (italiano ? "[DB2 per i5/OS]" : "[DB2 for i5/OS]");
}

// Builds one record with `stato` as SQLSTATE and `rc` as the native code. The text is the prefix,
// the failure sentence, then "comm rc=5 - id - testo" for rc 5, so the code appears both as a
// number and inside the text.
Diagnostica Testi::Comunicazione(const char* stato, int rc, const std::string& id,
                                 const std::string& testo) const {
    const char* guasto =
        italiano ? "Errore di collegamento di comunicazione." : "Communication link failure.";
    // The braced initializer fills SQLSTATE, native code and text in that order, the same order
    // that the single-record Errore below uses.
    return {stato, rc,
            Driver() + guasto + " comm rc=" + std::to_string(rc) + " - " + id + " - " + testo};
}

// Appends every record of `g` after those already in `d`, keeping their order. It always returns
// SQL_ERROR so an entry point can end with `return Errore(...)`.
SQLRETURN Errore(Diagnostiche& d, const Guasto& g) {
    d.record.insert(d.record.end(), g.record.begin(), g.record.end());
    return SQL_ERROR;
}

// Adds one record with the given state, text and native code. Like the overload above, it always
// returns SQL_ERROR.
SQLRETURN Errore(Diagnostiche& d, const char* stato, const std::string& testo, SQLINTEGER nativo) {
    d.record.push_back({stato, nativo, testo});
    return SQL_ERROR;
}

// Takes the string by value and uppercases it byte by byte. The cast to unsigned char keeps bytes
// above 0x7F from reaching toupper as negative values. In the default C locale those bytes, which
// make up UTF-8 sequences, pass through unchanged.
std::string Maiuscolo(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Decodes UTF-8 from the lead byte alone. Continuation bytes are masked to their low six bits but
// not checked. For "é" (C3 A9): (0x03 << 6) | 0x29 = 0xE9, one unit.
std::u16string Utf16(const std::string& utf8) {
    std::u16string u;
    // The byte count is an upper bound on the result. A sequence of one to three bytes yields one
    // unit, and a four-byte sequence yields two units.
    u.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        std::size_t n = 1;
        // If the string ends before the bytes that the lead byte announces, the next shorter
        // branch whose bytes do fit is taken. Failing that, the byte passes through as its own
        // value.
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            cp = (c & 0x07u) << 18 | (utf8[i + 1] & 0x3Fu) << 12 | (utf8[i + 2] & 0x3Fu) << 6 |
                 (utf8[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            cp = (c & 0x0Fu) << 12 | (utf8[i + 1] & 0x3Fu) << 6 | (utf8[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            cp = (c & 0x1Fu) << 6 | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        // Code points past the BMP become a surrogate pair. For U+1F600: 0xF600 >> 10 = 0x3D gives
        // 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            u.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            u.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            u.push_back(static_cast<char16_t>(cp));
        }
        // Moves past exactly the bytes consumed, so a shortened sequence at the end never reads
        // beyond size().
        i += n;
    }
    return u;
}

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character in
// valid UTF-8. For example, "caffè" is 6 bytes and 5 characters. tipi.cpp pads fixed-length
// columns by this count.
std::size_t Caratteri(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A null pointer gives an empty string. SQL_NTS means the length is found by scanning for the 0
// terminator. Any other negative length is clamped to 0 and also gives an empty string.
std::string DaW(const SQLWCHAR* testo, SQLINTEGER lunghezza) {
    std::string s;
    if (!testo)
        return s;
    std::size_t n = 0;
    if (lunghezza == SQL_NTS) {
        while (testo[n] != 0)
            ++n;
    } else {
        n = static_cast<std::size_t>(std::max<SQLINTEGER>(lunghezza, 0));
    }
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = testo[i];
        // A high surrogate followed by another unit consumes that unit as the low half. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate in the last position is
        // encoded on its own.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (testo[++i] - 0xDC00u);
        }
        // Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise
        // four.
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

namespace {

// Shared by both CopiaW overloads, templated on the width of the length out-parameter. The length
// is set to the full converted size in bytes before any truncation, so a caller can size a buffer
// and call again.
template <class Lunghezza>
SQLRETURN Copia(const std::string& utf8, SQLWCHAR* dove, SQLLEN capienza, Lunghezza* lunghezza,
                Diagnostiche* d) {
    const std::u16string u = Utf16(utf8);
    if (lunghezza)
        *lunghezza = static_cast<Lunghezza>(u.size() * sizeof(SQLWCHAR));
    // With no buffer, or no room for even one unit, nothing is written, not even a terminator.
    // Non-empty text then returns SQL_SUCCESS_WITH_INFO without adding a 01004 record.
    if (!dove || capienza < static_cast<SQLLEN>(sizeof(SQLWCHAR)))
        return u.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    // Converts the byte capacity to units and keeps one unit for the terminator. With a 2-byte
    // SQLWCHAR, 10 bytes hold 4 units plus 0. An odd 11 rounds down to the same.
    const std::size_t stanno = static_cast<std::size_t>(capienza) / sizeof(SQLWCHAR) - 1;
    const std::size_t n = std::min(stanno, u.size());
    std::memcpy(dove, u.data(), n * sizeof(SQLWCHAR));
    // The terminator always lands inside the capacity, because `n` is at most `stanno`.
    dove[n] = 0;
    // Truncation adds the 01004 record only when a diagnostics list was passed. The return value
    // is SQL_SUCCESS_WITH_INFO either way.
    if (n < u.size()) {
        if (d)
            d->record.push_back({"01004", 0, "String data, right truncated."});
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

} // namespace

// The overload for SQLSMALLINT length outputs. `capienzaByte` is in bytes, not characters.
SQLRETURN CopiaW(const std::string& utf8, SQLWCHAR* dove, SQLLEN capienzaByte,
                 SQLSMALLINT* lunghezza, Diagnostiche* d) {
    return Copia(utf8, dove, capienzaByte, lunghezza, d);
}

// The overload for SQLINTEGER length outputs, with the same byte-based capacity.
SQLRETURN CopiaW(const std::string& utf8, SQLWCHAR* dove, SQLLEN capienzaByte,
                 SQLINTEGER* lunghezza, Diagnostiche* d) {
    return Copia(utf8, dove, capienzaByte, lunghezza, d);
}

} // namespace ibmi
