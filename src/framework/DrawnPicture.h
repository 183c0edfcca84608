#pragma once
// The pictures the program draws itself (the home page's buttons, the lock
// and start dialogs): a transparent picture of width × height units drawn
// at twice as many pixels, with antialiasing. Draw with `painter`, then
// Take() the picture.
#include <QPainter>
#include <QPixmap>

class TDrawnPicture {
public:
    TDrawnPicture(int width, int height) : picture_(width * 2, height * 2)
    {
        picture_.setDevicePixelRatio(2);
        picture_.fill(Qt::transparent);
        painter.begin(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
    }

    QPainter painter;

    QPixmap Take()
    {
        painter.end();
        return picture_;
    }

private:
    QPixmap picture_;
};
