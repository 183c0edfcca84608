#pragma once
// "软件首页": the first tab of the main window, open from start to end. A
// banner, then a tab set of flow charts, one tab per area: large buttons
// joined by arrows. A button does nothing itself: it clicks the main-menu
// item of the same function while that item is enabled, and otherwise says
// that the operator lacks the right. Every picture is drawn by the page.
#include "ui/UnitBaseForm.h"

#include <QList>
#include <QString>

class QTabWidget;
class QToolButton;

class TfrmUI : public TfrmBase {
    Q_OBJECT
public:
    // The caption colour of the buttons (10109441) and the hover colour.
    static constexpr QRgb CaptionColor = 0xFF01429A;
    static constexpr QRgb HoverColor = 0xFFFF0000;

    explicit TfrmUI(QWidget* parent = nullptr);

    QTabWidget* UIPage;

    // The buttons of one tab in the order of their places, and the menu
    // item a button clicks.
    QList<QToolButton*> Buttons(int tab) const;
    static QString MenuItemOf(const QToolButton* button);

    // A button clicked: its item clicked, or the refusal.
    void ButtonClick(QToolButton* button);
    void Panel2MouseEnter(QToolButton* button);
    void Panel2MouseLeave(QToolButton* button);

protected:
    void FormCreate();
    // The home page never closes.
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QList<QToolButton*>> buttons_;
};
