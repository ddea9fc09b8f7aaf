/*
 * Turns the command line into an Opzioni, or into a Lettura carrying an exit code and a message.
 * LeggiOpzioni defines and parses the options and answers help and version. It then fills the
 * request field by field, taking the command line first, the settings file's Parametri section
 * second and a built-in default last. Next it reads the statement and the password from their
 * sources, rejects the request with every missing field listed at once, and checks the remaining
 * options one by one, returning at the first bad value. Usage errors carry code 2 and unreadable
 * files code 1, and each return records whether check mode was asked.
 */
#include "comando/opzioni.h"

#include "comando/elenco_opzioni.h"
#include "comando/sorveglianza.h"

#include "run/modi_connessione.h"
#include "run/taglia.h"
#include "settings/impostazioni.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QString FileImpostazioniPredefinito() {
    // The file the installed window, beside this program, would use. The
    // command makes no application object (see main), so its folder comes
    // from the kernel.
    const QString programma = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return Inizio::ScegliFileINI(QFileInfo(programma).absolutePath(), QStringLiteral("zelbrontica"),
                                 false)
        .percorso;
}

QString AvvisoLeggibile(const QString& file) {
    const QFileInfo info(file);
    // Any read bit for the group or for others triggers the warning; a file that doesn't exist
    // gives none.
    const auto altri = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (info.exists() && (info.permissions() & altri))
        return QStringLiteral("Attenzione: il file %1, che dà la password, è leggibile da altri "
                              "utenti (chmod 600 %1)")
            .arg(file);
    return {};
}

// The password typed on the terminal, without echo.
QString ChiediPassword() {
    // The prompt goes to stderr so that stdout holds only the command's output.
    std::fputs("Password: ", stderr);
    termios prima{};
    // When stdin is not a terminal, tcgetattr fails and the line is read as it comes, with echo
    // untouched.
    const bool terminale = tcgetattr(STDIN_FILENO, &prima) == 0;
    if (terminale) {
        // A signal meanwhile ends the command with the echo back on.
        sorveglianza::TerminaleDaRipristinare(&prima);
        termios senzaEco = prima;
        senzaEco.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards any input typed before the echo is switched off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &senzaEco);
    }
    QTextStream in(stdin);
    const QString riga = in.readLine();
    if (terminale) {
        // The saved settings come back before the restore hook is cleared, so there is no moment
        // when a signal could leave echo off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &prima);
        sorveglianza::TerminaleDaRipristinare(nullptr);
    }
    // The Enter the user pressed was not echoed, so the newline is written here.
    std::fputs("\n", stderr);
    return riga;
}

Lettura Uso(const QString& messaggio, bool controllo) {
    Lettura l;
    // Code 2 marks a usage error.
    l.codice = 2;
    l.errore = messaggio;
    l.controllo = controllo;
    return l;
}

// The parser's error in Italian, naming the option.
QString ErroreAnalisi(const QCommandLineParser& p) {
    const auto trattini = [](const QString& nome) {
        // One-letter names take a single dash: v gives -v, and ripeti gives --ripeti.
        return (nome.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nome;
    };
    if (!p.unknownOptionNames().isEmpty())
        return QStringLiteral("opzione sconosciuta: ") + trattini(p.unknownOptionNames().first());
    // "Missing value after '--ripeti'.", "Unexpected value after '--controllo'."
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("'([^']*)'")).match(p.errorText());
    // The option is the first quoted name in the parser's text; when there are no quotes, the
    // whole text is used.
    const QString opzione = m.hasMatch() ? m.captured(1) : p.errorText();
    if (p.errorText().startsWith(QStringLiteral("Missing")))
        return QStringLiteral("manca il valore dell'opzione ") + opzione;
    return QStringLiteral("valore non previsto per l'opzione ") + opzione;
}

std::optional<int> Intero(const QString& testo, int minimo) {
    bool ok = false;
    const int n = testo.toInt(&ok);
    // Non-numeric text and values below minimo both give nullopt, so "0" with minimo 1 is refused.
    return ok && n >= minimo ? std::optional<int>(n) : std::nullopt;
}

} // namespace

QString ConnessioneVisibile(const RichiestaCorsa& r) {
    IngressiConnessione i = r.connessione;
    // Only the copy is masked; the request keeps its password.
    i.password = QStringLiteral("***");
    return CostruisciConnessione(r.modo, i);
}

Lettura LeggiOpzioni(const QStringList& argomenti) {
    QCommandLineParser p;
    DefinisciOpzioni(p);
    // Scanned in the raw arguments before parsing, so that even a parse error is reported the
    // check mode's way.
    const bool controllo = argomenti.contains(QStringLiteral("--controllo"));
    if (!p.parse(argomenti))
        return Uso(ErroreAnalisi(p), controllo);
    // Help and version: UNKNOWN for a monitoring engine, which asked for no
    // such thing.
    if (p.isSet(QStringLiteral("help")) || p.isSet(QStringLiteral("version"))) {
        Lettura l;
        // In check mode help and version exit with UNKNOWN's code (3), otherwise with 0; the text
        // goes out as uscita.
        l.codice = controllo ? soglie::CodiceUscita(soglie::Stato::Unknown) : 0;
        l.uscita = p.isSet(QStringLiteral("help"))
                       ? TestoGuida(p, FileImpostazioniPredefinito())
                       : QStringLiteral("zelbrontica-cli " ZEL_VERSION_TEXT "\n");
        return l;
    }
    if (!p.positionalArguments().isEmpty())
        return Uso(QStringLiteral("Argomento non previsto: ") + p.positionalArguments().first(),
                   controllo);

    Opzioni o;
    o.controllo = controllo;
    // Defaults from the settings file, as the window reads them.
    QString ini;
    // An empty ini means no settings file, and daFile then returns the default unchanged.
    if (!p.isSet(QStringLiteral("senza-impostazioni")))
        ini = p.isSet(QStringLiteral("impostazioni")) ? p.value(QStringLiteral("impostazioni"))
                                                      : FileImpostazioniPredefinito();
    const auto daFile = [&](const char* chiave, const QString& predefinito) {
        return ini.isEmpty() ? predefinito
                             : Inizio::LeggiINI(ini, QStringLiteral("Parametri"),
                                                QString::fromUtf8(chiave), predefinito);
    };
    const auto preso = [&](const char* opzione, const char* chiave, const QString& pred) {
        const QString nome = QString::fromUtf8(opzione);
        // Precedence: an option given on the command line, then the file's key, then pred; each
        // result is passed through Taglia.
        return Taglia(p.isSet(nome) ? p.value(nome) : daFile(chiave, pred));
    };
    RichiestaCorsa& r = o.richiesta;
    // The default mode is the first entry of ModiConnessione.
    r.modo = preso("modo", "Modalità", ModiConnessione().front().nome);
    r.connessione.odbc = preso("odbc", "ODBC", {});
    r.connessione.sistema = preso("sistema", "Sistema", {});
    r.connessione.utente = preso("utente", "Utente", {});
    r.connectionTimeout = preso("connection-timeout", "ConnectionTimeout", QStringLiteral("15"));
    r.commandTimeout = preso("command-timeout", "CommandTimeout", QStringLiteral("30"));
    if (p.isSet(QStringLiteral("file-sql"))) {
        const QString nome = p.value(QStringLiteral("file-sql"));
        QFile f(nome);
        // The name "-" reads the statement from standard input.
        const bool aperto = nome == QStringLiteral("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                        : f.open(QIODevice::ReadOnly);
        if (!aperto) {
            Lettura l;
            // Unreadable files exit with 1, not with the usage code 2.
            l.codice = 1;
            l.errore = QStringLiteral("Impossibile leggere il file dell'istruzione ") + nome;
            l.controllo = controllo;
            return l;
        }
        r.sql = Taglia(QString::fromUtf8(f.readAll()));
    } else {
        r.sql = preso("sql", "Statement", {});
    }
    // Checked here because the required-field check below dereferences the mode that TrovaModo
    // finds.
    if (!TrovaModo(r.modo))
        return Uso(QStringLiteral("--modo: modalità sconosciuta: ") + r.modo, controllo);

    // The password, first source that has one.
    QString fonte;
    if (p.isSet(QStringLiteral("file-password"))) {
        fonte = p.value(QStringLiteral("file-password"));
        QFile f(fonte);
        if (!f.open(QIODevice::ReadOnly)) {
            Lettura l;
            l.codice = 1;
            l.errore = QStringLiteral("Impossibile leggere il file della password ") + fonte;
            l.controllo = controllo;
            return l;
        }
        // Only the file's first line is used, with its line end removed for both LF and CRLF
        // files.
        r.connessione.password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
    } else if (qEnvironmentVariableIsSet("ZELBRONTICA_PASSWORD")) {
        // The environment variable leaves fonte empty, so no readability warning is given for it.
        r.connessione.password = qEnvironmentVariable("ZELBRONTICA_PASSWORD");
    } else if (!ini.isEmpty() && !daFile("Password", {}).isEmpty()) {
        r.connessione.password = Taglia(daFile("Password", {}));
        fonte = ini;
    } else if (isatty(STDIN_FILENO) && !p.isSet(QStringLiteral("file-sql"))) {
        r.connessione.password = ChiediPassword();
    }
    if (!fonte.isEmpty()) {
        const QString avviso = AvvisoLeggibile(fonte);
        if (!avviso.isEmpty())
            o.avvertenze << avviso;
    }

    // The window's request check: its lines, all at once.
    QStringList mancanti;
    const ModoConnessione* modo = TrovaModo(r.modo);
    const QString& proprio =
        modo->richiesto == IngressoRichiesto::Odbc ? r.connessione.odbc : r.connessione.sistema;
    // The mode decides which input it needs, either the ODBC name or the system, and supplies its
    // own missing-field line.
    if (proprio.isEmpty())
        mancanti << modo->rigaMancante;
    if (r.sql.isEmpty())
        mancanti << QStringLiteral("Statement SQL obbligatorio");
    if (r.connessione.utente.isEmpty())
        mancanti << QStringLiteral("Utente obbligatorio");
    if (Taglia(r.connessione.password).isEmpty())
        mancanti << QStringLiteral("Password obbligatoria");
    // Each missing field adds its own line, so the user sees all of them in one message.
    if (!mancanti.isEmpty())
        return Uso(mancanti.join(u'\n'), controllo);

    o.nome = p.isSet(QStringLiteral("nome")) ? p.value(QStringLiteral("nome")) : r.sql;
    o.soloConteggio = p.isSet(QStringLiteral("solo-conteggio"));
    o.connessioneUnica = p.isSet(QStringLiteral("connessione-unica"));
    // The request keeps its connection exactly when --connessione-unica is given.
    r.tieniConnessione = o.connessioneUnica;
    if (p.isSet(QStringLiteral("ripeti"))) {
        const auto n = Intero(p.value(QStringLiteral("ripeti")), 1);
        if (!n)
            return Uso(QStringLiteral("--ripeti: serve un numero intero da 1 in su"), controllo);
        o.ripeti = *n;
    }
    if (p.isSet(QStringLiteral("riscaldamento"))) {
        const auto n = Intero(p.value(QStringLiteral("riscaldamento")), 0);
        if (!n)
            return Uso(QStringLiteral("--riscaldamento: serve un numero intero da 0 in su"),
                       controllo);
        o.riscaldamento = *n;
    }
    if (p.isSet(QStringLiteral("formato"))) {
        static const QMap<QString, FormatoUscita> formati{
            {QStringLiteral("testo"), FormatoUscita::Testo},
            {QStringLiteral("csv"), FormatoUscita::Csv},
            {QStringLiteral("json"), FormatoUscita::Json},
            {QStringLiteral("openmetrics"), FormatoUscita::OpenMetrics}};
        const QString f = p.value(QStringLiteral("formato"));
        if (!formati.contains(f))
            return Uso(QStringLiteral("--formato: valore non valido: ") + f +
                           QStringLiteral(" (testo, csv, json o openmetrics)"),
                       controllo);
        o.formato = formati.value(f);
    }
    // p.value gives an empty string for an option not given, and an empty name means standard
    // output.
    o.fileUscita = p.value(QStringLiteral("file-uscita"));
    // In check mode the result must go to standard output, so a separate result file is refused.
    if (controllo && !o.fileUscita.isEmpty())
        return Uso(QStringLiteral("--file-uscita: con --controllo il risultato va sullo "
                                  "standard output"),
                   controllo);
    if (p.isSet(QStringLiteral("righe"))) {
        const QString f = p.value(QStringLiteral("righe"));
        if (f == QStringLiteral("csv"))
            o.righe = delimitato::Formato::Csv;
        else if (f == QStringLiteral("tsv"))
            o.righe = delimitato::Formato::Tsv;
        else
            return Uso(QStringLiteral("--righe: valore non valido: ") + f +
                           QStringLiteral(" (csv o tsv)"),
                       controllo);
        if (o.soloConteggio)
            return Uso(QStringLiteral("--righe: le righe non vengono lette con --solo-conteggio"),
                       controllo);
    }
    o.fileRighe = p.value(QStringLiteral("file-righe"));
    // Rows may share stdout only with the text format outside check mode; the csv and json formats
    // and check mode need --file-righe.
    if (o.righe && o.fileRighe.isEmpty() && (o.formato != FormatoUscita::Testo || controllo))
        return Uso(QStringLiteral("--righe senza --file-righe scrive le righe sullo standard "
                                  "output: --formato csv o json e --controllo vogliono "
                                  "--file-righe"),
                   controllo);
    if (p.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const double s = p.value(QStringLiteral("timeout")).toDouble(&ok);
        // Zero, negative values and non-numbers are all refused.
        if (!ok || s <= 0)
            return Uso(QStringLiteral("--timeout: serve un numero di secondi maggiore di 0"),
                       controllo);
        o.timeout = s;
    }
    if (p.isSet(QStringLiteral("stato-timeout"))) {
        const auto s = soglie::LeggiStato(p.value(QStringLiteral("stato-timeout")));
        if (!s)
            return Uso(QStringLiteral("--stato-timeout: valore non valido (OK, WARNING, "
                                      "CRITICAL o UNKNOWN)"),
                       controllo);
        o.statoTimeout = *s;
    }
    if (p.isSet(QStringLiteral("atteso"))) {
        if (!controllo || o.soloConteggio)
            return Uso(QStringLiteral("--atteso vale con --controllo, senza --solo-conteggio "
                                      "(serve la prima riga)"),
                       controllo);
        o.atteso = p.value(QStringLiteral("atteso"));
    }
    if (p.isSet(QStringLiteral("stato-atteso"))) {
        const auto s = soglie::LeggiStato(p.value(QStringLiteral("stato-atteso")));
        // A name that isn't recognised gives nullopt, which also fails this test, so *s below
        // always holds a value.
        if (s != soglie::Stato::Warning && s != soglie::Stato::Critical)
            return Uso(QStringLiteral("--stato-atteso: valore non valido (WARNING o CRITICAL)"),
                       controllo);
        o.statoAtteso = *s;
    }
    // optionNames lists an option once for each time it appears, so -v -v gives a verbosity of 2.
    for (const QString& nome : p.optionNames())
        if (nome == u"v" || nome == u"verbose")
            ++o.verbosita;
    for (const QString& f : FasiSoglie()) {
        for (const bool critico : {false, true}) {
            QString nome = (critico ? QStringLiteral("critico-") : QStringLiteral("avviso-")) + f;
            QString testo = p.value(nome);
            // For the total, -w and -c take over from --avviso-totale and --critico-totale, and an
            // error then names the short option.
            if (f == QStringLiteral("totale") && p.isSet(critico ? "c" : "w")) {
                testo = p.value(critico ? "c" : "w");
                nome = critico ? QStringLiteral("c") : QStringLiteral("w");
            }
            // A threshold not given is skipped, which leaves that phase without a range.
            if (testo.isEmpty())
                continue;
            QString errore;
            // The option name is put in front of LeggiIntervallo's message, and a good range is
            // stored under the phase name.
            const auto i = soglie::LeggiIntervallo(testo, errore);
            if (!i)
                return Uso((nome.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nome +
                               QStringLiteral(": ") + errore,
                           controllo);
            (critico ? o.critici : o.avvisi).insert(f, *i);
        }
    }
    Lettura l;
    // A Lettura with opzioni set and code 0 means the command goes ahead.
    l.opzioni = std::move(o);
    return l;
}
