/*
 * Turns the blocks of rows fetched with ODBC block binding into the text cells of Righe. Converti
 * walks rows, then columns. It checks each row's state and each cell's length indicator, then
 * writes the cell as UTF-16 text, decoded UTF-8, lowercase hex for binary, or "1"/"0" for bits. A
 * value whose length does not fit its bound buffer is handed to Completamento, which reads it
 * again; its result is the cell's null flag. Lengths and counts the driver could not have produced
 * raise Errore. DecodificaUtf8 holds a character split between two pieces of one value.
 */
#include "odbc/blocco.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ado {

namespace {

// The column is reported 1-based.
[[noreturn]] void Rifiuta(const QString& perche, qint64 riga, std::size_t colonna) {
    throw Errore(QStringLiteral("Il driver ODBC ha restituito un valore non valido alla riga %1, "
                                "colonna %2: %3")
                     .arg(riga)
                     .arg(colonna + 1)
                     .arg(perche));
}

// Row states that carry values; Converti rejects SQL_ROW_ERROR and any other state not listed
// here.
bool RigaConDati(SQLUSMALLINT stato) {
    return stato == SQL_ROW_SUCCESS || stato == SQL_ROW_SUCCESS_WITH_INFO ||
           stato == SQL_ROW_UPDATED || stato == SQL_ROW_ADDED;
}

} // namespace

SQLSMALLINT TipoC(Genere g) {
    switch (g) {
    case Genere::Binario:
        return SQL_C_BINARY;
    case Genere::Bit:
        return SQL_C_BIT;
    case Genere::Utf8:
        return SQL_C_CHAR;
    case Genere::Testo:
        break;
    }
    return SQL_C_WCHAR;
}

// Trusts the reported length when a terminator sits right there. Otherwise it looks for a NUL from
// that point up to spazio inclusive and ends the text there, or keeps the reported length when
// there is none. For example, unita 3, a NUL at index 5 and spazio 7 give 5.
qsizetype UnitaTesto(const SQLWCHAR* p, qsizetype unita, qsizetype spazio) {
    if (p[unita] == 0)
        return unita;
    const SQLWCHAR* fine = std::find(p + unita, p + spazio + 1, SQLWCHAR(0));
    return fine == p + spazio + 1 ? unita : fine - p;
}

// Two hex digits per byte, so each pass converts up to 256 bytes into the 512-unit buffer; byte
// 0xAF becomes "af".
void AppendiEsadecimale(Righe& righe, const unsigned char* p, qsizetype n) {
    static constexpr char16_t cifre[] = u"0123456789abcdef";
    char16_t pezzo[512];
    while (n > 0) {
        const qsizetype k = std::min<qsizetype>(n, std::size(pezzo) / 2);
        for (qsizetype i = 0; i < k; ++i) {
            pezzo[2 * i] = cifre[p[i] >> 4];
            pezzo[2 * i + 1] = cifre[p[i] & 0xf];
        }
        righe.Appendi(QStringView(pezzo, 2 * k));
        p += k;
        n -= k;
    }
}

void DecodificaUtf8::Appendi(Righe& righe, const char* p, qsizetype n, QStringView separatore,
                             bool ultimo) {
    // Plain ASCII, the usual case, is widened without the decoder.
    constexpr qsizetype Corto = 512;
    // The ASCII fast path applies only when no bytes are pending from the previous piece and the
    // piece fits the 512-unit buffer.
    if (resto_.empty() && n <= Corto &&
        std::all_of(p, p + n, [](char c) { return uchar(c) < 0x80; })) {
        char16_t pezzo[Corto];
        std::transform(p, p + n, pezzo, [](char c) { return char16_t(c); });
        righe.Appendi(QStringView(pezzo, n), separatore);
        return;
    }
    std::string unito;
    if (!resto_.empty()) {
        // Pending bytes from the previous piece come first so that the split character is decoded
        // whole.
        unito = std::exchange(resto_, {}) + std::string(p, std::size_t(n));
        p = unito.data();
        n = qsizetype(unito.size());
    }
    qsizetype fine = n;
    // For the last piece nothing is held back; every byte goes to the decoder.
    if (!ultimo) {
        // A character whose first byte is among the last three and whose
        // length runs past the piece waits for the next one.
        qsizetype i = n - 1;
        // Steps back over at most three continuation bytes (10xxxxxx) to reach a lead byte. If a
        // piece ends E2 82, i stops at E2, which needs 3 bytes, and only 2 are here, so both bytes
        // wait.
        while (i >= 0 && i > n - 4 && (uchar(p[i]) & 0xC0) == 0x80)
            --i;
        if (i >= 0 && uchar(p[i]) >= 0xC0) {
            const qsizetype lunghezza = uchar(p[i]) >= 0xF0 ? 4 : uchar(p[i]) >= 0xE0 ? 3 : 2;
            if (n - i < lunghezza) {
                fine = i;
                resto_.assign(p + i, std::size_t(n - i));
            }
        }
    }
    // The buffer only grows, so it is reused across values.
    const auto serve = std::size_t(decoder_.requiredSpace(fine));
    if (testo_.size() < serve)
        testo_.resize(serve);
    const QChar* ultimoCarattere =
        decoder_.appendToBuffer(reinterpret_cast<QChar*>(testo_.data()), QByteArrayView(p, fine));
    righe.Appendi(QStringView(testo_.data(), reinterpret_cast<const char16_t*>(ultimoCarattere)),
                  separatore);
}

// True when the value fits. False when the driver gave SQL_NO_TOTAL, or announced a truncation;
// the caller then reads the value again. Any other negative length, an odd byte count for UTF-16,
// or an overlong length without a truncation warning raises Errore.
bool LunghezzaValida(SQLLEN byte, SQLLEN capienza, bool avviso, qint64 riga, std::size_t colonna,
                     bool testo) {
    if (byte >= 0 && byte <= capienza) {
        if (testo && byte % 2 != 0)
            Rifiuta(
                QStringLiteral("una lunghezza dispari (%1 byte) per un testo UTF-16.").arg(byte),
                riga, colonna);
        return true;
    }
    if (byte == SQL_NO_TOTAL)
        return false;
    if (byte < 0)
        Rifiuta(QStringLiteral("una lunghezza negativa (%1).").arg(byte), riga, colonna);
    if (!avviso)
        Rifiuta(QStringLiteral("una lunghezza di %1 byte, oltre i %2 byte a disposizione, senza "
                               "segnalare un troncamento.")
                    .arg(byte)
                    .arg(capienza),
                riga, colonna);
    return false;
}

void Converti(const Blocco& b, Righe& righe, QStringView separatore, Completamento& completa) {
    DecodificaUtf8 utf8;
    // Checked before any row state is read, so that statoRighe is never read past its capacity.
    if (b.ottenute > b.capienza)
        throw Errore(QStringLiteral("Il driver ODBC dice di aver letto %1 righe in un blocco che "
                                    "ne può contenere %2.")
                         .arg(b.ottenute)
                         .arg(b.capienza));
    for (SQLULEN r = 0; r < b.ottenute; ++r) {
        // Rows are numbered from 1 across blocks: the block's first row plus the rows already
        // converted.
        const qint64 riga = b.primaRiga + righe.Conta() + 1;
        const SQLUSMALLINT stato = b.statoRighe[r];
        if (stato == SQL_ROW_ERROR)
            throw Errore(
                QStringLiteral("Lettura della riga %1 del risultato non riuscita.").arg(riga),
                completa.Diagnostiche());
        if (!RigaConDati(stato))
            throw Errore(QStringLiteral("Il driver ODBC ha dato alla riga %1 del risultato uno "
                                        "stato non previsto (%2).")
                             .arg(riga)
                             .arg(stato));
        for (std::size_t i = 0; i < b.colonne.size(); ++i) {
            const ColonnaLegata& c = b.colonne[i];
            const SQLLEN byte = c.indicatori[r];
            if (byte == SQL_NULL_DATA) {
                righe.ChiudiCella(true);
                continue;
            }
            if (c.genere == Genere::Bit) {
                righe.Appendi(reinterpret_cast<const unsigned char*>(c.dati)[r] != 0 ? u"1" : u"0");
                righe.ChiudiCella(false);
                continue;
            }
            const bool testuale = c.genere == Genere::Testo;
            // Room for the value: UTF-16 and UTF-8 leave their terminator's.
            const SQLLEN spazio =
                SQLLEN(c.larghezza * sizeof(SQLWCHAR)) - (testuale ? SQLLEN(sizeof(SQLWCHAR))
                                                          : c.genere == Genere::Utf8 ? 1
                                                                                     : 0);
            if (!LunghezzaValida(byte, spazio, b.troncamentiAmmessi, riga, i, testuale)) {
                // Completa reads the whole value again, and its result closes the cell as null or
                // not.
                righe.ChiudiCella(completa.Completa(r, i));
                continue;
            }
            // Every kind of column lays out its rows larghezza SQLWCHAR units apart, whatever the
            // bytes mean.
            const SQLWCHAR* inizio = c.dati + r * c.larghezza;
            if (c.genere == Genere::Utf8) {
                // Only numeric columns pass the separator on; other text is appended as it is.
                utf8.Appendi(righe, reinterpret_cast<const char*>(inizio), byte,
                             c.numerico ? separatore : QStringView());
                righe.ChiudiCella(false);
                continue;
            }
            if (!testuale) {
                AppendiEsadecimale(righe, reinterpret_cast<const unsigned char*>(inizio), byte);
                righe.ChiudiCella(false);
                continue;
            }
            // The length is byte/2 UTF-16 units, extended up to a terminator that lies within the
            // last unit before the terminator's slot.
            const QStringView testo(
                reinterpret_cast<const char16_t*>(inizio),
                UnitaTesto(inizio, qsizetype(byte / 2), qsizetype(c.larghezza - 1)));
            if (c.numerico)
                righe.Appendi(testo, separatore);
            else
                righe.Appendi(testo);
            righe.ChiudiCella(false);
        }
    }
}

} // namespace ado
