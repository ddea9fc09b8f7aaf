// Reading a statement's rows: how they are fetched (blocks of bound columns,
// row by row or cell by cell, from what the driver lets SQLGetData do), how
// a value longer than its column is completed in place, and the checks on
// what the driver hands back.
#include "odbc/lettura.h"

#include "odbc/blocco.h"
#include "odbc/cella.h"
#include "odbc/connessione.h"
#include "odbc/righe.h"
#include "odbc/scadenza.h"

#include <algorithm>
#include <vector>

namespace ado {

// How a statement's rows are fetched, from what the driver lets SQLGetData
// do: every way reads each value whole from one execution.
enum class ModoLettura {
    // Blocks of bound columns; a value that did not fit its buffer is read
    // again whole from its row of the block (SQLSetPos, then SQLGetData).
    Blocchi,
    // Bound columns one row at a time, where SQLGetData works on a bound
    // column of the current row but not within a block.
    RigaPerRiga,
    // SQLGetData for every cell.
    PerCella,
};

namespace {

// Rows per SQLFetch when columns are bound.
constexpr SQLULEN kRighePerBlocco = 1024;

// The program's own time-out first: the driver then only reports a cancel.
QString DescriviEsecuzione(const QList<Diagnostica>& record, const Connection::Handles& h,
                           qint32 attesa) {
    if (h.scaduta)
        return Scaduta(h.attesa);
    if (h.annullata)
        return QStringLiteral("Istruzione annullata.");
    if (attesa > 0 && (odbc::Contiene(record, u"HYT00") || odbc::Contiene(record, u"57014")))
        return Scaduta(attesa);
    return QStringLiteral("Esecuzione dell'istruzione non riuscita.");
}

// A column of unknown width (text, large objects) makes every cell go
// through SQLGetData: binding it would mostly read its values twice.
ModoLettura ScegliModo(SQLUINTEGER estensioni, const std::vector<Colonna>& colonne) {
    const bool ignota = std::any_of(colonne.begin(), colonne.end(),
                                    [](const Colonna& c) { return Larghezza(c) == 0; });
    if (ignota || (estensioni & SQL_GD_BOUND) == 0)
        return ModoLettura::PerCella;
    return (estensioni & SQL_GD_BLOCK) != 0 ? ModoLettura::Blocchi : ModoLettura::RigaPerRiga;
}

} // namespace

// One execution of the statement, filling the recordset's rows a block at a
// time.
class Lettura final : Completamento {
  public:
    Lettura(Recordset::Stato& s, Connection& c, QString separatore, bool soloConteggio)
        : s_(s), c_(c), separatore_(std::move(separatore)), soloConteggio_(soloConteggio),
          stmt_(c.handles()) {}

    // Executes the statement and learns its columns; a statement with rows
    // leaves the recordset open on none of them yet.
    void Esegui(const QString& sql, bool largo) {
        stmt_.VerificaAnnullamento();
        if (c_.CommandTimeout > 0) {
            odbc::Verifica(
                SQLSetStmtAttr(
                    stmt_.get(), SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(c_.CommandTimeout)), 0),
                stmt_.handle(),
                QStringLiteral("Impossibile impostare il tempo massimo dell'istruzione."));
        }
        SQLRETURN rc;
        {
            InTempo t(c_.handles(), c_.CommandTimeout);
            rc = SQLExecDirectW(stmt_.get(), odbc::Testo(sql), static_cast<SQLINTEGER>(sql.size()));
        }
        odbc::VerificaSpiegando(rc, stmt_.handle(), [&](const QList<Diagnostica>& record) {
            return DescriviEsecuzione(record, c_.handles(), c_.CommandTimeout);
        });
        stmt_.VerificaAnnullamento();
        SQLSMALLINT n = 0;
        odbc::Verifica(SQLNumResultCols(stmt_.get(), &n), stmt_.handle(),
                       QStringLiteral("Impossibile conoscere le colonne del risultato."));
        if (n == 0) {
            s_.condizione = Recordset::Stato::Condizione::SenzaRighe;
            return;
        }
        s_.colonne.clear();
        for (SQLUSMALLINT i = 1; i <= n; ++i)
            s_.colonne.push_back(DescriviColonna(stmt_.handle(), i, c_.handles().testoUtf8));
        // A fresh set: the previous one may still be held by someone else.
        s_.righe = std::make_shared<Righe>();
        s_.righe->Azzera(n, largo);
        std::vector<Forma> forme;
        for (const Colonna& c : s_.colonne)
            forme.push_back(c.forma);
        s_.righe->setForme(std::move(forme));
        s_.senzaValori = 0;
        s_.primaRiga = 0;

        modo_ = ScegliModo(c_.handles().estensioniGetData, s_.colonne);
        if (modo_ != ModoLettura::PerCella)
            Lega(modo_ == ModoLettura::Blocchi ? kRighePerBlocco : 1);
        s_.condizione = Recordset::Stato::Condizione::Aperto;
        s_.corrente = 0;
    }

    // Appends the next rows, up to a block of them, to the recordset's
    // (counting only: the first row, and the count of every other); false
    // when there were none left.
    bool Blocco() {
        const qint64 prima = s_.Totale();
        for (SQLULEN letti = 0; letti < kRighePerBlocco && !fine_;) {
            if (modo_ == ModoLettura::PerCella)
                LeggiRigaPerCella();
            else
                LeggiLegate();
            letti += ottenute_;
        }
        return s_.Totale() > prima;
    }
    bool Finita() const { return fine_; }

  private:
    void Verifica(SQLRETURN rc) {
        odbc::VerificaSpiegando(rc, stmt_.handle(), [&](const QList<Diagnostica>&) {
            return c_.handles().scaduta ? Scaduta(c_.handles().attesa)
                                        : QStringLiteral("Lettura delle righe non riuscita.");
        });
    }

    // One fetch under the command time-out.
    SQLRETURN Fetch() {
        InTempo t(c_.handles(), c_.CommandTimeout);
        return SQLFetch(stmt_.get());
    }

    void Aggiungi(const Colonna& c, QStringView testo) {
        if (c.numerico)
            s_.righe->Appendi(testo, separatore_);
        else
            s_.righe->Appendi(testo);
    }

    // Rows per fetch, and where the driver tells how many came and how each
    // of them went.
    void Blocchi(SQLULEN righe, SQLULEN* ottenute, SQLUSMALLINT* stato) {
        Verifica(SQLSetStmtAttr(stmt_.get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                reinterpret_cast<SQLPOINTER>(righe), 0));
        Verifica(SQLSetStmtAttr(stmt_.get(), SQL_ATTR_ROWS_FETCHED_PTR, ottenute, 0));
        Verifica(SQLSetStmtAttr(stmt_.get(), SQL_ATTR_ROW_STATUS_PTR, stato, 0));
    }

    // Fetches the next block; false at the end. A cancel is honoured first.
    bool Prossimo(SQLULEN& ottenute, SQLRETURN& rc) {
        stmt_.VerificaAnnullamento();
        ottenute = 0;
        rc = Fetch();
        if (rc == SQL_NO_DATA)
            return false;
        Verifica(rc);
        return true;
    }

    // Binds every column to arrays of `capienza` rows.
    void Lega(SQLULEN capienza) {
        capienza_ = capienza;
        buffer_.reserve(s_.colonne.size());
        for (const Colonna& c : s_.colonne) {
            const SQLULEN larghezza = Larghezza(c) + 1;
            buffer_.push_back(
                {std::vector<SQLWCHAR>(larghezza * capienza), std::vector<SQLLEN>(capienza)});
            legate_.push_back({buffer_.back().dati.data(), buffer_.back().indicatori.data(),
                               larghezza, c.numerico, c.genere});
        }
        statoRighe_.resize(capienza);
        Verifica(SQLSetStmtAttr(stmt_.get(), SQL_ATTR_ROW_BIND_TYPE,
                                reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
        Blocchi(capienza, &ottenute_, statoRighe_.data());
        for (std::size_t i = 0; i < legate_.size(); ++i) {
            const ColonnaLegata& l = legate_[i];
            Verifica(SQLBindCol(stmt_.get(), static_cast<SQLUSMALLINT>(i + 1), TipoC(l.genere),
                                buffer_[i].dati.data(), SQLLEN(l.larghezza * sizeof(SQLWCHAR)),
                                buffer_[i].indicatori.data()));
        }
        posiziona_ = capienza > 1;
    }

    // One fetch of bound columns; values that did not fit are read again
    // whole, in place.
    void LeggiLegate() {
        SQLRETURN rc = SQL_SUCCESS;
        if (!Prossimo(ottenute_, rc)) {
            fine_ = true;
            return;
        }
        const bool avviso = rc == SQL_SUCCESS_WITH_INFO;
        if (soloConteggio_) {
            // The first row is held, the others only counted.
            Converti({legate_, statoRighe_.data(), capienza_, std::min<SQLULEN>(ottenute_, 1),
                      avviso, s_.primaRiga},
                     *s_.righe, separatore_, *this);
            ContaRighe(statoRighe_.data(), capienza_, 1, ottenute_);
            ContaResto();
            fine_ = true;
            return;
        }
        Converti({legate_, statoRighe_.data(), capienza_, ottenute_, avviso, s_.primaRiga},
                 *s_.righe, separatore_, *this);
    }

    // Counts the rows still to fetch, in blocks with nothing bound: the
    // driver converts no value of theirs.
    void ContaResto() {
        SQLULEN ottenute = 0;
        std::vector<SQLUSMALLINT> statoRighe(kRighePerBlocco);
        Verifica(SQLFreeStmt(stmt_.get(), SQL_UNBIND));
        Blocchi(kRighePerBlocco, &ottenute, statoRighe.data());
        SQLRETURN rc = SQL_SUCCESS;
        while (Prossimo(ottenute, rc)) {
            ContaRighe(statoRighe.data(), kRighePerBlocco, 0, ottenute);
        }
    }

    // Counts rows da..ottenute of a fetched block, checking what the driver
    // says of them.
    void ContaRighe(const SQLUSMALLINT* statoRighe, SQLULEN capienza, SQLULEN da,
                    SQLULEN ottenute) {
        if (ottenute > capienza)
            throw Errore(QStringLiteral("Il driver ODBC dice di aver letto %1 righe in un blocco "
                                        "che ne può contenere %2.")
                             .arg(ottenute)
                             .arg(capienza));
        for (SQLULEN r = da; r < ottenute; ++r) {
            if (statoRighe[r] == SQL_ROW_ERROR)
                throw Errore(QStringLiteral("Lettura della riga %1 del risultato non riuscita.")
                                 .arg(s_.Totale() + qint64(r - da) + 1),
                             Diagnostiche());
        }
        if (ottenute > da)
            s_.senzaValori += qint64(ottenute - da);
    }

    bool Completa(SQLULEN riga, std::size_t colonna) override {
        if (posiziona_)
            Verifica(SQLSetPos(stmt_.get(), riga + 1, SQL_POSITION, SQL_LOCK_NO_CHANGE));
        return LeggiCella(colonna);
    }

    QList<Diagnostica> Diagnostiche() override { return odbc::Diagnostiche(stmt_.handle()); }

    // Appends the whole value of a column of the current row; true when it
    // is NULL.
    bool LeggiCella(std::size_t i) {
        return cella_.Leggi(stmt_.handle(), i, s_.colonne[i], *s_.righe, separatore_,
                            s_.primaRiga + s_.righe->Conta() + 1);
    }

    // One row, every cell read with SQLGetData.
    void LeggiRigaPerCella() {
        ottenute_ = 0;
        stmt_.VerificaAnnullamento();
        const SQLRETURN rc = Fetch();
        if (rc == SQL_NO_DATA) {
            fine_ = true;
            return;
        }
        Verifica(rc);
        ottenute_ = 1;
        for (std::size_t i = 0; i < s_.colonne.size(); ++i)
            s_.righe->ChiudiCella(LeggiCella(i));
        if (soloConteggio_) {
            ContaResto();
            fine_ = true;
        }
    }

    struct Buffer {
        std::vector<SQLWCHAR> dati;
        std::vector<SQLLEN> indicatori;
    };

    Recordset::Stato& s_;
    Connection& c_;
    const QString separatore_;
    const bool soloConteggio_;
    IstruzioneAttiva stmt_;
    LettoreCella cella_;
    ModoLettura modo_ = ModoLettura::PerCella;
    // The bound columns' arrays, where SQLFetch leaves a block.
    std::vector<Buffer> buffer_;
    std::vector<ColonnaLegata> legate_;
    std::vector<SQLUSMALLINT> statoRighe_;
    SQLULEN capienza_ = 0;
    SQLULEN ottenute_ = 0;
    bool posiziona_ = false;
    bool fine_ = false;
};

Recordset::Stato::Stato() = default;
Recordset::Stato::~Stato() = default;

void Leggi(Recordset::Stato& s, Connection& c, const QString& sql, QString separatore,
           bool soloConteggio) {
    Lettura l(s, c, std::move(separatore), soloConteggio);
    l.Esegui(sql, false);
    if (s.condizione != Recordset::Stato::Condizione::Aperto)
        return;
    while (l.Blocco()) {
    }
}

void ApriFlusso(Recordset::Stato& s, Connection& c, const QString& sql, QString separatore) {
    s.flusso = std::make_unique<Lettura>(s, c, std::move(separatore), false);
    s.flusso->Esegui(sql, true);
    if (s.condizione == Recordset::Stato::Condizione::Aperto)
        AvanzaFlusso(s);
    else
        s.flusso.reset();
}

void ChiudiFlusso(Recordset::Stato& s) { s.flusso.reset(); }

void AvanzaFlusso(Recordset::Stato& s) {
    s.primaRiga += s.righe->Conta();
    s.righe->Svuota();
    s.flusso->Blocco();
    // At the end the statement, and the driver's copy of the rows, go.
    if (s.flusso->Finita())
        s.flusso.reset();
}

} // namespace ado
