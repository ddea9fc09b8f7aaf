/*
 * Writes a result as delimited text. Each field goes to AccodaCampo with its NULL flag and whether
 * it opens the line, and FineRiga ends the line. The templates serve both QByteArray and QString
 * output. The overload taking TestiLocali first rewrites each value in local form, by its column's
 * Forma; header names are never NULL.
 */
#include "run/risultato.h"

namespace delimitato {

namespace {

template <typename Testo> void Intestazione(Testo& uscita, const Risultato& r, Formato f) {
    for (qsizetype i = 0; i < r.nomi.size(); ++i) {
        AccodaCampo(uscita, r.nomi[i], false, i == 0, f);
    }
    FineRiga(uscita, f);
}

template <typename Testo> void Riga(Testo& uscita, const Risultato& r, qsizetype riga, Formato f) {
    const auto colonne = static_cast<int>(r.nomi.size());
    for (int i = 0; i < colonne; ++i) {
        // The column count comes from nomi, so each row has as many fields as the header.
        const ado::Valore v = r.dati.Valore(riga, i);
        AccodaCampo(uscita, v.testo, v.nullo, i == 0, f);
    }
    FineRiga(uscita, f);
}

} // namespace

void AccodaRiga(QString& uscita, const Risultato& r, qsizetype riga, Formato f,
                const TestiLocali& locali) {
    const auto colonne = static_cast<int>(r.nomi.size());
    QString valore;
    for (int i = 0; i < colonne; ++i) {
        const ado::Valore v = r.dati.Valore(riga, i);
        // resize(0) keeps the buffer's capacity, so a single buffer is reused for every field of
        // the row.
        valore.resize(0);
        locali.Accoda(valore, v.testo, r.dati.Forma(i));
        AccodaCampo(uscita, valore, v.nullo, i == 0, f);
    }
    FineRiga(uscita, f);
}

void AccodaIntestazione(QByteArray& uscita, const Risultato& r, Formato f) {
    Intestazione(uscita, r, f);
}
void AccodaIntestazione(QString& uscita, const Risultato& r, Formato f) {
    Intestazione(uscita, r, f);
}
void AccodaRiga(QByteArray& uscita, const Risultato& r, qsizetype riga, Formato f) {
    Riga(uscita, r, riga, f);
}
void AccodaRiga(QString& uscita, const Risultato& r, qsizetype riga, Formato f) {
    Riga(uscita, r, riga, f);
}

} // namespace delimitato
