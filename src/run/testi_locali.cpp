#include "run/testi_locali.h"

#include <QDate>
#include <QTime>

namespace {

// The number written by `cifre` digits at `da`, or -1 when they are not all
// digits.
int Numero(QStringView t, qsizetype da, qsizetype cifre) {
    if (da + cifre > t.size()) {
        return -1;
    }
    int n = 0;
    for (qsizetype i = da; i < da + cifre; ++i) {
        if (t[i] < u'0' || t[i] > u'9') {
            return -1;
        }
        n = n * 10 + (t[i].unicode() - u'0');
    }
    return n;
}

// "yyyy-MM-dd", whole.
QDate Data(QStringView t) {
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-') {
        return {};
    }
    const int a = Numero(t, 0, 4), m = Numero(t, 5, 2), g = Numero(t, 8, 2);
    return a < 1 || m < 0 || g < 0 ? QDate() : QDate(a, m, g);
}

// "HH:mm:ss" and, after a point, the digits of the fraction.
QTime Ora(QStringView t, QStringView& frazione) {
    if (t.size() < 8 || t[2] != u':' || t[5] != u':') {
        return {};
    }
    const int h = Numero(t, 0, 2), m = Numero(t, 3, 2), s = Numero(t, 6, 2);
    frazione = {};
    if (t.size() > 8) {
        frazione = t.sliced(9);
        if (t[8] != u'.' || frazione.isEmpty() || Numero(frazione, 0, frazione.size()) < 0) {
            return {};
        }
    }
    return h < 0 || m < 0 || s < 0 ? QTime() : QTime(h, m, s);
}

// The settings' short date with every digit of the year.
QString FormatoData(const QLocale& l) {
    QString f = l.dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy"))) {
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    return f;
}

// The settings' short time with the seconds, which follow the minutes as
// the minutes follow the hours: up to the seconds, and what comes after
// them (an AM/PM marker) in `coda`.
QString FormatoOra(const QLocale& l, QString& coda) {
    QString f = l.timeFormat(QLocale::ShortFormat);
    qsizetype ss = f.indexOf(QLatin1String("ss"));
    if (ss < 0) {
        const qsizetype mm = f.indexOf(QLatin1String("mm"));
        if (mm < 0) {
            f = QStringLiteral("HH:mm:ss");
            ss = 6;
        } else {
            qsizetype ore = mm;
            while (ore > 0 && f[ore - 1] != u'h' && f[ore - 1] != u'H') {
                --ore;
            }
            const QString separatore = ore > 0 ? f.mid(ore, mm - ore) : QStringLiteral(":");
            f.insert(mm + 2, separatore + QStringLiteral("ss"));
            ss = mm + 2 + separatore.size();
        }
    }
    coda = f.sliced(ss + 2);
    f.truncate(ss + 2);
    return f;
}

} // namespace

TestiLocali::TestiLocali(const QLocale& locale)
    : locale_(locale), comeLetti_(locale.language() == QLocale::C),
      separatore_(locale.decimalPoint()), formatoData_(FormatoData(locale)),
      formatoOra_(FormatoOra(locale, codaOra_)) {}

bool TestiLocali::accodaData(QString& uscita, QStringView valore) const {
    const QDate d = Data(valore);
    if (!d.isValid()) {
        return false;
    }
    uscita += locale_.toString(d, formatoData_);
    return true;
}

bool TestiLocali::accodaOra(QString& uscita, QStringView valore) const {
    QStringView frazione;
    const QTime t = Ora(valore, frazione);
    if (!t.isValid()) {
        return false;
    }
    if (frazione.isEmpty()) {
        uscita += locale_.toString(t, formatoOra_ + codaOra_);
        return true;
    }
    // The fraction, whatever its digits, as a literal after the seconds
    // (the whole format, so that an AM/PM marker still makes a 12-hour
    // clock).
    QString formato = formatoOra_;
    formato += u'\'';
    formato += separatore_;
    formato += frazione;
    formato += u'\'';
    formato += codaOra_;
    uscita += locale_.toString(t, formato);
    return true;
}

void TestiLocali::Accoda(QString& uscita, QStringView valore, ado::Forma forma) const {
    if (comeLetti_ || forma == ado::Forma::Testo) {
        uscita += valore;
        return;
    }
    const qsizetype inizio = uscita.size();
    bool fatto = true;
    switch (forma) {
    case ado::Forma::Decimale: {
        const qsizetype punto = valore.indexOf(u'.');
        if (punto < 0) {
            uscita += valore;
        } else {
            uscita += valore.first(punto);
            uscita += separatore_;
            uscita += valore.sliced(punto + 1);
        }
        break;
    }
    case ado::Forma::Data:
        fatto = accodaData(uscita, valore);
        break;
    case ado::Forma::Ora:
        fatto = accodaOra(uscita, valore);
        break;
    case ado::Forma::DataOra:
        fatto = valore.size() > 11 && (valore[10] == u' ' || valore[10] == u'T') &&
                accodaData(uscita, valore.first(10));
        if (fatto) {
            uscita += u' ';
            fatto = accodaOra(uscita, valore.sliced(11));
        }
        break;
    case ado::Forma::Testo:
        break;
    }
    if (!fatto) {
        uscita.truncate(inizio);
        uscita += valore;
    }
}

QString TestiLocali::Testo(QStringView valore, ado::Forma forma) const {
    QString t;
    Accoda(t, valore, forma);
    return t;
}
