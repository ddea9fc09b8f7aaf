// Values whole and exact on every real driver: bytes as hexadecimal digits,
// bits as 0 or 1, text whole whatever its bytes per character, each asked in
// its own C type and every length checked.
#include "support/odbc_privato.h"
#include "support/tre_driver.h"

#include <QTest>

using zeltest::Esegui;

class TestAdoValori : public QObject {
    Q_OBJECT

    zeltest::TreDriver driver_;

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
    void initTestCase() {
        driver_.Connetti();
        CreaEsatti();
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
    // Bits row after row of a block (one byte each, not the cell's room).
    void bitInBlocco_data() { zeltest::TreDriver::Righe(); }
    void bitInBlocco() {
        ZEL_CONNESSIONE_DEL_DRIVER(c, driver_);
        const QString tipo = driver == u"mariadb" ? "BIT(1)" : "BOOLEAN";
        const QString si = driver == u"postgres" ? "true" : "1";
        const QString no = driver == u"postgres" ? "false" : "0";
        Esegui(c, {"DROP TABLE IF EXISTS bit", "CREATE TABLE bit (k INTEGER, x " + tipo + ")",
                   QString("INSERT INTO bit VALUES (1, %1), (2, %2), (3, %1), (4, NULL), (5, %2)")
                       .arg(si, no)});
        ado::Recordset rs;
        rs.ActiveConnection = c;
        rs.Source = "SELECT x, k FROM bit ORDER BY k";
        rs.Open();
        QStringList letti;
        for (; !rs.Eof(); rs.MoveNext()) {
            const ado::Valore v = rs.Fields().Item(0).Value();
            letti << (v.IsNull() ? QStringLiteral("NULL") : v.ToString());
        }
        QCOMPARE(letti, QStringList({"1", "0", "1", "NULL", "0"}));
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
};

QTEST_GUILESS_MAIN(TestAdoValori)
#include "test_ado_valori.moc"
