/*
 * Declares every command-line option on a Qt parser, builds the help text in Italian, and does an
 * early, tolerant reading of the few settings needed before the full one. Both paths call
 * DefinisciOpzioni, so the early reading knows exactly the same names as the full reading. The
 * threshold options are generated for each measure from one list, and FasiSoglie hands that same
 * list to the code that reads them.
 */
#include "comando/elenco_opzioni.h"

#include <QCoreApplication>

namespace {

// This order sets both the order of the generated avviso-/critico- options in the help and what
// FasiSoglie returns; a name added here gets its two threshold options automatically.
const QStringList Fasi{QStringLiteral("connessione"), QStringLiteral("istruzione"),
                       QStringLiteral("conteggio"),   QStringLiteral("caricamento"),
                       QStringLiteral("totale"),      QStringLiteral("righe")};

} // namespace

void DefinisciOpzioni(QCommandLineParser& p) {
    // Both helpers capture the parser by reference: `valore` options take an argument shown as
    // `v`, while `interruttore` options take none.
    const auto valore = [&](const QStringList& nomi, const QString& descr, const QString& v) {
        p.addOption(QCommandLineOption(nomi, descr, v));
    };
    const auto interruttore = [&](const QStringList& nomi, const QString& descr) {
        p.addOption(QCommandLineOption(nomi, descr));
    };
    // Names and descriptions are UTF-8 literals, so accented text survives the conversion to
    // QString.
    const auto s = [](const char* t) { return QString::fromUtf8(t); };
    valore({s("modo")}, s("Modalità di connessione (ODBC o OLEDB)"), s("MODO"));
    valore({s("odbc")}, s("Sorgente dati ODBC"), s("NOME"));
    valore({s("sistema")}, s("Sistema (OLEDB)"), s("NOME"));
    valore({s("utente")}, s("Utente"), s("NOME"));
    valore({s("connection-timeout")}, s("Tempo massimo di connessione"), s("S"));
    valore({s("command-timeout")}, s("Tempo massimo di esecuzione"), s("S"));
    valore({s("sql")}, s("L'istruzione SQL"), s("TESTO"));
    valore({s("file-sql")}, s("L'istruzione da un file (- lo stdin)"), s("FILE"));
    valore({s("nome")}, s("Nome dell'istruzione nelle uscite"), s("NOME"));
    valore({s("impostazioni")}, s("File delle impostazioni"), s("FILE"));
    interruttore({s("senza-impostazioni")}, s("Non legge il file delle impostazioni"));
    valore({s("file-password")}, s("Password dalla prima riga del file"), s("FILE"));
    interruttore({s("solo-conteggio")}, s("Conta le righe senza caricarle (una esecuzione)"));
    valore({s("ripeti")},
           s("Giri misurati (1); con --controllo le soglie giudicano la mediana di ogni fase"),
           s("N"));
    valore({s("riscaldamento")}, s("Giri non misurati prima (0)"), s("K"));
    interruttore({s("connessione-unica")}, s("Una connessione per tutti i giri"));
    valore({s("formato")}, s("testo, csv, json o openmetrics"), s("FORMATO"));
    valore({s("file-uscita")},
           s("Il risultato in questo file, scritto intero (un file temporaneo accanto, "
             "poi rinominato)"),
           s("FILE"));
    valore({s("righe")}, s("Scrive le righe: csv o tsv"), s("FORMATO"));
    valore({s("file-righe")}, s("File delle righe"), s("FILE"));
    interruttore({s("controllo")}, s("Plugin di monitoraggio"));
    for (const QString& f : Fasi) {
        // For "totale" this produces --avviso-totale and --critico-totale, which -w and -c below
        // describe as their equivalents.
        valore({s("avviso-") + f}, s("Intervallo di avviso: ") + f, s("INTERVALLO"));
        valore({s("critico-") + f}, s("Intervallo critico: ") + f, s("INTERVALLO"));
    }
    valore({s("w"), s("warning")}, s("Come --avviso-totale"), s("INTERVALLO"));
    valore({s("c"), s("critical")}, s("Come --critico-totale"), s("INTERVALLO"));
    valore({s("t"), s("timeout")},
           s("Tempo massimo di tutto il comando, avvio compreso: riga e uscita arrivano "
             "prima"),
           s("S"));
    valore({s("stato-timeout")}, s("OK, WARNING, CRITICAL o UNKNOWN"), s("STATO"));
    valore({s("atteso")}, s("Il primo valore della prima riga atteso (--controllo)"), s("TESTO"));
    valore({s("stato-atteso")}, s("WARNING o CRITICAL (predefinito) se diverso"), s("STATO"));
    interruttore({s("v"), s("verbose")},
                 s("Più dettagli (ripetibile): le fasi, la connessione, le diagnostiche"));
    interruttore({s("h"), s("help")}, s("Mostra questa guida"));
    interruttore({s("V"), s("version")}, s("Mostra la versione"));
}

// Returns the very list the threshold options were built from, so the options and their readers
// stay in step.
const QStringList& FasiSoglie() { return Fasi; }

QString TestoGuida(QCommandLineParser& p, const QString& fileImpostazioni) {
    // The help text names the program from an application object: one is
    // made for it alone.
    static int argc = 1;
    // argc and argv are static because QCoreApplication keeps references to them for as long as it
    // exists; the name placed here is what the help shows as the program.
    static char nome[] = "zelbrontica-cli";
    static char* argv[] = {nome, nullptr};
    // The application object lives only until this function returns, and helpText reads the
    // program name while it exists.
    const QCoreApplication app(argc, argv);
    p.setApplicationDescription(
        QStringLiteral(
            "Cronometra un'istruzione SQL su una sorgente dati ODBC, senza finestra.\n\n"
            "La password non si passa come argomento: la riga di comando è visibile a ogni "
            "utente del sistema e resta nella cronologia della shell. Viene presa da "
            "--file-password, dalla variabile ZELBRONTICA_PASSWORD, dal file delle "
            "impostazioni o chiesta sul terminale.\n\nFile delle impostazioni: ") +
        fileImpostazioni);
    // helpText produces English headings; plain text replacement swaps the three of them for
    // Italian.
    return p.helpText()
        .replace(QStringLiteral("Usage:"), QStringLiteral("Uso:"))
        .replace(QStringLiteral("Options:"), QStringLiteral("Opzioni:"))
        .replace(QStringLiteral("[options]"), QStringLiteral("[opzioni]"));
}

Preliminari LeggiPreliminari(const QStringList& argomenti) {
    QCommandLineParser p;
    DefinisciOpzioni(p);
    // Unlike process, parse does not exit on unknown options or bad values: it returns false, and
    // the options it did recognise stay readable.
    p.parse(argomenti); // what it could read, even when the rest is wrong
    Preliminari r;
    r.controllo = p.isSet(QStringLiteral("controllo"));
    bool ok = false;
    const double s = p.value(QStringLiteral("timeout")).toDouble(&ok);
    // Only a value above zero and below a million seconds is taken: "0", "-3" or "1e7" set no
    // early time-out and are left to the full reading.
    if (ok && s > 0 && s < 1e6)
        r.timeout = s;
    // An absent or unrecognised state name falls back to UNKNOWN.
    r.statoTimeout = soglie::LeggiStato(p.value(QStringLiteral("stato-timeout")))
                         .value_or(soglie::Stato::Unknown);
    return r;
}
