/*
 * Darkens the main window with a child widget that covers it. The layer filters its parent's
 * events to follow its size and stay on top, while CreateLayerIfNone and FreeLayer manage the
 * single instance through a QPointer.
 */
#include "ui/UnitLayer.h"

#include "core/RunState.h"
#include "ui/MainWindow.h"

#include <QEvent>
#include <QPainter>

TfrmLayer::TfrmLayer(QWidget* mainForm) : QWidget(mainForm)
{
    setObjectName(QStringLiteral("frmLayer"));
    setWindowTitle(QStringLiteral("frmLayer"));
    setFocusPolicy(Qt::NoFocus);
    setGeometry(mainForm->rect());
    mainForm->installEventFilter(this);
}

TfrmLayer* TfrmLayer::Find()
{
    if (!frmMain)
        return nullptr;
    return frmMain->findChild<TfrmLayer*>(QString(), Qt::FindDirectChildrenOnly);
}

void TfrmLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At alpha 80 a white pixel of 255 darkens to 175.
    p.fillRect(rect(), QColor(0, 0, 0, Alpha));
}

bool TfrmLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays above the pages the window adds meanwhile
    }
    return QWidget::eventFilter(watched, event);
}

QPointer<TfrmLayer> CreateLayerIfNone()
{
    if (!frmMain || TfrmLayer::Find())
        return nullptr;
    QPointer<TfrmLayer> layer = new TfrmLayer(frmMain);
    layer->raise();
    layer->show();
    return layer;
}

void FreeLayer(QPointer<TfrmLayer>& layer)
{
    // If the main window was destroyed first, it took its child layer along and the QPointer reads
    // null, so the delete does nothing.
    TfrmLayer* l = layer.data();
    layer = nullptr;
    delete l;
}
