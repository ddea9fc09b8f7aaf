#pragma once
// A top-level window with the form operations the program relies on: its
// Load event before the first show, its Resize event after every change of
// size or state, and an outer size in twips whose writes take effect (and
// raise Resize again) before they return.
//
// The outer size is the client area with the frame the layout was drawn
// for (CorniceLarghezza, CorniceAltezza), whatever frame the window manager
// really draws: a layout that leaves room below for a title bar and borders
// of that size keeps the same client area under any frame (none, a tall
// title bar, a compositor's own decorations, any scale).
#include <QWidget>

class Form : public QWidget {
    Q_OBJECT
  public:
    explicit Form(QWidget* parent = nullptr);

    void setCaption(const QString& testo) { setWindowTitle(testo); }
    QString Caption() const { return windowTitle(); }
    // The frame the layout was drawn for, in pixels: four-pixel borders
    // round a title bar of 19 pixels.
    static constexpr int CorniceLarghezza = 8;
    static constexpr int CorniceAltezza = 27;

    // Outer size: the client area with the assumed frame.
    float Width() const;
    float Height() const;
    void setWidth(float v);
    void setHeight(float v);
    // The smallest outer size, told to the window system (size hints on
    // X11, the minimum on Wayland) so that no window manager makes the
    // window smaller.
    void setDimensioneMinima(float larghezza, float altezza);
    int WindowState() const; // 0 normal, 1 minimised, 2 maximised
    // Loads the window if needed (raising Load first) and shows it.
    void Show();

  protected:
    virtual void Form_Load() {}
    virtual void Form_Resize() {}

    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void alzaResize();
    bool caricata_ = false;
    int profondita_ = 0;
};
