// Failures as the user reads them: a plain Italian sentence, then every
// diagnostic record the driver gave, and never the password.
#include "odbc/classi.h"
#include "support/odbc_privato.h"

#include <QElapsedTimer>
#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using zeltest::Connetti;
using zeltest::Esegui;

namespace {

// What a failed attempt left behind. A default one, with an empty description, means nothing was
// thrown, which is what the success checks test with isEmpty().
struct Esito {
    QString descrizione;
    QString stato;
    QList<ado::Diagnostica> record;
    qint64 millisecondi = 0;
    QString classe;
};

// The timer starts before the action, so `millisecondi` covers the whole attempt, connection time
// included. `classe` is the error type's name from ado::NomeClasse.
template <class Azione> Esito Fallimento(Azione azione) {
    QElapsedTimer tempo;
    tempo.start();
    try {
        azione();
    } catch (const ado::Errore& e) {
        return {e.Description(), e.Stato(), e.Record(), tempo.elapsed(), ado::NomeClasse(e.Tipo())};
    }
    return {};
}

// `attesa` is in seconds and becomes ConnectionTimeout. The connection lives only inside the
// lambda, so each call starts from nothing.
Esito Connessione(const QString& stringa, qint32 attesa = 15) {
    zeltest::PreparaOdbc();
    return Fallimento([&] {
        ado::Connection c;
        c.ConnectionString = stringa;
        c.ConnectionTimeout = attesa;
        c.Open();
    });
}

// Runs one statement on an existing connection. The recordset is destroyed when the lambda
// returns, whether or not Open threw.
Esito Istruzione(const std::shared_ptr<ado::Connection>& c, const QString& sql) {
    return Fallimento([&] {
        ado::Recordset rs;
        rs.ActiveConnection = c;
        rs.Source = sql;
        rs.Open();
    });
}

// The part before the first newline, the plain sentence. Text with no newline is returned whole.
QString PrimaRiga(const QString& testo) { return testo.section(u'\n', 0, 0); }

// A loopback port that completes connections (the kernel does it) and never
// answers: nothing accepts them.
class ServerMuto {
  public:
    // The zeroed address has port 0, so the kernel picks a free port and getsockname reads it
    // back. A backlog of 4 lets the kernel complete handshakes that are never accepted. Any failed
    // step stops the run with qFatal.
    ServerMuto() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            qFatal("Impossibile aprire una porta in ascolto");
        porta_ = ntohs(a.sin_port);
    }
    // Copying is deleted so the descriptor is closed exactly once, by the one owner.
    ~ServerMuto() { close(fd_); }
    ServerMuto(const ServerMuto&) = delete;
    ServerMuto& operator=(const ServerMuto&) = delete;
    quint16 porta() const { return porta_; }

  private:
    int fd_;
    quint16 porta_ = 0;
};

} // namespace

class TestAdoErrori : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { zeltest::PreparaOdbc(); }

    // Each row gives a connection string, the expected first line, the SQLSTATE and the error
    // class. IM002 is ODBC's data-source-not-found state.
    void sorgenteOdriverMancante_data() {
        QTest::addColumn<QString>("stringa");
        QTest::addColumn<QString>("frase");
        QTest::addColumn<QString>("stato");
        QTest::addColumn<QString>("classe");
        const QString elenco = " (i driver installati sono elencati da «odbcinst -q -d»).";
        QTest::newRow("DSN sconosciuto")
            << "DSN=ZELTEST_NESSUNO;User ID=u;Password=segreto"
            << "La sorgente dati ODBC ZELTEST_NESSUNO non esiste: controllarne il nome (le "
               "sorgenti configurate sono elencate da «odbcinst -q -s»)."
            << "IM002"
            << "sorgente_sconosciuta";
        // The expected sentence names the library under the directory PreparaOdbc returns.
        QTest::newRow("libreria del driver assente")
            << zeltest::StringaSenzaDriver() + ";Password=segreto"
            << "Il driver ODBC '" + zeltest::PreparaOdbc() +
                   "/libzelmancante.so' non è installato su questo computer: va installato e "
                   "registrato in odbcinst.ini" +
                   elenco
            << "01000"
            << "driver_mancante";
        // The IBM i driver is installed (the stand-in): a system whose name
        // does not resolve fails in it.
        QTest::newRow("sistema IBM i sconosciuto")
            << "Provider=IBMDA400.DataSource.1;Password=segreto;Persist Security Info=True;User "
               "ID=ROSSI;Data Source=S1"
            << "Il nome del sistema S1 non corrisponde a nessun indirizzo: controllare il nome, il "
               "DNS o /etc/hosts."
            << "08S01"
            << "nome_non_risolto";
    }
    // After the first line, each record appears as "[SQLSTATE s] (native) text". So there are at
    // least as many newlines as records, and the password text "segreto" appears nowhere.
    void sorgenteOdriverMancante() {
        QFETCH(QString, stringa);
        QFETCH(QString, frase);
        QFETCH(QString, stato);
        QFETCH(QString, classe);
        const Esito e = Connessione(stringa);
        QCOMPARE(PrimaRiga(e.descrizione), frase);
        QCOMPARE(e.stato, stato);
        QCOMPARE(e.classe, classe);
        // Every record follows, one a line, in the driver's order (then, for
        // an IBM i system out of reach, what its host servers answered).
        QVERIFY(e.descrizione.count(u'\n') >= e.record.size());
        for (const ado::Diagnostica& d : e.record)
            QVERIFY(e.descrizione.contains(
                QString("[SQLSTATE %1] (%2) %3").arg(d.stato).arg(d.nativo).arg(d.testo)));
        QVERIFY(!e.descrizione.contains("segreto"));
    }

    // psqlODBC reports a refused login as 08001 with native code 101. The server's own reason
    // follows in the records, and the description ends without a trailing newline.
    void passwordSbagliata() {
        ZEL_RICHIEDI_POSTGRES();
        const Esito e = Connessione("DSN=ZELTEST_PG;User ID=zeltest;Password=segreto");
        // psqlODBC gives every refused login the same codes.
        QVERIFY2(e.descrizione.startsWith("Il server non ha accettato la connessione: controllare "
                                          "nome del server, porta, utente e password della "
                                          "sorgente dati.\n[SQLSTATE 08001] (101) "),
                 qPrintable(e.descrizione));
        QCOMPARE(e.classe, QString("connessione_rifiutata"));
        QVERIFY(e.descrizione.contains("password authentication failed for user \"zeltest\""));
        QVERIFY(!e.descrizione.contains("segreto"));
        QVERIFY(!e.descrizione.endsWith(u'\n'));
    }

    // A ";" in a password works only in quotes; bare, the string is refused
    // before anything reaches a driver.
    void passwordConPuntoEVirgola() {
        // The role's password holds ';', '}', a double quote and a trailing space, all of which a
        // connection string must quote.
        ZEL_RICHIEDI_POSTGRES();
        auto c = Connetti(zeltest::StringaPostgres());
        Esegui(c,
               {"DROP ROLE IF EXISTS zelsemi", "CREATE ROLE zelsemi LOGIN PASSWORD 'a;b}c\"d '"});
        // Left bare, the ';' splits the password, and the piece "b}c\"d " has no '='. The string
        // is refused by that check before any driver is loaded.
        const Esito nuda = Connessione("DSN=ZELTEST_PG;User ID=zelsemi;Password=a;b}c\"d ");
        QCOMPARE(nuda.descrizione,
                 QString("Stringa di connessione non valida: una parte non ha la forma "
                         "chiave=valore (se la password contiene «;», scrivila tra virgolette)."));
        // In the double-quoted form, the inner quote is doubled. The single-quoted form needs no
        // doubling. Both must log in as zelsemi.
        for (const char* stringa : {"DSN=ZELTEST_PG;User ID=zelsemi;Password=\"a;b}c\"\"d \"",
                                    "DSN=ZELTEST_PG;User ID=zelsemi;Password='a;b}c\"d '"}) {
            auto s = Connetti(stringa);
            ado::Recordset rs;
            rs.ActiveConnection = s;
            rs.Source = "SELECT current_user";
            rs.Open();
            QCOMPARE(rs.Fields().Item(0).Value().ToString(), QString("zelsemi"));
        }
    }

    // Statements the drivers refuse, each told by its codes; a code the
    // table does not know keeps the generic sentence. The connection stays
    // usable after each.
    void istruzioniRifiutate_data() {
        // SQLite reports both its failures as HY000 with no class, so they keep the generic
        // sentence. The PostgreSQL SQLSTATEs are the server's: 42601 syntax, 42P01 table, 42703
        // column, 42883 function. 42883 has no class here.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("stato");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("frase");
        const QString sintassi =
            "L'istruzione ha un errore di sintassi: va corretta dove indica il driver.";
        const QString generica = "Esecuzione dell'istruzione non riuscita.";
        const QString nonTrovato =
            "Tabella, vista o colonna non trovata: controllare il nome e lo schema.";
        QTest::newRow("sqlite sintassi") << "sqlite"
                                         << "SELEC 1"
                                         << "HY000"
                                         << "" << generica;
        QTest::newRow("sqlite tabella") << "sqlite"
                                        << "SELECT * FROM zel_nessuna"
                                        << "HY000"
                                        << "" << generica;
        QTest::newRow("postgres sintassi") << "postgres"
                                           << "SELEC 1"
                                           << "42601"
                                           << "sintassi" << sintassi;
        QTest::newRow("postgres tabella") << "postgres"
                                          << "SELECT * FROM zel_nessuna"
                                          << "42P01"
                                          << "oggetto_non_trovato" << nonTrovato;
        QTest::newRow("postgres colonna") << "postgres"
                                          << "SELECT zel_nessuna FROM (SELECT 1) t"
                                          << "42703"
                                          << "oggetto_non_trovato" << nonTrovato;
        // A trailing ";" troubles IBM i's driver only.
        QTest::newRow("postgres punto e virgola") << "postgres"
                                                  << "SELEC 1;"
                                                  << "42601"
                                                  << "sintassi" << sintassi;
        QTest::newRow("postgres funzione") << "postgres"
                                           << "SELECT zel_nessuna()"
                                           << "42883"
                                           << "" << generica;
        // The SQLSTATE is left empty because the lost link can surface as either of two codes.
        QTest::newRow("postgres connessione chiusa")
            << "postgres"
            << "SELECT pg_terminate_backend(pg_backend_pid())"
            << ""
            << "connessione_caduta"
            << "La connessione si è interrotta: il server l'ha chiusa o la rete è caduta; "
               "riprovare e, se si ripete, controllare il server.";
    }
    // PostgreSQL rows are skipped without a server. Every record's trimmed text must be non-empty
    // and appear in the description. The connection must still run SELECT 1 unless the statement
    // killed its own session.
    void istruzioniRifiutate() {
        QFETCH(QString, driver);
        QFETCH(QString, sql);
        QFETCH(QString, stato);
        QFETCH(QString, classe);
        QFETCH(QString, frase);
        if (driver == u"postgres" && !zeltest::postgresDisponibile())
            QSKIP("Server PostgreSQL non disponibile.");
        auto c =
            Connetti(driver == u"sqlite" ? zeltest::StringaSqlite() : zeltest::StringaPostgres());
        const Esito e = Istruzione(c, sql);
        QCOMPARE(PrimaRiga(e.descrizione), frase);
        QCOMPARE(e.classe, classe);
        // The server's farewell (57P01) or the lost link (08S01): timing decides.
        if (!stato.isEmpty())
            QCOMPARE(e.stato, stato);
        for (const ado::Diagnostica& d : e.record) {
            QVERIFY2(!d.testo.trimmed().isEmpty(), "record vuoto");
            QVERIFY(e.descrizione.contains(d.testo.trimmed()));
        }
        if (classe != u"connessione_caduta")
            QVERIFY(Istruzione(c, "SELECT 1").descrizione.isEmpty());
    }

    // A server that accepts and never answers: psqlODBC gives up after the
    // login time-out (2 s is the least libpq honours).
    void tempoDiConnessione() {
        // A time-out of 2 s against a port that never answers. The 1500 to 7000 ms window allows
        // for libpq's timing. "timeout expired" comes from the driver's own record.
        ServerMuto muto;
        const Esito e = Connessione(QString("Driver={PostgreSQL Unicode};Servername=127.0.0.1;"
                                            "Port=%1;Database=x;SSLMode=disable;User ID=u;"
                                            "Password=segreto")
                                        .arg(muto.porta()),
                                    2);
        QVERIFY2(!e.descrizione.isEmpty(), "connesso");
        QVERIFY2(e.millisecondi >= 1500 && e.millisecondi < 7000,
                 qPrintable(QString::number(e.millisecondi)));
        QVERIFY2(e.descrizione.startsWith("Nessuna risposta dal server entro 2 secondi: "
                                          "controllare che sia acceso e raggiungibile, o aumentare "
                                          "il tempo massimo di connessione.\n"
                                          "[SQLSTATE 08001] (101) "),
                 qPrintable(e.descrizione));
        QCOMPARE(e.classe, QString("tempo_connessione"));
        QVERIFY(e.descrizione.contains("timeout expired"));
        QVERIFY(!e.descrizione.contains("segreto"));
    }

    // A 1 s CommandTimeout against a 10 s sleep. The error must come as 57014 well before the
    // sleep ends, and the same connection must then run SELECT 1.
    void tempoDellIstruzione() {
        ZEL_RICHIEDI_POSTGRES();
        auto c = Connetti(zeltest::StringaPostgres());
        c->CommandTimeout = 1;
        const Esito e = Istruzione(c, "SELECT pg_sleep(10)");
        QVERIFY2(e.descrizione.startsWith("L'istruzione ha superato il tempo massimo di 1 "
                                          "secondo.\n[SQLSTATE 57014]"),
                 qPrintable(e.descrizione));
        QCOMPARE(e.classe, QString("tempo_istruzione"));
        QVERIFY2(e.millisecondi < 8000, qPrintable(QString::number(e.millisecondi)));
        QVERIFY(Istruzione(c, "SELECT 1").descrizione.isEmpty());
    }

    // IBM i's failures through its driver (the stand-in), each told by its
    // codes whatever the job's language; a failure to reach the host is
    // followed by what its servers' ports answered.
    void classiIbmi_data() {
        // An empty `sql` makes the row a connection test, where `attesa` is the connection
        // time-out. Otherwise `attesa` is the statement's time-out.
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<QString>("utente");
        QTest::addColumn<QString>("sql"); // empty: the connection fails
        QTest::addColumn<int>("attesa");  // the connection's or the statement's
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("frase"); // how the first line begins
        QTest::addColumn<QString>("sonda"); // a line that follows the records
        const auto connessione = [](const char* nome, const char* sistema, const char* utente,
                                    const char* classe, const char* frase, const char* sonda = "",
                                    int attesa = 15) {
            QTest::newRow(nome) << sistema << utente << QString() << attesa << classe
                                << QString::fromUtf8(frase) << QString::fromUtf8(sonda);
        };
        connessione("nome non risolto", "ZELNONRISOLTO", "ZELTEST", "nome_non_risolto",
                    "Il nome del sistema ZELNONRISOLTO non corrisponde a nessun indirizzo",
                    "Il nome ZELNONRISOLTO non corrisponde a nessun indirizzo: nessuna porta");
        connessione("server host fermi", "LOCALHOST", "ZELTEST", "server_host_fermi",
                    "Il sistema LOCALHOST rifiuta la connessione ai server host: vanno avviati "
                    "(STRHOSTSVR *ALL) e le porte 449, 8471 e 8476 (9471 e 9476 con TLS)",
                    "porta 8471 (database): rifiutata");
        connessione("server host fermi, in italiano", "ZELRIFIUTAIT", "ZELTEST",
                    "server_host_fermi", "Il sistema ZELRIFIUTAIT rifiuta la connessione",
                    "Il nome ZELRIFIUTAIT non corrisponde");
        connessione("firewall, in italiano", "ZELBLOCCATOIT", "ZELTEST", "irraggiungibile",
                    "Il sistema ZELBLOCCATOIT non risponde: un firewall",
                    "Il nome ZELBLOCCATOIT non corrisponde");
        connessione("firewall", "ZELBLOCCATO", "ZELTEST", "irraggiungibile",
                    "Il sistema ZELBLOCCATO non risponde: un firewall",
                    "Il nome ZELBLOCCATO non corrisponde");
        connessione("tempo di connessione", "ZELMUTO", "ZELTEST", "tempo_connessione",
                    "Nessuna risposta dal server entro 1 secondo",
                    "Il nome ZELMUTO non corrisponde", 1);
        // Each statement case runs for both systems. The default `attesa` of 30 matches the "30
        // secondi" that the estimate case expects.
        for (const char* sistema : {"ZELAS400", "ZELAS400IT"}) {
            const auto riga = [&](const char* caso, const char* utente, const char* sql,
                                  const char* classe, const char* frase, int attesa = 30) {
                QTest::addRow("%s %s", sistema, caso)
                    << sistema << utente << QString::fromUtf8(sql) << attesa << classe
                    << QString::fromUtf8(frase) << QString();
            };
            // "ZELTEST/sbagliata" splits in classiIbmi into user ZELTEST and that password.
            riga("password errata", "ZELTEST/sbagliata", "", "password_errata",
                 "La password non è corretta");
            riga("utente sconosciuto", "ROSSI", "", "utente_sconosciuto",
                 "L'utente non esiste sul sistema");
            riga("password scaduta", "SCADUTO", "", "password_scaduta",
                 "La password dell'utente è scaduta");
            riga("profilo disabilitato", "FERMO", "", "profilo_disabilitato",
                 "Il profilo dell'utente è disabilitato");
            riga("tabella", "ZELTEST", "SELECT * FROM QIWS.NESSUNA", "oggetto_non_trovato",
                 "Oggetto non trovato: controllare nome e libreria");
            riga("colonna", "ZELTEST", "SELECT NESSUNA FROM QIWS.QCUSTCDT", "oggetto_non_trovato",
                 "Oggetto non trovato");
            riga("sintassi", "ZELTEST", "SELEC 1", "sintassi",
                 "L'istruzione ha un errore di sintassi");
            riga("punto e virgola", "ZELTEST", "SELECT * FROM QIWS.QCUSTCDT;",
                 "punto_e_virgola_finale", "Il driver IBM i non accetta il «;»");
            riga("stima", "ZELTEST", "SELECT * FROM QIWS.STORICO", "stima_oltre_il_limite",
                 "Il sistema non ha eseguito l'istruzione: la stima del suo tempo supera il limite "
                 "fissato dal tempo massimo dell'istruzione (30 secondi)");
            riga("senza giornale", "ZELTEST", "INSERT INTO QIWS.CONTA VALUES (1)",
                 "tabella_senza_giornale", "La tabella non è registrata in un giornale");
        }
        // Connects and then runs a statement, with `attesa` 0 as its CommandTimeout. No probe line
        // is expected.
        QTest::newRow("connessione caduta")
            << "ZELCADE"
            << "ZELTEST"
            << "SELECT * FROM QIWS.GRANDE" << 0 << "connessione_caduta"
            << "La connessione si è interrotta" << QString();
    }
    // The text after '/' is the password, which is empty when there is no '/'. The replacements
    // work only if StringaIbmi's string contains "User ID=ZELTEST" and "Password=zelpass"
    // literally.
    void classiIbmi() {
        QFETCH(QString, sistema);
        QFETCH(QString, utente);
        QFETCH(QString, sql);
        QFETCH(int, attesa);
        QFETCH(QString, classe);
        QFETCH(QString, frase);
        QFETCH(QString, sonda);
        // "UTENTE/password" gives a password of its own.
        const QString password = utente.section(u'/', 1);
        const QString stringa =
            zeltest::StringaIbmi(sistema)
                .replace("User ID=ZELTEST", "User ID=" + utente.section(u'/', 0, 0))
                .replace("Password=zelpass",
                         "Password=" + (password.isEmpty() ? QString("zelpass") : password));
        // Statement cases open a forward-only recordset and read to the end, so a failure while
        // fetching surfaces as well as one at Open.
        const Esito e = sql.isEmpty() ? Connessione(stringa, attesa) : Fallimento([&] {
            auto c = std::make_shared<ado::Connection>();
            c->ConnectionString = stringa;
            c->CommandTimeout = attesa;
            c->Open();
            ado::Recordset rs;
            rs.ActiveConnection = c;
            rs.CursorType = ado::adOpenForwardOnly;
            rs.Source = sql;
            rs.Open();
            while (!rs.Eof())
                rs.MoveNext();
        });
        // Line i + 1 must start with record i's SQLSTATE. With no probe, there are exactly records
        // + 1 lines. Otherwise the lines after the records, which report the host servers' ports,
        // must contain the probe.
        QVERIFY2(e.descrizione.startsWith(frase), qPrintable(e.descrizione));
        QCOMPARE(e.classe, classe);
        const QStringList righe = e.descrizione.split(u'\n');
        for (qsizetype i = 0; i < e.record.size(); ++i)
            QVERIFY(righe.value(i + 1).startsWith("[SQLSTATE " + e.record[i].stato + "]"));
        if (sonda.isEmpty())
            QCOMPARE(righe.size(), e.record.size() + 1);
        else
            QVERIFY2(righe.mid(e.record.size() + 1).join(u'\n').contains(sonda),
                     qPrintable(e.descrizione));
        // The password text "zelpass" must appear nowhere in the description.
        QVERIFY(!e.descrizione.contains("zelpass"));
    }
};

// Builds a main with no GUI application object. The .moc include is needed because the Q_OBJECT
// class is defined in this file.
QTEST_GUILESS_MAIN(TestAdoErrori)
#include "test_ado_errori.moc"
