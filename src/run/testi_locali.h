#pragma once
// Values as a person reads them under regional settings: the decimal
// separator of the settings, and dates and times in their short form with
// a four-digit year, the seconds and any fraction of them kept. The values
// come as the data-access layer reads them, in one form for every locale
// (ado::Forma); what is written for programs (files, the command's output)
// keeps that form.
#include "odbc/ado.h"

#include <QLocale>
#include <QString>
#include <QStringView>

class TestiLocali {
  public:
    explicit TestiLocali(const QLocale& locale = QLocale());

    // Appends `valore`, of the given form, as the settings write it; a text
    // that is not of its form (a date column holding other text) unchanged.
    void Accoda(QString& uscita, QStringView valore, ado::Forma forma) const;
    QString Testo(QStringView valore, ado::Forma forma) const;

  private:
    bool accodaData(QString& uscita, QStringView valore) const;
    bool accodaOra(QString& uscita, QStringView valore) const;

    QLocale locale_;
    bool comeLetti_ = false; // the C locale: every value as it was read
    QString separatore_;
    QString formatoData_;
    QString codaOra_;    // after the seconds and their fraction
    QString formatoOra_; // up to the seconds
};
