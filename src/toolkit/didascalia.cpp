#include "toolkit/didascalia.h"

#include <QEvent>
#include <QFont>
#include <QWidget>

namespace {

constexpr qreal Passo = 0.25;
constexpr qreal RiduzioneMassima = 0.75;

class Adattatore : public QObject {
  public:
    explicit Adattatore(QWidget* w) : QObject(w), w_(w) { w->installEventFilter(this); }

    void adatta() {
        if (inCorso_) {
            return;
        }
        inCorso_ = true;
        // The inherited font first; a smaller size only where it is cut.
        w_->setFont(QFont());
        const qreal iniziale = w_->font().pointSizeF(); // -1 for a size in pixels
        for (qreal punti = iniziale - Passo;
             w_->sizeHint().width() > w_->width() && punti >= iniziale * RiduzioneMassima;
             punti -= Passo) {
            QFont minore;
            minore.setPointSizeF(punti);
            w_->setFont(minore);
        }
        inCorso_ = false;
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != w_ || inCorso_) {
            return false;
        }
        if (e->type() == QEvent::Resize) {
            adatta();
        } else if (e->type() == QEvent::FontChange) {
            // The control measures its caption with the new font only once
            // it has handled the change itself.
            QMetaObject::invokeMethod(this, &Adattatore::adatta, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget* w_;
    bool inCorso_ = false;
};

} // namespace

void AdattaDidascalia(QWidget* w) {
    auto* a = w->findChild<Adattatore*>(QString(), Qt::FindDirectChildrenOnly);
    if (!a) {
        a = new Adattatore(w); // the widget owns it
    }
    a->adatta();
}
