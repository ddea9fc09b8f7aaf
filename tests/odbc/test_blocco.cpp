// A fetched block turned into cells: what well-behaved drivers hand back,
// and what a driver breaking the rules gets as the run's error description.
#include "odbc/blocco.h"

#include <QTest>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One column of text cells two characters wide, and the cells it came to.
struct Prova {
    std::vector<SQLWCHAR> dati;
    std::vector<SQLLEN> indicatori;
    std::vector<SQLUSMALLINT> stato;
    SQLULEN ottenute = 0;
    bool avvisi = false;
    bool numerico = false;
    std::vector<std::pair<SQLULEN, std::size_t>> completate;

    // "a." "c." ..., one per row, each with its terminator where its length
    // ends, as drivers write them; `terminati` false leaves it after the
    // two characters whatever the length, as MariaDB Connector/ODBC may.
    explicit Prova(std::initializer_list<SQLLEN> lunghezze, bool terminati = true)
        : indicatori(lunghezze), stato(lunghezze.size(), SQL_ROW_SUCCESS),
          ottenute(lunghezze.size()) {
        for (SQLLEN l : lunghezze) {
            const std::size_t r = dati.size() / 3;
            dati.insert(dati.end(), {SQLWCHAR(u'a' + 2 * r), SQLWCHAR(u'.'), 0});
            if (terminati && l >= 0 && l < 4)
                dati[3 * r + std::size_t(l / 2)] = 0;
        }
    }

    // The cells, "NULL" for a NULL one; throws like Converti.
    QStringList Converti() {
        struct Rilettura : ado::Completamento {
            Prova& p;
            ado::Righe& righe;
            Rilettura(Prova& prova, ado::Righe& r) : p(prova), righe(r) {}
            bool Completa(SQLULEN riga, std::size_t colonna) override {
                p.completate.emplace_back(riga, colonna);
                righe.Appendi(u"intero");
                return false;
            }
            QList<ado::Diagnostica> Diagnostiche() override {
                return {{QStringLiteral("22003"), 7, QStringLiteral("fuori intervallo")}};
            }
        };
        ado::Righe righe;
        righe.Azzera(1);
        Rilettura completa(*this, righe);
        const ado::ColonnaLegata colonna{dati.data(), indicatori.data(), 3, numerico};
        ado::Converti({{&colonna, 1}, stato.data(), stato.size(), ottenute, avvisi}, righe, u",",
                      completa);
        righe.Compatta();
        QStringList celle;
        for (qint64 r = 0; r < righe.Conta(); ++r) {
            const ado::Valore v = righe.Cella(r, 0);
            celle << (v.IsNull() ? QStringLiteral("NULL") : v.ToString());
        }
        return celle;
    }

    QString Errore() {
        try {
            Converti();
        } catch (const ado::Errore& e) {
            return e.Description();
        }
        return {};
    }
};

const QString Valore =
    QStringLiteral("Il driver ODBC ha restituito un valore non valido alla riga %1, colonna 1: %2");

} // namespace

class TestBlocco : public QObject {
    Q_OBJECT
  private slots:
    void regolare() {
        Prova p({4, SQL_NULL_DATA, 0, 2});
        QCOMPARE(p.Converti(), QStringList({"a.", "NULL", "", "g"}));
        p.numerico = true;
        QCOMPARE(p.Converti(), QStringList({"a,", "NULL", "", "g"}));
        QVERIFY(p.completate.empty());

        // Only the rows the driver says it fetched.
        p.ottenute = 2;
        QCOMPARE(p.Converti(), QStringList({"a,", "NULL"}));
    }

    // A text stated shorter than it is ends at its terminator; one stated
    // whole keeps the characters that follow a terminator within it.
    void lunghezzaCorta() {
        QCOMPARE(Prova({2, 0, 4}, false).Converti(), QStringList({"a.", "c.", "e."}));
        Prova zeri({4});
        zeri.dati = {0, u'x', 0};
        QCOMPARE(zeri.Converti(), QStringList({QString(QChar(0)) + u'x'}));
    }

    // Narrow UTF-8 cells: decoded whole, each on its own (a cut character at
    // the end of one does not reach the next), numbers with the separator.
    void utf8() {
        const std::string celle[] = {"ok", "\xc3\xa0\xe2\x82\xac\xf0\x9f\x98\x80", "1.5", "\xc3",
                                     "x"};
        constexpr SQLULEN Larghezza = 8; // units: 16 bytes a cell
        std::vector<SQLWCHAR> dati(Larghezza * std::size(celle));
        std::vector<SQLLEN> indicatori;
        for (std::size_t r = 0; r < std::size(celle); ++r) {
            std::memcpy(reinterpret_cast<char*>(dati.data() + r * Larghezza), celle[r].c_str(),
                        celle[r].size() + 1);
            indicatori.push_back(SQLLEN(celle[r].size()));
        }
        std::vector<SQLUSMALLINT> stato(std::size(celle), SQL_ROW_SUCCESS);
        for (const bool numerico : {false, true}) {
            const ado::ColonnaLegata c{dati.data(), indicatori.data(), Larghezza, numerico,
                                       ado::Genere::Utf8};
            struct : ado::Completamento {
                bool Completa(SQLULEN, std::size_t) override { return true; }
                QList<ado::Diagnostica> Diagnostiche() override { return {}; }
            } nessuna;
            ado::Righe righe;
            righe.Azzera(1);
            ado::Converti({{&c, 1}, stato.data(), stato.size(), stato.size(), false}, righe, u",",
                          nessuna);
            righe.Compatta();
            const QString attese[] = {"ok", "à€😀", numerico ? "1,5" : "1.5", "\ufffd", "x"};
            for (qint64 r = 0; r < righe.Conta(); ++r)
                QCOMPARE(righe.Cella(r, 0).ToString(), attese[r]);
        }
    }

    // Values longer than their cell, or of unknown length, are read again
    // whole; a length is only trusted beyond the cell with a warning.
    void troncati() {
        Prova p({6, SQL_NO_TOTAL, 2});
        p.avvisi = true;
        QCOMPARE(p.Converti(), QStringList({"intero", "intero", "e"}));
        const std::vector<std::pair<SQLULEN, std::size_t>> attese = {{0, 0}, {1, 0}};
        QCOMPARE(p.completate, attese);

        p.avvisi = false;
        QCOMPARE(p.Errore(), Valore.arg(1).arg("una lunghezza di 6 byte, oltre i 4 byte a "
                                               "disposizione, senza segnalare un troncamento."));
    }

    void regoleInfrante() {
        QCOMPARE(Prova({2, -7}).Errore(), Valore.arg(2).arg("una lunghezza negativa (-7)."));
        QCOMPARE(Prova({3}).Errore(),
                 Valore.arg(1).arg("una lunghezza dispari (3 byte) per un testo UTF-16."));

        Prova oltre({2, 2});
        oltre.ottenute = 3;
        QCOMPARE(oltre.Errore(),
                 QString("Il driver ODBC dice di aver letto 3 righe in un blocco che ne può "
                         "contenere 2."));

        Prova errore({2, 2});
        errore.stato[1] = SQL_ROW_ERROR;
        QCOMPARE(errore.Errore(), QString("Lettura della riga 2 del risultato non riuscita.\n"
                                          "[SQLSTATE 22003] (7) fuori intervallo"));

        Prova senzaRiga({2, 2});
        senzaRiga.stato[0] = SQL_ROW_NOROW;
        QCOMPARE(senzaRiga.Errore(), QString("Il driver ODBC ha dato alla riga 1 del risultato "
                                             "uno stato non previsto (3)."));
    }
};

QTEST_GUILESS_MAIN(TestBlocco)
#include "test_blocco.moc"
