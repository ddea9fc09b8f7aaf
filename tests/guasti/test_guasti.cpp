// Faults met by a run, through the window, against the real PostgreSQL
// server that scripts/test starts: the server going away mid-run, a server
// that never answers while a window closes, statement time-outs, results at the edges of size and
// of Unicode, logins refused, and the window closed in every phase of a run. A failure ends in the
// message box with the driver's diagnostic, the results hidden and the buttons at rest; the next
// run works.
#include "support/corsa_prova.h"
#include "support/guasti.h"
#include "support/odbc_privato.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using zeltest::Cluster;
using zeltest::ControllaFallimento;
using zeltest::ControllaRiuscita;
using zeltest::Messaggi;
using zeltest::ServerMuto;

namespace {

const QString DsnPg = QStringLiteral("ZELTEST_PG");
// psqlODBC on a port where the test accepts connections and never answers.
const QString DsnMuto = QStringLiteral("ZELTEST_MUTO");

// The connection string the window builds from its inputs.
QString Connessione(const QString& dsn = DsnPg, const QString& utente = UtentePg(),
                    const QString& password = PasswordPg()) {
    return QStringLiteral("DSN=%1;;User ID=%2;;Password=%3").arg(dsn, utente, password);
}

// ...in mode OLEDB, on a system of the IBM i driver.
QString ConnessioneIbmi(const QString& sistema, const QString& utente = QStringLiteral("ZELTEST"),
                        const QString& password = QStringLiteral("zelpass")) {
    return QStringLiteral("Provider=IBMDA400.DataSource.1;Password=%3;Persist Security Info=True;"
                          "User ID=%2;Data Source=%1")
        .arg(sistema, utente, password);
}

// A diagnostic record of the IBM i driver as the message shows it; `db2`
// for the database's own.
QString RecordIbmi(const char* stato, int nativo, const QString& testo, bool db2 = false) {
    return QStringLiteral("[SQLSTATE %1] (%2) [IBM][System i Access ODBC Driver]%3%4")
        .arg(QLatin1String(stato))
        .arg(nativo)
        .arg(db2 ? QStringLiteral("[DB2 for i5/OS]") : QString(), testo);
}

// A communication or sign-on record: "comm rc" is the native code.
QString ComunicazioneIbmi(const char* stato, int rc, const QString& resto) {
    return RecordIbmi(
        stato, rc,
        QStringLiteral("Communication link failure. comm rc=%1 - %2").arg(rc).arg(resto));
}

// The row's inputs: OLEDB on `sistema`, PostgreSQL when it is empty. Returns
// the connection string a failure message shows.
QString InserisciRiga(Guida& g, const QString& sistema, const QString& sql) {
    if (sistema.isEmpty()) {
        InserisciPg(g, sql);
        return Connessione();
    }
    InserisciIbmi(g, sistema, sql);
    return ConnessioneIbmi(sistema);
}

// A short run on the real server that must succeed.
void ControllaRipresa(Guida& g) {
    InserisciPg(g, QStringLiteral("SELECT 7 AS sette"));
    Elabora(g);
    CONTROLLA(ControllaRiuscita(g));
    QCOMPARE(Righe(g.lstDATI), QStringList{QStringLiteral("7|")});
}

// "SELECT 1 AS c1, 2 AS c2, ..." with n columns.
QString MoltiCampi(int n) {
    QStringList campi;
    for (int i = 1; i <= n; ++i) {
        campi << QStringLiteral("%1 AS c%1").arg(i);
    }
    return QStringLiteral("SELECT ") + campi.join(QStringLiteral(", "));
}

// Server sessions running `sql` now, seen from a connection of their own.
int Attive(const QString& sql) {
    auto c = zeltest::Connetti(zeltest::StringaPostgres());
    ado::Recordset rs;
    rs.ActiveConnection = c;
    rs.Source = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                               "AND query = '%1'")
                    .arg(sql);
    rs.Open();
    return rs.Fields().Item(0).Value().ToString().toInt();
}

// The description psqlODBC gives for a server that dies under a statement.
// The state is that of the backend's farewell (57P01, administrator
// shutdown) when it arrives before the end of the connection, 08S01 when it
// does not: which one depends on timing.
QString ServerCaduto(const QString& stato) {
    return QStringLiteral("La connessione si è interrotta: il server l'ha chiusa o la rete è "
                          "caduta; riprovare e, se si ripete, controllare il server.\n"
                          "[SQLSTATE %1] (35) server closed the connection unexpectedly\n"
                          "\tThis probably means the server terminated abnormally\n"
                          "\tbefore or while processing the request.\n;\n"
                          "The connection has been lost")
        .arg(stato);
}

} // namespace

class TestGuasti : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void serverFermato_data();
    void serverFermato();
    void tempoIstruzione_data();
    void tempoIstruzione();
    void istruzioniRifiutate_data();
    void istruzioniRifiutate();
    void milleCampi();
    void oltre32767Campi();
    void istruzioneDiUnMegabyte_data();
    void istruzioneDiUnMegabyte();
    void valoreDiUnMegabyte();
    void pianiUnicode();
    void accessiRifiutati_data();
    void accessiRifiutati();
    void chiusura_data();
    void chiusura();
    void chiusuraSenzaTempoMassimo();
    void chiusuraConMessaggioAperto();

  private:
    std::unique_ptr<ServerMuto> muto_;
};

void TestGuasti::initTestCase() {
    if (!zeltest::postgresDisponibile()) {
        QSKIP("Server PostgreSQL non disponibile (variabili ZEL_PG_* assenti).");
    }
    zeltest::PreparaOdbc();
    muto_ = std::make_unique<ServerMuto>();
    zeltest::AggiungiDsn(DsnMuto, {QStringLiteral("Driver=PostgreSQL Unicode"),
                                   QStringLiteral("Servername=127.0.0.1"),
                                   QStringLiteral("Port=%1").arg(muto_->porta()),
                                   QStringLiteral("Database=") + qEnvironmentVariable("ZEL_PG_DB"),
                                   QStringLiteral("SSLMode=disable")});

    auto c = zeltest::Connetti(zeltest::StringaPostgres());
    zeltest::Esegui(c, {"DROP TABLE IF EXISTS zel_unicode",
                        "CREATE TABLE zel_unicode (n INTEGER, breve VARCHAR(40), lungo TEXT)",
                        "DROP ROLE IF EXISTS zelblocco",
                        "CREATE ROLE zelblocco NOLOGIN PASSWORD 'zelblocco'"});
}

void TestGuasti::serverFermato_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("esecuzione") << QStringLiteral("SELECT pg_sleep(3)");
    // Rows stream from the first moment: the server stops halfway through
    // sending them (they take some seconds in all).
    QTest::newRow("scaricamento") << QStringLiteral(
        "SELECT generate_series(1, 3000000) AS n, repeat('x', 40) AS t");
}

void TestGuasti::serverFermato() {
    if (!Cluster::Disponibile()) {
        QSKIP("Cartella del cluster non nota (ZEL_PG_CARTELLA, ZEL_PG_BIN).");
    }
    QFETCH(QString, sql);
    Cluster cluster;
    FinestraProva p;
    Guida& g = p.apri();
    InserisciPg(g, sql);
    AllaFase(
        g, QStringLiteral("Apertura File"), [&cluster] { cluster.Ferma(); }, 500);
    Messaggi messaggi;
    QElapsedTimer t;
    t.start();
    Elabora(g);
    qInfo("server fermato: messaggio dopo %lld ms", t.elapsed());
    QVERIFY(cluster.fermo);
    CONTROLLA(ControllaFallimento(
        g, messaggi,
        {TestoErrore(Connessione(), sql, ServerCaduto(QStringLiteral("57P01"))),
         TestoErrore(Connessione(), sql, ServerCaduto(QStringLiteral("08S01")))}));

    QVERIFY(cluster.Riavvia());
    CONTROLLA(ControllaRipresa(g));
}

void TestGuasti::tempoIstruzione_data() {
    QTest::addColumn<QString>("sistema"); // OLEDB on this IBM i system; PostgreSQL when empty
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("secondi");
    QTest::addColumn<QString>("errore");
    QTest::addColumn<int>("minimoMs"); // the message no sooner than this
    const QString pg = QStringLiteral("L'istruzione ha superato il tempo massimo di %1.\n"
                                      "[SQLSTATE 57014] (1) ERROR: canceling statement due to "
                                      "statement timeout;\nError while executing the query");
    QTest::newRow("1") << QString() << QStringLiteral("SELECT pg_sleep(10)") << 1
                       << pg.arg(QStringLiteral("1 secondo")) << 1000;
    QTest::newRow("2") << QString() << QStringLiteral("SELECT pg_sleep(10)") << 2
                       << pg.arg(QStringLiteral("2 secondi")) << 2000;
    // IBM i compares the limit with the optimizer's estimate (100 s here):
    // the statement is refused before it starts.
    QTest::newRow("ibmi stima oltre il limite")
        << QStringLiteral("ZELAS400") << QStringLiteral("SELECT * FROM QIWS.STORICO") << 30
        << QStringLiteral("Il sistema non ha eseguito l'istruzione: la stima del suo tempo "
                          "supera il limite fissato dal tempo massimo dell'istruzione (30 "
                          "secondi), che va aumentato o messo a 0.\n") +
               RecordIbmi("HY000", -666,
                          QStringLiteral("SQL0666 - Estimated query processing time 100 exceeds "
                                         "limit 30."),
                          true)
        << 0;
}

void TestGuasti::tempoIstruzione() {
    QFETCH(QString, sistema);
    QFETCH(QString, sql);
    QFETCH(int, secondi);
    QFETCH(QString, errore);
    QFETCH(int, minimoMs);
    FinestraProva p;
    Guida& g = p.apri();
    const QString connessione = InserisciRiga(g, sistema, sql);
    // Typed: the list only offers 30 to 120.
    g.cmbCommandTimeout.setText(QString::number(secondi));
    const int esecuzioni = zeltest::EsecuzioniIbmi();
    Messaggi messaggi;
    QElapsedTimer t;
    t.start();
    Elabora(g);
    const qint64 ms = t.elapsed();
    qInfo("tempo massimo dell'istruzione %d s: messaggio dopo %lld ms", secondi, ms);
    CONTROLLA(ControllaFallimento(g, messaggi, TestoErrore(connessione, sql, errore)));
    // The statement sleeps 10 s: ending before that is the time-out's doing.
    QVERIFY(ms >= minimoMs && ms < minimoMs + 6000);
    // A statement the governor refused never ran.
    QCOMPARE(zeltest::EsecuzioniIbmi(), esecuzioni);

    // The same window, the same time-out: a quick statement goes through.
    CONTROLLA(ControllaRipresa(g));
}

void TestGuasti::istruzioniRifiutate_data() {
    QTest::addColumn<QString>("sistema"); // OLEDB on this IBM i system; PostgreSQL when empty
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("errore");
    const QString oggetto = QStringLiteral(
        "Oggetto non trovato: controllare nome e libreria; un nome senza libreria si cerca nella "
        "libreria predefinita (DBQ) con la denominazione SQL (NAM=0), nell'elenco delle librerie "
        "con quella di sistema (NAM=1).\n");
    const QString sintassi = QStringLiteral(
        "L'istruzione ha un errore di sintassi: va corretta dove indica il driver.\n");
    QTest::newRow("tabella inesistente")
        << QString() << QStringLiteral("SELECT * FROM zel_nessuna")
        << QStringLiteral("Tabella, vista o colonna non trovata: controllare il nome e lo "
                          "schema.\n") +
               QStringLiteral("[SQLSTATE 42P01] (1) ERROR: relation \"zel_nessuna\" does "
                              "not exist;\nError while executing the query");
    const auto riga = [&](const char* caso, const char* sistema, const char* sql,
                          const QString& errore) {
        QTest::addRow("ibmi %s", caso)
            << QString::fromLatin1(sistema) << QString::fromUtf8(sql) << errore;
    };
    // SQL naming: an unqualified name is in the schema of the user profile.
    riga("nome senza libreria", "ZELAS400", "SELECT * FROM QCUSTCDT",
         oggetto + RecordIbmi("42S02", -204,
                              QStringLiteral("SQL0204 - QCUSTCDT in ZELTEST type *FILE not "
                                             "found."),
                              true));
    riga("in italiano", "ZELAS400IT", "SELECT * FROM QCUSTCDT",
         oggetto + QStringLiteral("[SQLSTATE 42S02] (-204) [IBM][Driver ODBC di System i "
                                  "Access][DB2 per i5/OS]SQL0204 - QCUSTCDT in ZELTEST di tipo "
                                  "*FILE non trovato."));
    riga("colonna sconosciuta", "ZELAS400", "SELECT NESSUNA FROM QIWS.QCUSTCDT",
         oggetto + RecordIbmi("42S22", -206,
                              QStringLiteral("SQL0206 - Column or global variable NESSUNA not "
                                             "found."),
                              true));
    // A syntax error brings a second record from the host server.
    const QString pws =
        u'\n' + RecordIbmi("HY000", 69898,
                           QStringLiteral("PWS0005 - Error occurred in the database host server "
                                          "code."));
    riga("sintassi", "ZELAS400", "SELEC * FROM QIWS.QCUSTCDT",
         sintassi +
             RecordIbmi("42000", -104,
                        QStringLiteral("SQL0104 - Token SELEC was not valid. Valid tokens: ( + - "
                                       "? : <IDENTIFIER>."),
                        true) +
             pws);
    riga("punto e virgola finale", "ZELAS400", "SELECT * FROM QIWS.QCUSTCDT;",
         QStringLiteral("Il driver IBM i non accetta il «;» alla fine dell'istruzione: va "
                        "tolto.\n") +
             RecordIbmi("42000", -104,
                        QStringLiteral("SQL0104 - Token ; was not valid. Valid tokens: "
                                       "<END-OF-STATEMENT>."),
                        true) +
             pws);
    // Under the default commit mode a change to a table not journaled.
    riga("tabella senza journal", "ZELAS400", "UPDATE QIWS.CONTA SET N = N + 1",
         QStringLiteral("La tabella non è registrata in un giornale e l'istruzione chiede il "
                        "controllo del commit: impostare CommitMode=0 (CMT=0) nella sorgente "
                        "dati, o registrare la tabella (STRJRNPF).\n") +
             RecordIbmi("55019", -7008,
                        QStringLiteral("SQL7008 - CONTA in QIWS not valid for operation."), true));
    // The link drops after 1500 rows have been read.
    riga("collegamento caduto", "ZELCADE", "SELECT N, T FROM QIWS.GRANDE",
         QStringLiteral("La connessione si è interrotta: il server l'ha chiusa o la rete è "
                        "caduta; riprovare e, se si ripete, controllare il server.\n") +
             ComunicazioneIbmi("08S01", 10054,
                               "CWBCO1047 - The IBM i server application  disconnected the "
                               "connection"));
}

// A statement the data source refuses, or that fails under way: the message
// has the driver's records whole, and the next run works.
void TestGuasti::istruzioniRifiutate() {
    QFETCH(QString, sistema);
    QFETCH(QString, sql);
    QFETCH(QString, errore);
    FinestraProva p;
    Guida& g = p.apri();
    const QString connessione = InserisciRiga(g, sistema, sql);
    Messaggi messaggi;
    Elabora(g);
    CONTROLLA(ControllaFallimento(g, messaggi, TestoErrore(connessione, sql, errore)));
    CONTROLLA(ControllaRipresa(g));
}

void TestGuasti::milleCampi() {
    FinestraProva p;
    Guida& g = p.apri();
    InserisciPg(g, MoltiCampi(1000));
    QElapsedTimer t;
    t.start();
    Elabora(g);
    qInfo("1000 campi: %lld ms", t.elapsed());
    CONTROLLA(ControllaRiuscita(g));
    QCOMPARE(g.nCAMPI, qint16(1000));
    QCOMPARE(g.lstCAMPI.ListCount(), 1000);
    QCOMPARE(g.lstCAMPI.List(0), QStringLiteral("c1 NUM  10,0"));
    QCOMPARE(g.lstCAMPI.List(999), QStringLiteral("c1000 NUM  10,0"));
    QCOMPARE(g.lblCAMPI.Caption(), QStringLiteral("Campi (1000)"));
    QStringList valori;
    for (int i = 1; i <= 1000; ++i) {
        valori << QString::number(i);
    }
    QCOMPARE(g.lstDATI.List(0), valori.join(u'|') + u'|');
    g.lstDATI.setListIndex(0);
    QCOMPARE(g.lstCAMPI.ListCount(), 1000);
    QCOMPARE(g.lstCAMPI.List(999), QStringLiteral("c1000 = 1000"));

    // Past the server's own limit of 1664 the statement is refused.
    const QString troppi = MoltiCampi(1665);
    InserisciPg(g, troppi);
    Messaggi messaggi;
    Elabora(g);
    CONTROLLA(ControllaFallimento(
        g, messaggi,
        TestoErrore(Connessione(), troppi,
                    QStringLiteral("Esecuzione dell'istruzione non riuscita.\n"
                                   "[SQLSTATE 54011] (1) ERROR: target lists can have at most "
                                   "1664 entries;\nError while executing the query"))));
    CONTROLLA(ControllaRipresa(g));
}

void TestGuasti::oltre32767Campi() {
    // The "Overflow" message of the run is out of reach through ODBC.
    QSKIP("Nessun driver ODBC può descrivere più di 32767 colonne: SQLNumResultCols le conta in "
          "un SQLSMALLINT. PostgreSQL rifiuta già oltre 1664 voci nella SELECT, SQLite oltre "
          "2000 (al più 32767 anche ricompilato).");
}

void TestGuasti::istruzioneDiUnMegabyte_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("campo"); // empty: the statement fails
    QTest::addColumn<QString>("valore");
    QString commento = QStringLiteral("/*");
    while (commento.size() < 1024 * 1024) {
        commento += QStringLiteral("\n") + QString(99, u'x');
    }
    commento += QStringLiteral(" */");
    QTest::newRow("commento") << QStringLiteral("SELECT 1 AS uno\n") + commento
                              << QStringLiteral("uno NUM  10,0") << QStringLiteral("1|");
    // The message box shows the whole statement.
    QTest::newRow("commento, errore")
        << QStringLiteral("SELECT * FROM tabella_che_non_esiste\n") + commento << QString()
        << QString();
    // One line with blanks, which the box wraps at word boundaries. (A
    // megabyte without a break opportunity, such as "1,2,3...", takes Qt
    // minutes to lay out.)
    QStringList elenco;
    for (int i = 0; i < 150000; ++i) {
        elenco << QString::number(i);
    }
    QTest::newRow("elenco IN")
        << QStringLiteral(
               "SELECT count(*) AS quanti FROM generate_series(1, 10) AS n WHERE n IN (") +
               elenco.join(QStringLiteral(", ")) + QStringLiteral(")")
        << QStringLiteral("quanti NUM  19,0") << QStringLiteral("10|");
}

void TestGuasti::istruzioneDiUnMegabyte() {
    QFETCH(QString, sql);
    QFETCH(QString, campo);
    QFETCH(QString, valore);
    QVERIFY(sql.size() >= 1024 * 1024);
    FinestraProva p;
    Guida& g = p.apri();
    QElapsedTimer t;
    t.start();
    InserisciPg(g, sql);
    const qint64 inserita = t.restart();
    Messaggi messaggi;
    Elabora(g);
    qInfo("istruzione di %lld caratteri: inserita in %lld ms, elaborata in %lld ms, messaggio "
          "dopo %lld ms",
          qint64(sql.size()), inserita, t.elapsed(), messaggi.dopoMs);
    if (campo.isEmpty()) {
        // The box reads the statement with the window's line ends.
        const QString mostrata = QString(sql).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        CONTROLLA(ControllaFallimento(
            g, messaggi,
            TestoErrore(Connessione(), mostrata,
                        QStringLiteral("Tabella, vista o colonna non trovata: controllare il "
                                       "nome e lo schema.\n"
                                       "[SQLSTATE 42P01] (1) ERROR: relation "
                                       "\"tabella_che_non_esiste\" does not exist;\n"
                                       "Error while executing the query"))));
        QVERIFY(!messaggi.fuoriSchermo);
        return;
    }
    QCOMPARE(messaggi.aperti, 0);
    CONTROLLA(ControllaRiuscita(g));
    QCOMPARE(Righe(g.lstCAMPI), QStringList{campo});
    QCOMPARE(Righe(g.lstDATI), QStringList{valore});
}

void TestGuasti::valoreDiUnMegabyte() {
    FinestraProva p;
    Guida& g = p.apri();
    // 131072 pieces of 8 characters, one of them outside Latin-1.
    InserisciPg(g, QStringLiteral("SELECT string_agg(lpad(n::text, 7, '0') || 'è', '' ORDER BY n) "
                                  "AS v, 'fine' AS dopo FROM generate_series(1, 131072) AS n"));
    QString atteso;
    atteso.reserve(1024 * 1024);
    for (int n = 1; n <= 131072; ++n) {
        atteso += QStringLiteral("%1è").arg(n, 7, 10, QLatin1Char('0'));
    }
    QCOMPARE(atteso.size(), 1024 * 1024);
    Elabora(g);
    CONTROLLA(ControllaRiuscita(g));
    QCOMPARE(g.lstCAMPI.List(0), QStringLiteral("v ALF 1048576 "));
    QCOMPARE(g.sDATI.Cella(0, 0), atteso);
    QCOMPARE(g.sDATI.Cella(0, 1), QStringLiteral("fine"));
    QCOMPARE(g.lstDATI.List(0), atteso + QStringLiteral("|fine|"));
    g.lstDATI.setListIndex(0);
    QCOMPARE(Righe(g.lstCAMPI),
             QStringList({QStringLiteral("v = ") + atteso, QStringLiteral("dopo = fine")}));
}

void TestGuasti::pianiUnicode() {
    // Two characters from each plane PostgreSQL's UTF8 takes: 0, 1, 2, 3,
    // 14, 15 and 16.
    const QList<char32_t> punti = {0x00E8,  0x20AC,  0x1F600, 0x1D11E, 0x20000, 0x2A6D6,  0x30000,
                                   0x3134A, 0xE0001, 0xE0100, 0xF0000, 0xFFFFD, 0x100000, 0x10FFFD};
    const QString testo = QString::fromUcs4(punti.constData(), punti.size());
    const QString utf8Esadecimale = QString::fromLatin1(testo.toUtf8().toHex());
    QCOMPARE(testo.size(), 2 + 12 * 2);

    auto c = zeltest::Connetti(zeltest::StringaPostgres());
    zeltest::Esegui(c,
                    {"DELETE FROM zel_unicode",
                     QStringLiteral("INSERT INTO zel_unicode VALUES (1, '%1', '%1')").arg(testo)});
    // Stored as the very code points, not as replacements.
    ado::Recordset rs;
    rs.ActiveConnection = c;
    rs.Source = QStringLiteral("SELECT encode(convert_to(breve, 'UTF8'), 'hex'), "
                               "encode(convert_to(lungo, 'UTF8'), 'hex') FROM zel_unicode");
    rs.Open();
    QCOMPARE(rs.Fields().Item(0).Value().ToString(), utf8Esadecimale);
    QCOMPARE(rs.Fields().Item(1).Value().ToString(), utf8Esadecimale);

    FinestraProva p;
    Guida& g = p.apri();
    // VARCHAR alone is read in bound blocks; with TEXT, cell by cell.
    for (const char* sql :
         {"SELECT breve FROM zel_unicode", "SELECT n, breve, lungo FROM zel_unicode"}) {
        InserisciPg(g, QString::fromLatin1(sql));
        Elabora(g);
        CONTROLLA(ControllaRiuscita(g));
        const bool tutti = g.nCAMPI == 3;
        QCOMPARE(g.lstDATI.List(0),
                 tutti ? QStringLiteral("1|") + testo + u'|' + testo + u'|' : testo + u'|');
        g.lstDATI.setListIndex(0);
        const QStringList campi =
            tutti ? QStringList{QStringLiteral("n = 1"), QStringLiteral("breve = ") + testo,
                                QStringLiteral("lungo = ") + testo}
                  : QStringList{QStringLiteral("breve = ") + testo};
        QCOMPARE(Righe(g.lstCAMPI), campi);
    }
}

void TestGuasti::accessiRifiutati_data() {
    QTest::addColumn<QString>("sistema"); // OLEDB on this IBM i system; ODBC on `dsn` when empty
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("utente");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("attesa"); // the connection time-out
    QTest::addColumn<QString>("errore");
    const QString rifiuto = QStringLiteral("Il server non ha accettato la connessione: "
                                           "controllare nome del server, porta, utente e "
                                           "password della sorgente dati.\n"
                                           "[SQLSTATE 08001] (101) connection to server at "
                                           "\"127.0.0.1\", port %1 failed: FATAL:  ")
                                .arg(qEnvironmentVariable("ZEL_PG_PORT"));
    QTest::newRow("password errata")
        << QString() << DsnPg << UtentePg() << QStringLiteral("SBAGLIATA") << 15
        << rifiuto +
               QStringLiteral("password authentication failed for user \"%1\"").arg(UtentePg());
    // A role that exists, with its own password, but may not log in.
    QTest::newRow("utente bloccato")
        << QString() << DsnPg << QStringLiteral("zelblocco") << QStringLiteral("zelblocco") << 15
        << rifiuto + QStringLiteral("role \"zelblocco\" is not permitted to log in");
    const QString libreria = zeltest::PreparaOdbc() + QStringLiteral("/libzelmancante.so");
    QTest::newRow("driver mancante")
        << QString() << QStringLiteral("ZELTEST_SENZA_DRIVER") << UtentePg() << PasswordPg() << 15
        << QStringLiteral("Il driver ODBC '%1' non è installato su questo computer: va "
                          "installato e registrato in odbcinst.ini (i driver installati sono "
                          "elencati da «odbcinst -q -d»).\n"
                          "[SQLSTATE 01000] (0) [unixODBC][Driver Manager]Can't open lib '%1' : "
                          "file not found")
               .arg(libreria);

    // IBM i: the host servers, then the profile, each refusal with the
    // driver's record whole.
    // What a look at the host's ports finds for a name that resolves to
    // nothing (the stand-in's systems are known to it alone).
    const auto nessunIndirizzo = [](const char* sistema) {
        return QStringLiteral("\nIl nome %1 non corrisponde a nessun indirizzo: nessuna porta "
                              "provata.")
            .arg(QLatin1String(sistema));
    };
    const auto riga = [&](const char* caso, const char* sistema, const char* utente,
                          const char* password, int attesa, const QString& errore) {
        QTest::addRow("ibmi %s", caso)
            << QString::fromLatin1(sistema) << QString() << QString::fromLatin1(utente)
            << QString::fromLatin1(password) << attesa << errore;
    };
    const QString coda = QStringLiteral(
        ", Password length = %1, Prompt Mode = Never, System IP Address = 127.0.0.1");
    riga("nome non risolto", "ZELNONRISOLTO", "ZELTEST", "zelpass", 15,
         QStringLiteral("Il nome del sistema ZELNONRISOLTO non corrisponde a nessun indirizzo: "
                        "controllare il nome, il DNS o /etc/hosts.\n") +
             ComunicazioneIbmi("08S01", 11001, "CWBCO1004 - Remote address could not be resolved") +
             nessunIndirizzo("ZELNONRISOLTO"));
    riga("server host non avviati", "ZELRIFIUTA", "ZELTEST", "zelpass", 15,
         QStringLiteral("Il sistema ZELRIFIUTA rifiuta la connessione ai server host: vanno "
                        "avviati (STRHOSTSVR *ALL) e le porte 449, 8471 e 8476 (9471 e 9476 con "
                        "TLS) devono essere aperte.\n") +
             ComunicazioneIbmi("08004", 10061,
                               "CWBCO1049 - The IBM i server application is not started, or "
                               "the connection was blocked by a firewall") +
             nessunIndirizzo("ZELRIFIUTA"));
    riga("firewall", "ZELBLOCCATO", "ZELTEST", "zelpass", 15,
         QStringLiteral("Il sistema ZELBLOCCATO non risponde: un firewall blocca le porte 449, "
                        "8471 e 8476 (9471 e 9476 con TLS) o la rete non arriva fin lì.\n") +
             ComunicazioneIbmi("08S01", 10060,
                               "CWBCO1048 - A firewall blockage or time-out occurred trying "
                               "to connect to the IBM i") +
             nessunIndirizzo("ZELBLOCCATO"));
    riga("tempo di connessione", "ZELMUTO", "ZELTEST", "zelpass", 1,
         QStringLiteral("Nessuna risposta dal server entro 1 secondo: controllare che sia acceso "
                        "e raggiungibile, o aumentare il tempo massimo di connessione.\n") +
             RecordIbmi("HYT00", 30189, QStringLiteral("Connection login timed out.")) +
             nessunIndirizzo("ZELMUTO"));
    riga("password errata", "ZELAS400", "zeltest", "Sbagliata", 15,
         QStringLiteral("La password non è corretta: controllarla, perché dopo troppi tentativi "
                        "sbagliati il profilo viene disabilitato.\n") +
             ComunicazioneIbmi("28000", 8002,
                               "CWBSY0002 - Password for user ZELTEST on system ZELAS400 is "
                               "not correct" +
                                   coda.arg(9)));
    riga("password scaduta", "ZELAS400", "SCADUTO", "zelpass", 15,
         QStringLiteral("La password dell'utente è scaduta: va cambiata (per esempio con CHGPWD "
                        "da un terminale 5250) prima di collegarsi.\n") +
             ComunicazioneIbmi("28000", 8003,
                               "CWBSY0003 - Password for user SCADUTO on system ZELAS400 has "
                               "expired" +
                                   coda.arg(7)));
    riga("utente disabilitato", "ZELAS400", "FERMO", "zelpass", 15,
         QStringLiteral("Il profilo dell'utente è disabilitato: un amministratore deve "
                        "riattivarlo (CHGUSRPRF STATUS(*ENABLED)).\n") +
             ComunicazioneIbmi("28000", 8011,
                               "CWBSY0011 - User ID FERMO on system ZELAS400 is disabled" +
                                   coda.arg(7)));
    riga("utente sconosciuto", "ZELAS400", "NESSUNO", "zelpass", 15,
         QStringLiteral("L'utente non esiste sul sistema: controllarne il nome.\n") +
             ComunicazioneIbmi("28000", 8001,
                               "CWBSY0001 - User ID NESSUNO does not exist on system ZELAS400" +
                                   coda.arg(7)));
    // The job's language is Italian: so are the texts and the brackets.
    riga("in italiano", "ZELAS400IT", "ZELTEST", "sbagliata", 15,
         QStringLiteral("La password non è corretta: controllarla, perché dopo troppi tentativi "
                        "sbagliati il profilo viene disabilitato.\n") +
             QStringLiteral("[SQLSTATE 28000] (8002) [IBM][Driver ODBC di System i Access]"
                            "Errore di collegamento di comunicazione. comm rc=8002 - CWBSY0002 - "
                            "La password per l'utente ZELTEST sul sistema ZELAS400IT non è "
                            "corretta, Lunghezza password = 9, Modalità richiesta = Mai, "
                            "Indirizzo IP del sistema = 127.0.0.1"));
}

void TestGuasti::accessiRifiutati() {
    QFETCH(QString, sistema);
    QFETCH(QString, dsn);
    QFETCH(QString, utente);
    QFETCH(QString, password);
    QFETCH(int, attesa);
    QFETCH(QString, errore);
    FinestraProva p;
    Guida& g = p.apri();
    const QString sql = QStringLiteral("SELECT 1");
    if (sistema.isEmpty())
        InserisciPg(g, sql, dsn, utente, password);
    else
        InserisciIbmi(g, sistema, sql, utente, password);
    g.cmbConnectionTimeout.setText(QString::number(attesa));
    Messaggi messaggi;
    QElapsedTimer t;
    t.start();
    Elabora(g);
    const QString connessione = sistema.isEmpty() ? Connessione(dsn, utente, password)
                                                  : ConnessioneIbmi(sistema, utente, password);
    CONTROLLA(ControllaFallimento(g, messaggi, TestoErrore(connessione, sql, errore)));
    // A system that never answers is given up at the time-out.
    QVERIFY(t.elapsed() < attesa * 1000 + 5000);
    g.cmbConnectionTimeout.setText(QStringLiteral("15"));
    CONTROLLA(ControllaRipresa(g));
}

void TestGuasti::chiusura_data() {
    QTest::addColumn<QString>("sistema"); // OLEDB on this IBM i system; ODBC on `dsn` when empty
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fase");
    QTest::addColumn<int>("ritardo");
    QTest::addColumn<int>("attesaMassima"); // ms from the close to the window gone
    const QString molte = QStringLiteral("SELECT n, 'riga ' || n AS t FROM "
                                         "generate_series(1, 300000) AS n");
    // No driver call can be interrupted while it connects: the close waits
    // for the connection time-out (15 s).
    QTest::newRow("connessione") << QString() << DsnMuto << QStringLiteral("SELECT 1")
                                 << QStringLiteral("Apertura Connessione") << 300 << 17000;
    QTest::newRow("esecuzione") << QString() << DsnPg << QStringLiteral("SELECT pg_sleep(30)")
                                << QStringLiteral("Apertura File") << 500 << 2000;
    // Listing the fields takes less than a yield of the window: the phase is
    // told by the fields counted and not all listed (an empty `fase`).
    QTest::newRow("campi") << QString() << DsnPg << MoltiCampi(1600) << QString() << 0 << 2000;
    QTest::newRow("conteggio") << QString() << DsnPg << molte
                               << QStringLiteral("Conteggio Records ") << 0 << 2000;
    QTest::newRow("caricamento") << QString() << DsnPg << molte
                                 << QStringLiteral("Caricamento Record ") << 0 << 2000;
    // IBM i: SQLCancel from the window's thread ends a statement that runs
    // for 10 s on QIWS.LENTA.
    const QString sistema = QStringLiteral("ZELAS400");
    // A million rows: the stand-in reads fast, and fewer can end a phase
    // before a loaded machine's window sees it.
    const QString grande = QStringLiteral("SELECT A.N, A.T FROM QIWS.GRANDE A, QIWS.GRANDE B "
                                          "WHERE B.N <= 5");
    QTest::newRow("ibmi esecuzione")
        << sistema << QString() << QStringLiteral("SELECT N FROM QIWS.LENTA")
        << QStringLiteral("Apertura File") << 500 << 2000;
    QTest::newRow("ibmi conteggio")
        << sistema << QString() << grande << QStringLiteral("Conteggio Records ") << 0 << 2000;
    QTest::newRow("ibmi caricamento")
        << sistema << QString() << grande << QStringLiteral("Caricamento Record ") << 0 << 2000;
}

void TestGuasti::chiusura() {
    QFETCH(QString, sistema);
    QFETCH(QString, dsn);
    QFETCH(QString, sql);
    QFETCH(QString, fase);
    QFETCH(int, ritardo);
    QFETCH(int, attesaMassima);
    FinestraProva p;
    Guida& g = p.apri();
    if (sistema.isEmpty())
        InserisciPg(g, sql, dsn);
    else
        InserisciIbmi(g, sistema, sql);
    QElapsedTimer dallaChiusura;
    QString statoAllaChiusura;
    const bool esecuzione = QTest::currentDataTag() == QLatin1String("esecuzione");
    int attivePrima = -1;
    const auto inFase = [&g, fase] {
        return fase.isEmpty() ? g.nCAMPI > 0 && g.lstCAMPI.ListCount() < g.nCAMPI
                              : g.txtSTATUS.Text().startsWith(fase);
    };
    Quando(
        g, inFase,
        [&] {
            statoAllaChiusura = fase.isEmpty() ? QStringLiteral("campi elencati %1 di %2")
                                                     .arg(g.lstCAMPI.ListCount())
                                                     .arg(g.nCAMPI)
                                               : g.txtSTATUS.Text();
            if (esecuzione) {
                attivePrima = Attive(sql);
            }
            dallaChiusura.start();
            g.close();
        },
        ritardo);
    Messaggi messaggi;
    Elabora(g);
    const qint64 ms = dallaChiusura.isValid() ? dallaChiusura.elapsed() : -1;
    qInfo("chiusura in fase \"%s\": finestra chiusa dopo %lld ms", qPrintable(statoAllaChiusura),
          ms);
    QVERIFY(dallaChiusura.isValid());
    if (fase.isEmpty()) {
        QVERIFY(g.lstCAMPI.ListCount() < g.nCAMPI);
    }
    QVERIFY(!g.isVisible());
    QVERIFY(!g.cnAS400 && !g.rsAS400);
    QVERIFY(ms <= attesaMassima);
    CONTROLLA(ControllaRiposo(g));
    QTest::qWait(300);
    QCOMPARE(messaggi.aperti, 0);

    // The statement the close interrupted no longer runs on the server.
    if (esecuzione) {
        QCOMPARE(attivePrima, 1);
        QCOMPARE(Attive(sql), 0);
    }
}

// With the connection time-out "0" psqlODBC waits for a silent server for
// ever, and no driver call interrupts a connection under way: the window
// goes at once all the same. The server drops the connection two seconds after the
// close, so that the run ends either way.
void TestGuasti::chiusuraSenzaTempoMassimo() {
    FinestraProva p;
    Guida& g = p.apri();
    InserisciPg(g, QStringLiteral("SELECT 1"), DsnMuto);
    g.cmbConnectionTimeout.setText(QStringLiteral("0"));
    bool visibileDopo = false;
    AllaFase(
        g, QStringLiteral("Apertura Connessione"),
        [&] {
            g.close();
            QTimer::singleShot(2000, &g, [&] {
                visibileDopo = g.isVisible();
                muto_->Lascia();
            });
        },
        300);
    Messaggi messaggi;
    Elabora(g);
    QVERIFY(!g.isVisible());
    QVERIFY(!g.cnAS400 && !g.rsAS400);
    CONTROLLA(ControllaRiposo(g));
    QTest::qWait(300);
    QCOMPARE(messaggi.aperti, 0);
    QVERIFY(!visibileDopo);
}

// A close that arrives while the failure's message box is up: the box stays
// until it is dismissed, then the window closes and the connection is
// released; no second box follows.
void TestGuasti::chiusuraConMessaggioAperto() {
    FinestraProva p;
    Guida& g = p.apri();
    const QString sql = QStringLiteral("SELECT * FROM tabella_che_non_esiste");
    InserisciPg(g, sql);
    int aperti = 0;
    bool visibileConIlMessaggio = false;
    QString prompt;
    QTimer sorveglia;
    sorveglia.setInterval(10);
    connect(&sorveglia, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("chiusa").toBool()) {
            return;
        }
        ++aperti;
        prompt = box->property("prompt").toString();
        g.close();
        visibileConIlMessaggio = g.isVisible() && box->isVisible();
        box->setProperty("chiusa", true);
        QTimer::singleShot(200, box, [box] { box->accept(); });
    });
    sorveglia.start();
    Elabora(g);
    QTest::qWait(300);
    QCOMPARE(aperti, 1);
    QVERIFY(prompt.startsWith(TestoErrore(Connessione(), sql, QString())));
    QVERIFY(visibileConIlMessaggio);
    QVERIFY(!g.isVisible());
    QVERIFY(!g.cnAS400 && !g.rsAS400);
    CONTROLLA(ControllaRiposo(g));
}

QTEST_MAIN(TestGuasti)
#include "test_guasti.moc"
