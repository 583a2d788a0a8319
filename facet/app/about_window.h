#pragma once
// The About box of a Facet program: a frameless modal dialogue exactly as
// large as its picture, with lines of text over the picture's lower left
// corner; the first mouse press closes it.

#include <QtGui/QImage>
#include <QtWidgets/QDialog>

#include "core/string.h"

namespace Nelo::Facet {

class AboutWindow : public QDialog {
    Q_OBJECT

public:
    // The text's lines are separated by "\n"; empty lines are dropped.
    AboutWindow(const QImage& picture, const String& text);
    ~AboutWindow() override;

protected:
    // Any button accepts the dialogue.
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    String text_;
};

}  // namespace Nelo::Facet
