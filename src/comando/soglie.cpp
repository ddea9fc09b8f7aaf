/*
 * Parses monitoring-plugin ranges and turns measures into the check mode's state and status line.
 * LeggiIntervallo yields an Intervallo whose Allarme tests a value. Valuta walks the measures,
 * picks for each the critical range if it fires or else the warning range, and combines the states
 * with Peggiore. RigaStato then prints the state, the cleaned-up text and the performance data of
 * every measure that has a value. Numero is the one number formatter used by the text, the
 * performance data and the metrics output.
 */
#include "comando/soglie.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace soglie {

namespace {

constexpr double Infinito = std::numeric_limits<double>::infinity();

// One end of a range: a finite number with a dot for decimals.
std::optional<double> Estremo(QStringView testo) {
    bool ok = false;
    const double v = testo.toDouble(&ok); // C locale: dot only
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString Perf(const Misura& m) {
    QString etichetta = m.etichetta;
    // A quote inside the label is doubled, since the label sits between single quotes: it's
    // becomes 'it''s'.
    etichetta.replace(u'\'', QStringLiteral("''"));
    const QString valore = Numero(*m.valore) + m.unita;
    return QStringLiteral("'%1'=%2;%3;%4;0")
        .arg(etichetta, valore, m.avviso ? m.avviso->testo : QString(),
             m.critico ? m.critico->testo : QString());
}

} // namespace

QString NomeStato(Stato s) {
    switch (s) {
    case Stato::Ok:
        return QStringLiteral("OK");
    case Stato::Warning:
        return QStringLiteral("WARNING");
    case Stato::Critical:
        return QStringLiteral("CRITICAL");
    case Stato::Unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

std::optional<Stato> LeggiStato(QStringView nome) {
    for (const Stato s : {Stato::Ok, Stato::Warning, Stato::Critical, Stato::Unknown}) {
        if (nome.compare(NomeStato(s), Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

bool Intervallo::Allarme(double valore) const {
    // Both ends count as inside the range: with 10:20, the values 10 and 20 raise no alert but 9.9
    // does; with @10:20 it is the opposite.
    const bool fuori = valore < inizio || valore > fine;
    return dentro ? !fuori : fuori;
}

std::optional<Intervallo> LeggiIntervallo(QStringView testo, QString& errore) {
    const QStringView t = testo.trimmed();
    Intervallo r;
    r.testo = t.toString();
    QStringView resto = t;
    r.dentro = resto.startsWith(u'@');
    if (r.dentro)
        resto = resto.sliced(1);
    const qsizetype duepunti = resto.indexOf(u':');
    const QStringView primo = duepunti < 0 ? QStringView() : resto.first(duepunti);
    const QStringView secondo = duepunti < 0 ? resto : resto.sliced(duepunti + 1);
    // An empty start means 0 and "~" means minus infinity. "10" has no colon, so it reads as 0 to
    // 10, and ":" alone gives 0 to infinity.
    const std::optional<double> inizio = primo == u"~"     ? -Infinito
                                         : primo.isEmpty() ? 0.0
                                                           : Estremo(primo);
    const std::optional<double> fine =
        duepunti >= 0 && secondo.isEmpty() ? Infinito : Estremo(secondo);
    // Blanks inside the text, once its ends are trimmed, make it malformed, so "10 :20" is
    // rejected.
    const bool blank = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isSpace(); });
    if (!inizio || !fine || blank) {
        errore = QStringLiteral("Intervallo non valido «%1»: si scrive [@]inizio:fine con il "
                                "punto per i decimali, come 10, 10:, ~:10, 10:20, @10:20 o 0.5.")
                     .arg(r.testo);
        return std::nullopt;
    }
    if (*inizio > *fine) {
        errore =
            QStringLiteral("Intervallo non valido «%1»: l'inizio supera la fine.").arg(r.testo);
        return std::nullopt;
    }
    r.inizio = *inizio;
    r.fine = *fine;
    return r;
}

Stato Peggiore(Stato a, Stato b) {
    // Indexed by the enum's value, so a WARNING (weight 2) beats an UNKNOWN (weight 1), while the
    // exit codes keep UNKNOWN as 3.
    constexpr int Gravita[] = {0, 2, 3, 1}; // by state: OK, WARNING, CRITICAL, UNKNOWN
    return Gravita[static_cast<int>(b)] > Gravita[static_cast<int>(a)] ? b : a;
}

Esito Valuta(const QList<Misura>& misure, QStringView sintesi) {
    Esito esito{Stato::Ok, sintesi.toString()};
    for (const Misura& m : misure) {
        // The critical range is used when it fires or when the measure wasn't taken; otherwise the
        // warning range is tried. With critico 2 and a value of 2.5, the range 0:2 fires and the
        // text gains "istruzione 2.5 s (critico 2)".
        const auto& [soglia, nome, stato] =
            m.critico && (!m.valore || m.critico->Allarme(*m.valore))
                ? std::tuple{m.critico, QStringLiteral("critico"), Stato::Critical}
                : std::tuple{m.avviso, QStringLiteral("avviso"), Stato::Warning};
        if (!soglia || (m.valore && !soglia->Allarme(*m.valore)))
            continue;
        const QString misura =
            m.valore ? QStringLiteral("%1 %2").arg(Numero(*m.valore), m.unita).trimmed()
                     : QStringLiteral("senza misura");
        esito.testo += QStringLiteral("%1%2 %3 (%4 %5)")
                           .arg(esito.testo.isEmpty() ? QString() : QStringLiteral("; "),
                                m.etichetta, misura, nome, soglia->testo);
        // A range over a measure that wasn't taken adds "senza misura" and counts as UNKNOWN, not
        // as the range's own state.
        esito.stato = Peggiore(esito.stato, m.valore ? stato : Stato::Unknown);
    }
    return esito;
}

Esito Fallimento(QStringView descrizione) { return {Stato::Critical, descrizione.toString()}; }

Esito Scadenza(Stato scelto, double secondi, QStringView fase) {
    return {
        scelto,
        QStringLiteral("tempo scaduto: nessun esito dopo %1 s (%2)").arg(Numero(secondi), fase)};
}

Esito ErroreUso(QStringView messaggio) { return {Stato::Unknown, messaggio.toString()}; }

QString RigaStato(const Esito& esito, const QList<Misura>& misure) {
    QString testo = esito.testo;
    // CRLF is replaced first so that it becomes one blank, not two.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    testo.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'|', u'¦');
    QString riga = QStringLiteral("ZELBRONTICA %1 - %2").arg(NomeStato(esito.stato), testo);
    if (std::any_of(misure.begin(), misure.end(), [](const Misura& m) { return m.valore; }))
        riga += QStringLiteral(" |");
    for (const Misura& m : misure)
        if (m.valore)
            riga += u' ' + Perf(m);
    return riga;
}

QString Numero(double valore) {
    const double arrotondato = std::round(valore * 1e6) / 1e6;
    // The value is rounded to six decimals before printing, and a result of zero is written as 0.0
    // so that a tiny negative doesn't print as "-0".
    return QString::number(arrotondato == 0 ? 0.0 : arrotondato, 'f',
                           QLocale::FloatingPointShortest);
}

} // namespace soglie
