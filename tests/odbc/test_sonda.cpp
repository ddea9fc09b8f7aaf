// The look at an IBM i's host servers: real TCP connections on loopback,
// where a port the test listens on answers, one whose queue is full never
// does and the others refuse, and a name that resolves to nothing.
#include "odbc/sonda.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback address of this run's own, so that a run beside it (which
// listens on another) cannot answer for it.
const QString Indirizzo =
    QStringLiteral("127.0.0.%1").arg(2 + QRandomGenerator::global()->bounded(250));

// Listens on Indirizzo:`porta` (ok() false when the port is taken); when
// `pieno`, its queue is filled and nothing is accepted: a new connection
// waits for an answer that never comes.
class Ascolto {
  public:
    Ascolto(quint16 porta, bool pieno) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, Indirizzo.toLatin1().constData(), &a.sin_addr);
        a.sin_port = htons(porta);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              listen(fd_, pieno ? 0 : 4) == 0;
        for (int& c : coda_) {
            c = pieno ? socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0) : -1;
            if (c >= 0)
                connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        QTest::qWait(pieno ? 100 : 0);
    }
    ~Ascolto() {
        for (int c : coda_) {
            if (c >= 0)
                close(c);
        }
        close(fd_);
    }
    Ascolto(const Ascolto&) = delete;
    Ascolto& operator=(const Ascolto&) = delete;
    bool ok() const { return ok_; }

  private:
    int fd_;
    int coda_[3];
    bool ok_ = false;
};

} // namespace

class TestSonda : public QObject {
    Q_OBJECT
  private slots:
    void porte_data() {
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<int>("ascolta"); // a port the test listens on, 0 none
        QTest::addColumn<bool>("pieno");  // ...and never answers
        QTest::addColumn<QStringList>("righe");
        const QString rifiutata = QStringLiteral(": rifiutata");
        QTest::newRow("nessuno in ascolto")
            << "localhost" << 0 << false
            << QStringList{"Server host di localhost (127.0.0.1), senza collegarsi:",
                           "porta 449 (mappatore delle porte): rifiutata",
                           "porta 8471 (database): rifiutata",
                           "porta 8476 (sign-on): rifiutata",
                           "porta 9471 (database, TLS): rifiutata",
                           "porta 9476 (sign-on, TLS): rifiutata"};
        QTest::newRow("sign-on in ascolto")
            << Indirizzo << 8476 << false
            << QStringList{"Server host di " + Indirizzo + " (" + Indirizzo +
                               "), senza collegarsi:",
                           "porta 449 (mappatore delle porte): rifiutata",
                           "porta 8471 (database): rifiutata",
                           "porta 8476 (sign-on): aperta",
                           "porta 9471 (database, TLS): rifiutata",
                           "porta 9476 (sign-on, TLS): rifiutata"};
        QTest::newRow("database muto")
            << Indirizzo << 8471 << true
            << QStringList{"Server host di " + Indirizzo + " (" + Indirizzo +
                               "), senza collegarsi:",
                           "porta 449 (mappatore delle porte): rifiutata",
                           "porta 8471 (database): nessuna risposta",
                           "porta 8476 (sign-on): rifiutata",
                           "porta 9471 (database, TLS): rifiutata",
                           "porta 9476 (sign-on, TLS): rifiutata"};
        QTest::newRow("nome sconosciuto")
            << "zel-nessuno.invalid" << 0 << false
            << QStringList{"Il nome zel-nessuno.invalid non corrisponde a nessun indirizzo: "
                           "nessuna porta provata."};
    }
    void porte() {
        QFETCH(QString, sistema);
        QFETCH(int, ascolta);
        QFETCH(bool, pieno);
        QFETCH(QStringList, righe);
        Ascolto a(static_cast<quint16>(ascolta), pieno);
        if (ascolta && !a.ok())
            QSKIP("Porta già in uso su questa macchina.");
        QElapsedTimer t;
        t.start();
        QCOMPARE(ado::SondaHost(sistema, 1), righe);
        // Within its second, however the ports answer.
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSonda)
#include "test_sonda.moc"
