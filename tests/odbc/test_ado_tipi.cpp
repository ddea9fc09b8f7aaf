// Column metadata and value texts as the real drivers give them.
#include "support/odbc_privato.h"
#include "support/tre_driver.h"

#include <QTest>

using zeltest::Esegui;

// Each private slot runs once per row of its _data twin, and a test whose driver has no connection
// from Per skips instead of failing, so only the servers that answered are checked.
class TestAdoTipi : public QObject {
    Q_OBJECT

    zeltest::TreDriver driver_;

  private slots:
    // Runs once before all tests: it connects, then gives each available driver a table tipi with
    // one row holding the same values in that server's own types; SQLite is prepared
    // unconditionally, the other two only when their connection exists.
    void initTestCase() {
        driver_.Connetti();
        // SQLite's row stores 'ab   ' with its blanks typed in, since its CHAR(10) keeps the text
        // as given, and has 'ok' where the other servers get the emoji.
        Esegui(driver_.sqlite,
               {"DROP TABLE IF EXISTS tipi",
                "CREATE TABLE tipi (i INTEGER, s SMALLINT, b BIGINT, d DECIMAL(11,2), "
                "n NUMERIC(5,0), r REAL, f DOUBLE, v VARCHAR(20), c CHAR(10), dt DATE, "
                "ts TIMESTAMP, bin BLOB, bo BOOLEAN)",
                "INSERT INTO tipi VALUES (42, -7, 9007199254740993, -1234.50, 12345, 1.5, "
                "-0.25, 'àè€ ok', 'ab   ', '2024-02-29', '2024-02-29 13:45:07', "
                "X'DEADBEEF00', 1)"});
        if (driver_.pg) {
            // The C++ escape leaves a single backslash, so PostgreSQL reads the bytea in its hex
            // input form; DOUBLE PRECISION and BYTEA replace SQLite's DOUBLE and BLOB.
            Esegui(driver_.pg,
                   {"DROP TABLE IF EXISTS tipi",
                    "CREATE TABLE tipi (i INTEGER, s SMALLINT, b BIGINT, d DECIMAL(11,2), "
                    "n NUMERIC(5,0), r REAL, f DOUBLE PRECISION, v VARCHAR(20), c CHAR(10), "
                    "dt DATE, ts TIMESTAMP, bin BYTEA, bo BOOLEAN)",
                    "INSERT INTO tipi VALUES (42, -7, 9007199254740993, -1234.50, 12345, 1.5, "
                    "-0.25, 'àè€ 😀', 'ab', '2024-02-29', '2024-02-29 13:45:07', "
                    "'\\xdeadbeef00', true)"});
        }
        if (driver_.my) {
            // The table is utf8mb4 so the four-byte emoji in v is stored rather than rejected.
            Esegui(driver_.my,
                   {"DROP TABLE IF EXISTS tipi",
                    "CREATE TABLE tipi (i INTEGER, s SMALLINT, b BIGINT, d DECIMAL(11,2), "
                    "n NUMERIC(5,0), r REAL, f DOUBLE PRECISION, v VARCHAR(20), c CHAR(10), "
                    "dt DATE, ts TIMESTAMP, bin BLOB, bo BOOLEAN) CHARACTER SET utf8mb4",
                    "INSERT INTO tipi VALUES (42, -7, 9007199254740993, -1234.50, 12345, 1.5, "
                    "-0.25, 'àè€ 😀', 'ab', '2024-02-29', '2024-02-29 13:45:07', "
                    "X'DEADBEEF00', true)"});
        }
    }

    // Rows are named "driver column"; precision and scale are what the field reports, testo is the
    // value's text under an Italian locale.
    void metadati_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<int>("precisione");
        QTest::addColumn<int>("scala");
        QTest::addColumn<QString>("testo"); // with an Italian locale
        // One expected column: its name, the precision and scale the driver is expected to report,
        // and the text of its single value.
        struct Riga {
            const char* colonna;
            int precisione, scala;
            const char* testo;
        };
        // The SQLite3 driver reports DECIMAL as VARCHAR, NUMERIC and REAL as DOUBLE.
        const Riga sqlite[] = {
            {"i", 10, 0, "42"},
            {"s", 5, 0, "-7"},
            {"b", 19, 0, "9007199254740993"},
            {"d", 255, 255, "-1234.5"},
            {"n", 15, 0, "12345"},
            {"r", 15, 0, "1,5"},
            {"f", 15, 0, "-0,25"},
            {"v", 255, 255, "àè€ ok"},
            {"c", 255, 255, "ab   "},
            {"dt", 255, 255, "2024-02-29"},
            {"ts", 255, 255, "2024-02-29 13:45:07"},
            {"bin", 255, 255, "deadbeef00"},
            {"bo", 255, 255, "1"},
        };
        // PostgreSQL reports DECIMAL(11,2) as precision 11 and scale 2 and keeps the trailing
        // zero, REAL as precision 7, and pads CHAR(10) to ten characters: "ab" plus eight blanks.
        const Riga postgres[] = {
            {"i", 10, 0, "42"},
            {"s", 5, 0, "-7"},
            {"b", 19, 0, "9007199254740993"},
            {"d", 11, 2, "-1234,50"},
            {"n", 5, 0, "12345"},
            {"r", 7, 0, "1,5"},
            {"f", 15, 0, "-0,25"},
            {"v", 255, 255, "àè€ 😀"},
            {"c", 255, 255, "ab        "},
            {"dt", 255, 255, "2024-02-29"},
            {"ts", 255, 255, "2024-02-29 13:45:07"},
            {"bin", 255, 255, "deadbeef00"},
            {"bo", 255, 255, "1"},
        };
        for (const Riga& r : sqlite)
            QTest::addRow("sqlite %s", r.colonna)
                << "sqlite" << r.colonna << r.precisione << r.scala << QString(r.testo);
        // MariaDB: REAL is DOUBLE, CHAR loses its trailing blanks, BOOLEAN is
        // TINYINT(1).
        const Riga mariadb[] = {
            {"i", 10, 0, "42"},
            {"s", 5, 0, "-7"},
            {"b", 19, 0, "9007199254740993"},
            {"d", 11, 2, "-1234,50"},
            {"n", 5, 0, "12345"},
            {"r", 15, 0, "1,5"},
            {"f", 15, 0, "-0,25"},
            {"v", 255, 255, "àè€ 😀"},
            {"c", 255, 255, "ab"},
            {"dt", 255, 255, "2024-02-29"},
            {"ts", 255, 255, "2024-02-29 13:45:07"},
            {"bin", 255, 255, "deadbeef00"},
            {"bo", 3, 0, "1"},
        };
        for (const Riga& r : sqlite)
            QTest::addRow("sqlite %s", r.colonna)
                << "sqlite" << r.colonna << r.precisione << r.scala << QString(r.testo);
        // Each server's expectations become rows after SQLite's, so the row names stay distinct
        // per driver.
        for (const Riga& r : postgres)
            QTest::addRow("postgres %s", r.colonna)
                << "postgres" << r.colonna << r.precisione << r.scala << QString(r.testo);
        for (const Riga& r : mariadb)
            QTest::addRow("mariadb %s", r.colonna)
                << "mariadb" << r.colonna << r.precisione << r.scala << QString(r.testo);
    }
    // Selects one column and checks its name, reported precision and scale, that the value is not
    // NULL, and its text under the locale.
    void metadati() {
        QFETCH(QString, driver);
        QFETCH(QString, colonna);
        QFETCH(int, precisione);
        QFETCH(int, scala);
        QFETCH(QString, testo);
        const auto c = driver_.Per(driver);
        if (!c)
            QSKIP("Server del driver non disponibile.");
        ado::Recordset rs;
        rs.ActiveConnection = c;
        // The Italian locale writes the decimal separator as a comma, so the stored 1.5 is
        // expected as "1,5" and -1234.50 as "-1234,50" where the scale is kept.
        rs.Locale = QLocale(QLocale::Italian, QLocale::Italy);
        // The column name is joined into the SQL as it stands; it only ever comes from the data
        // rows above.
        rs.Source = "SELECT " + colonna + " FROM tipi";
        rs.Open();
        QCOMPARE(rs.Fields().Count(), 1);
        const ado::Field f = rs.Fields().Item(0);
        QCOMPARE(f.Name(), colonna);
        QCOMPARE(int(f.Precision()), precisione);
        QCOMPARE(int(f.NumericScale()), scala);
        QVERIFY(!f.Value().IsNull());
        QCOMPARE(f.Value().ToString(), testo);
    }

    // Column names reach the fields whole, whatever their letters and length,
    // as far as the server keeps them.
    void nomiColonne_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("nome");
        // Three hundred single-byte letters exceed both PostgreSQL's 63-byte limit and MariaDB's
        // 255 characters, so each server's cut shows; SQLite is expected to keep all 300.
        const QString lungo(300, u'x');
        for (const QString d : {"sqlite", "postgres", "mariadb"}) {
            QTest::addRow("%s accenti", qPrintable(d)) << d << "Città è qui"
                                                       << "Città è qui";
            // PostgreSQL keeps 63 bytes of a name, MariaDB 255 characters.
            QTest::addRow("%s lungo", qPrintable(d)) << d << lungo
                                                     << (d == "postgres"  ? lungo.left(63)
                                                         : d == "mariadb" ? lungo.left(255)
                                                                          : lungo);
        }
    }
    void nomiColonne() {
        QFETCH(QString, driver);
        QFETCH(QString, alias);
        QFETCH(QString, nome);
        const auto c = driver_.Per(driver);
        if (!c)
            QSKIP("Server del driver non disponibile.");
        ado::Recordset rs;
        rs.ActiveConnection = c;
        // The alias is quoted so its spaces and accents form one name.
        rs.Source = "SELECT v AS \"" + alias + "\", i FROM tipi";
        rs.Open();
        QCOMPARE(rs.Fields().Item(0).Name(), nome);
        // The second field is still checked by name, so a long or accented first name must not
        // shift or spill into the next one.
        QCOMPARE(rs.Fields().Item(1).Name(), QString("i"));
    }

    // The separator follows the recordset's locale, for numeric types only.
    void separatoreDecimale_data() { zeltest::TreDriver::Righe(); }
    // The connection c comes from the macro for the current data row.
    void separatoreDecimale() {
        ZEL_CONNESSIONE_DEL_DRIVER(c, driver_);
        ado::Recordset rs;
        rs.ActiveConnection = c;
        // f is a DOUBLE and must follow the locale; t is a text literal that looks like a number
        // and must stay "1.5" under every locale.
        rs.Source = "SELECT f, v, '1.5' AS t FROM tipi";
        // The C locale and US English write a point, German a comma.
        for (const auto& [locale, atteso] :
             {std::pair{QLocale::c(), "-0.25"},
              {QLocale(QLocale::German), "-0,25"},
              {QLocale(QLocale::English, QLocale::UnitedStates), "-0.25"}}) {
            // The locale is set before each Open, and Close ends the pass so the next Open reads
            // the row again under the next locale.
            rs.Locale = locale;
            rs.Open();
            QCOMPARE(rs.Fields().Item(0).Value().ToString(), QString(atteso));
            QCOMPARE(rs.Fields().Item(2).Value().ToString(), QString("1.5"));
            rs.Close();
        }
    }

    // Uses the same per-driver rows as the separator test.
    void nulloEVuoto_data() { separatoreDecimale_data(); }
    void nulloEVuoto() {
        ZEL_CONNESSIONE_DEL_DRIVER(c, driver_);
        ado::Recordset rs;
        rs.ActiveConnection = c;
        // An untyped NULL, an empty string, a typed NULL and a plain text: both NULLs and the
        // empty string all print as empty, so only IsNull tells them apart.
        rs.Source = "SELECT NULL AS a, '' AS b, CAST(NULL AS INTEGER) AS c, 'x' AS d";
        rs.Open();
        const ado::FieldList f = rs.Fields();
        QVERIFY(f.Item(0).Value().IsNull());
        QVERIFY(f.Item(0).Value().ToString().isEmpty());
        QVERIFY(!f.Item(1).Value().IsNull());
        QVERIFY(f.Item(1).Value().ToString().isEmpty());
        QVERIFY(f.Item(2).Value().IsNull());
        QCOMPARE(f.Item(3).Value().ToString(), QString("x"));
    }

    // A 1 MB value arrives whole whatever the column claims: SQLite does not
    // enforce VARCHAR(20); PostgreSQL's text has no stated size and its
    // varchar without length is announced as 255.
    void valoreGrande_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("sqlite varchar(20)") << "sqlite"
                                            << "VARCHAR(20)";
        QTest::newRow("sqlite text") << "sqlite"
                                     << "TEXT";
        QTest::newRow("postgres text") << "postgres"
                                       << "TEXT";
        QTest::newRow("postgres varchar") << "postgres"
                                          << "VARCHAR";
        // MariaDB's text comes as UTF-8 in pieces that cut its characters.
        QTest::newRow("mariadb longtext") << "mariadb"
                                          << "LONGTEXT";
    }
    void valoreGrande() {
        QFETCH(QString, driver);
        QFETCH(QString, tipo);
        const auto c = driver_.Per(driver);
        if (!c)
            QSKIP("Server del driver non disponibile.");
        // Letters beyond Latin-1, and for psqlODBC a surrogate pair, so chunk
        // borders fall inside multi-unit characters too. (The SQLite3 driver
        // has no UTF-16 entry points: the driver manager converts through
        // UCS-2, which has no surrogates.)
        const QString pezzo =
            driver == u"sqlite" ? QStringLiteral("àbc€defg %1;") : QStringLiteral("àbc€defg😀 %1;");
        // Pieces are tagged with the length so far, so every piece differs and a lost or repeated
        // chunk shows: for SQLite "àbc€defg 0;" is 11 units and the next piece is tagged 11; with
        // the emoji's two units it is 13.
        QString grande;
        while (grande.size() < 1024 * 1024)
            grande += pezzo.arg(grande.size());
        // The megabyte goes into the INSERT literally; its pieces hold no quote, so the literal
        // stays intact, and the semicolons are only text inside it.
        Esegui(c, {"DROP TABLE IF EXISTS grande",
                   "CREATE TABLE grande (k INTEGER, v " + tipo + ", d DOUBLE PRECISION)",
                   "INSERT INTO grande VALUES (1, 'corto', 0.5), (2, '" + grande + "', 2.5), " +
                       "(3, NULL, NULL), (4, '', 4.5)"});
        ado::Recordset rs;
        rs.ActiveConnection = c;
        rs.Locale = QLocale(QLocale::Italian);
        rs.Source = "SELECT k, v, d FROM grande ORDER BY k";
        rs.Open();
        QCOMPARE(rs.RecordCount(), 4);
        // Row 3's two NULLs are expected to read as empty text, exactly as row 4's empty string
        // does; rows 1 and 4 around the big value check that it does not bleed into its
        // neighbours.
        const QStringList attesi[] = {
            {"1", "corto", "0,5"}, {"2", grande, "2,5"}, {"3", "", ""}, {"4", "", "4,5"}};
        for (const QStringList& atteso : attesi) {
            QVERIFY(!rs.Eof());
            for (int i = 0; i < 3; ++i) {
                const ado::Valore v = rs.Fields().Item(i).Value();
                // Sizes are compared first so a truncated value fails with two lengths rather than
                // a megabyte of text.
                QCOMPARE(v.testo.size(), atteso[i].size());
                QVERIFY(v.testo == atteso[i]);
            }
            rs.MoveNext();
        }
        QVERIFY(rs.Eof());
        // The table is dropped so the megabyte does not stay on the server between runs.
        Esegui(c, {"DROP TABLE grande"});
    }
};

// Gives the test a main without a GUI application; the moc include is needed because the Q_OBJECT
// class lives in this .cpp.
QTEST_GUILESS_MAIN(TestAdoTipi)
#include "test_ado_tipi.moc"
