// Column metadata and value texts as the real drivers give them.
#include "support/odbc_privato.h"
#include "support/tre_driver.h"

#include <QTest>

using zeltest::Esegui;

class TestAdoTipi : public QObject {
    Q_OBJECT

    zeltest::TreDriver driver_;

  private slots:
    void initTestCase() {
        driver_.Connetti();
        Esegui(driver_.sqlite,
               {"DROP TABLE IF EXISTS tipi",
                "CREATE TABLE tipi (i INTEGER, s SMALLINT, b BIGINT, d DECIMAL(11,2), "
                "n NUMERIC(5,0), r REAL, f DOUBLE, v VARCHAR(20), c CHAR(10), dt DATE, "
                "ts TIMESTAMP, bin BLOB, bo BOOLEAN)",
                "INSERT INTO tipi VALUES (42, -7, 9007199254740993, -1234.50, 12345, 1.5, "
                "-0.25, 'àè€ ok', 'ab   ', '2024-02-29', '2024-02-29 13:45:07', "
                "X'DEADBEEF00', 1)"});
        if (driver_.pg) {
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
            Esegui(driver_.my,
                   {"DROP TABLE IF EXISTS tipi",
                    "CREATE TABLE tipi (i INTEGER, s SMALLINT, b BIGINT, d DECIMAL(11,2), "
                    "n NUMERIC(5,0), r REAL, f DOUBLE PRECISION, v VARCHAR(20), c CHAR(10), "
                    "dt DATE, ts TIMESTAMP, bin BLOB, bo BOOLEAN) CHARACTER SET utf8mb4",
                    "INSERT INTO tipi VALUES (42, -7, 9007199254740993, -1234.50, 12345, 1.5, "
                    "-0.25, 'àè€ 😀', 'ab', '2024-02-29', '2024-02-29 13:45:07', "
                    "X'DEADBEEF00', true)"});
        }
        CreaEsatti();
    }

  private:
    // Per driver: a table of values that only come out whole when each is
    // asked in its own C type and every length is checked, and what each
    // column must read.
    struct Esatto {
        const char* colonna;
        const char* tipo;
        const char* valore; // SQL literal
        const char* atteso;
    };
    static std::vector<Esatto> Esatti(const QString& driver) {
        const char* accenti = "àèìòù ÀÈÌÒÙ ç"; // 13 characters, 24 bytes in UTF-8
        if (driver == u"sqlite")
            return {
                {"bl", "BLOB", "X'00FF10'", "00ff10"},
                {"vb", "VARBINARY(16)", "X'DEADBEEF'", "deadbeef"},
                {"bo0", "BOOLEAN", "0", "0"},
                {"bo1", "BOOLEAN", "1", "1"},
                {"t", "VARCHAR(20)", "'àèìòù ÀÈÌÒÙ ç'", accenti},
                {"cjk", "VARCHAR(8)", "'漢字かな'", "漢字かな"},
                {"ctl", "VARCHAR(40)", "'riga1\nriga2\tfine'", "riga1\nriga2\tfine"},
                {"dbl", "DOUBLE", "1e308", "1.0e+308"},
                {"ts6", "TIMESTAMP", "'2024-02-29 13:45:07.123456'", "2024-02-29 13:45:07.123456"}};
        if (driver == u"postgres")
            return {{"bl", "BYTEA", "'\\x00ff10'", "00ff10"},
                    {"vb", "BYTEA", "'\\xdeadbeef'", "deadbeef"},
                    {"bo0", "BOOLEAN", "false", "0"},
                    {"bo1", "BOOLEAN", "true", "1"},
                    {"t", "VARCHAR(20)", "'àèìòù ÀÈÌÒÙ ç'", accenti},
                    {"cjk", "VARCHAR(8)", "'漢字かな😀'", "漢字かな😀"},
                    {"ctl", "VARCHAR(40)", "'riga1\nriga2\tfine'", "riga1\nriga2\tfine"},
                    {"dbl", "DOUBLE PRECISION", "1e308", "1e+308"},
                    {"ts6", "TIMESTAMP(6)", "'2024-02-29 13:45:07.123456'",
                     "2024-02-29 13:45:07.123456"},
                    {"dc", "DECIMAL(38,10)", "1234567890123456789012345678.0123456789",
                     "1234567890123456789012345678.0123456789"},
                    {"big", "NUMERIC(20,0)", "18446744073709551615", "18446744073709551615"}};
        return {
            {"bl", "BLOB", "X'00FF10'", "00ff10"},
            {"vb", "VARBINARY(16)", "X'DEADBEEF'", "deadbeef"},
            {"bo0", "BIT(1)", "b'0'", "0"},
            {"bo1", "BIT(1)", "b'1'", "1"},
            {"t", "VARCHAR(20)", "'àèìòù ÀÈÌÒÙ ç'", accenti},
            {"cjk", "VARCHAR(8)", "'漢字かな😀'", "漢字かな😀"},
            {"ctl", "VARCHAR(40)", "'riga1\nriga2\tfine'", "riga1\nriga2\tfine"},
            {"dbl", "DOUBLE", "1e308", "1e308"},
            {"ts6", "DATETIME(6)", "'2024-02-29 13:45:07.123456'", "2024-02-29 13:45:07.123456"},
            {"dc", "DECIMAL(38,10)", "1234567890123456789012345678.0123456789",
             "1234567890123456789012345678.0123456789"},
            {"big", "BIGINT UNSIGNED", "18446744073709551615", "18446744073709551615"},
            {"tm", "TIME", "'-838:59:59'", "-838:59:59"},
            {"yr", "YEAR", "2024", "2024"},
            {"en", "ENUM('uno','due')", "'due'", "due"},
            {"st", "SET('a','b','c')", "'a,c'", "a,c"},
            {"js", "JSON", "'{\"k\": [1, \"è\"]}'", "{\"k\": [1, \"è\"]}"}};
    }
    void CreaEsatti() {
        for (const char* d : {"sqlite", "postgres", "mariadb"}) {
            const auto c = driver_.Per(d);
            if (!c)
                continue;
            QStringList colonne, valori;
            for (const Esatto& e : Esatti(d)) {
                colonne << QString::fromUtf8(e.colonna) + u' ' + QString::fromUtf8(e.tipo);
                valori << QString::fromUtf8(e.valore);
            }
            colonne << (QString(d) == u"mariadb" ? "l LONGTEXT" : "l TEXT");
            valori << "'lungo'";
            Esegui(c, {"DROP TABLE IF EXISTS esatti",
                       "CREATE TABLE esatti (" + colonne.join(", ") + ")" +
                           (QString(d) == u"mariadb" ? " CHARACTER SET utf8mb4" : ""),
                       "INSERT INTO esatti VALUES (" + valori.join(", ") + ")"});
        }
    }

  private slots:

    void metadati_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<int>("precisione");
        QTest::addColumn<int>("scala");
        QTest::addColumn<QString>("testo"); // with an Italian locale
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
        for (const Riga& r : postgres)
            QTest::addRow("postgres %s", r.colonna)
                << "postgres" << r.colonna << r.precisione << r.scala << QString(r.testo);
        for (const Riga& r : mariadb)
            QTest::addRow("mariadb %s", r.colonna)
                << "mariadb" << r.colonna << r.precisione << r.scala << QString(r.testo);
    }

    // Bytes as hexadecimal digits, bits as 0 or 1, text whole whatever its
    // bytes per character: each column alone, then all together, bound in
    // blocks and cell by cell (a forward-only cursor and a long column).
    void valoriEsatti_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("atteso");
        for (const char* d : {"sqlite", "postgres", "mariadb"})
            for (const Esatto& e : Esatti(d))
                QTest::addRow("%s %s", d, e.colonna)
                    << d << e.colonna << QString::fromUtf8(e.atteso);
    }
    void valoriEsatti() {
        QFETCH(QString, driver);
        QFETCH(QString, colonna);
        QFETCH(QString, atteso);
        const auto c = driver_.Per(driver);
        if (!c)
            QSKIP("Server del driver non disponibile.");
        const auto indice = [&] {
            const std::vector<Esatto> e = Esatti(driver);
            return int(std::find_if(e.begin(), e.end(),
                                    [&](const Esatto& x) { return colonna == x.colonna; }) -
                       e.begin());
        }();
        QStringList tutte;
        for (const Esatto& e : Esatti(driver))
            tutte << e.colonna;
        // The long column `l` makes every cell go through SQLGetData.
        for (const auto& [sql, posizione, tipo] :
             {std::tuple{"SELECT " + colonna + " FROM esatti", 0, ado::adOpenStatic},
              {"SELECT " + tutte.join(", ") + " FROM esatti", indice, ado::adOpenStatic},
              {QStringLiteral("SELECT * FROM esatti"), indice, ado::adOpenForwardOnly}}) {
            ado::Recordset rs;
            rs.ActiveConnection = c;
            rs.Locale = QLocale::c();
            rs.CursorType = tipo;
            rs.Source = sql;
            rs.Open();
            const ado::Valore v = rs.Fields().Item(posizione).Value();
            QVERIFY2(!v.IsNull(), qPrintable(sql));
            QCOMPARE(v.ToString(), atteso);
        }
    }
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
        rs.Locale = QLocale(QLocale::Italian, QLocale::Italy);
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
        rs.Source = "SELECT v AS \"" + alias + "\", i FROM tipi";
        rs.Open();
        QCOMPARE(rs.Fields().Item(0).Name(), nome);
        QCOMPARE(rs.Fields().Item(1).Name(), QString("i"));
    }

    // A MariaDB connection whose character set is not UTF-8 has its text
    // asked as UTF-16 again: the same values come out whole.
    void mariadbNonUtf8() {
        if (!driver_.my)
            QSKIP("Server MariaDB non disponibile.");
        const auto c = zeltest::Connetti(zeltest::StringaMariadb() + ";CHARSET=latin1");
        ado::Recordset rs;
        rs.ActiveConnection = c;
        rs.Source = "SELECT t, bl FROM esatti";
        rs.Open();
        QCOMPARE(rs.Fields().Item(0).Value().ToString(), QString("àèìòù ÀÈÌÒÙ ç"));
        QCOMPARE(rs.Fields().Item(1).Value().ToString(), QString("00ff10"));
    }

    // The separator follows the recordset's locale, for numeric types only.
    void separatoreDecimale_data() { zeltest::TreDriver::Righe(); }
    void separatoreDecimale() {
        ZEL_CONNESSIONE_DEL_DRIVER(c, driver_);
        ado::Recordset rs;
        rs.ActiveConnection = c;
        rs.Source = "SELECT f, v, '1.5' AS t FROM tipi";
        for (const auto& [locale, atteso] :
             {std::pair{QLocale::c(), "-0.25"},
              {QLocale(QLocale::German), "-0,25"},
              {QLocale(QLocale::English, QLocale::UnitedStates), "-0.25"}}) {
            rs.Locale = locale;
            rs.Open();
            QCOMPARE(rs.Fields().Item(0).Value().ToString(), QString(atteso));
            QCOMPARE(rs.Fields().Item(2).Value().ToString(), QString("1.5"));
            rs.Close();
        }
    }

    void nulloEVuoto_data() { separatoreDecimale_data(); }
    void nulloEVuoto() {
        ZEL_CONNESSIONE_DEL_DRIVER(c, driver_);
        ado::Recordset rs;
        rs.ActiveConnection = c;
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
        QString grande;
        while (grande.size() < 1024 * 1024)
            grande += pezzo.arg(grande.size());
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
        const QStringList attesi[] = {
            {"1", "corto", "0,5"}, {"2", grande, "2,5"}, {"3", "", ""}, {"4", "", "4,5"}};
        for (const QStringList& atteso : attesi) {
            QVERIFY(!rs.Eof());
            for (int i = 0; i < 3; ++i) {
                const ado::Valore v = rs.Fields().Item(i).Value();
                QCOMPARE(v.testo.size(), atteso[i].size());
                QVERIFY(v.testo == atteso[i]);
            }
            rs.MoveNext();
        }
        QVERIFY(rs.Eof());
        Esegui(c, {"DROP TABLE grande"});
    }
};

QTEST_GUILESS_MAIN(TestAdoTipi)
#include "test_ado_tipi.moc"
