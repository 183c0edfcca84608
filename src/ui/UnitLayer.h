#pragma once
// The dimming layer: a semi-transparent black overlay (alpha 80 of 255) over
// the main window's client area while a modal editor, entry form, message
// box or the exit form is open. It is a child widget of the main window that
// follows the window's size; at most one exists at a time.
//
// Ownership: the form that made the layer (CreateLayerIfNone returned it)
// keeps it in its field frmLayer and frees it with FreeLayer when it goes,
// so the dimming ends with the form that started it. A form that found a
// layer already up gets none and frees none.
#include <QPointer>
#include <QWidget>

class TfrmLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int Alpha = 80;

    // A layer over `mainForm`, covering its whole client area.
    explicit TfrmLayer(QWidget* mainForm);

    // The layer over the main window (frmMain), or null when none is up.
    static TfrmLayer* Find();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Dims the main window when there is one and no layer is up yet: creates,
// sizes and shows a layer and hands it to the caller, who owns it. Returns
// null (and shows nothing) without a main window or when a layer exists.
QPointer<TfrmLayer> CreateLayerIfNone();

// Takes the layer out of the caller's field (cleared first) and frees it;
// nothing when the field is empty or the layer is already gone.
void FreeLayer(QPointer<TfrmLayer>& layer);
