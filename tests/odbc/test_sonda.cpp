// The look at an IBM i's host servers: real TCP connections on loopback,
// where a port the test listens on answers and the others refuse, and a
// name that resolves to nothing.
#include "odbc/sonda.h"

#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Listens on 127.0.0.1:`porta`; false when the port is taken.
class Ascolto {
  public:
    explicit Ascolto(quint16 porta) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              listen(fd_, 4) == 0;
    }
    ~Ascolto() { close(fd_); }
    Ascolto(const Ascolto&) = delete;
    Ascolto& operator=(const Ascolto&) = delete;
    bool ok() const { return ok_; }

  private:
    int fd_;
    bool ok_ = false;
};

} // namespace

class TestSonda : public QObject {
    Q_OBJECT
  private slots:
    void porte_data() {
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<int>("ascolta"); // a port the test listens on, 0 none
        QTest::addColumn<QStringList>("righe");
        const QString rifiutata = QStringLiteral(": rifiutata");
        QTest::newRow("nessuno in ascolto")
            << "localhost" << 0
            << QStringList{"Server host di localhost (127.0.0.1), senza collegarsi:",
                           "porta 449 (mappatore delle porte): rifiutata",
                           "porta 8471 (database): rifiutata",
                           "porta 8476 (sign-on): rifiutata",
                           "porta 9471 (database, TLS): rifiutata",
                           "porta 9476 (sign-on, TLS): rifiutata"};
        QTest::newRow("sign-on in ascolto")
            << "127.0.0.1" << 8476
            << QStringList{"Server host di 127.0.0.1 (127.0.0.1), senza collegarsi:",
                           "porta 449 (mappatore delle porte): rifiutata",
                           "porta 8471 (database): rifiutata",
                           "porta 8476 (sign-on): aperta",
                           "porta 9471 (database, TLS): rifiutata",
                           "porta 9476 (sign-on, TLS): rifiutata"};
        QTest::newRow("nome sconosciuto")
            << "zel-nessuno.invalid" << 0
            << QStringList{"Il nome zel-nessuno.invalid non corrisponde a nessun indirizzo: "
                           "nessuna porta provata."};
    }
    void porte() {
        QFETCH(QString, sistema);
        QFETCH(int, ascolta);
        QFETCH(QStringList, righe);
        Ascolto a(static_cast<quint16>(ascolta));
        if (ascolta && !a.ok())
            QSKIP("Porta già in uso su questa macchina.");
        QCOMPARE(ado::SondaHost(sistema, 5), righe);
    }
};

QTEST_GUILESS_MAIN(TestSonda)
#include "test_sonda.moc"
