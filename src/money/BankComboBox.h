#pragma once
// The account list of the money entry forms.
#include <QComboBox>
#include <QStringList>
#include <functional>

// An account drop-down: its items are read again every time it opens
// (`Refill`), keeping the chosen account when it is still listed; typed
// characters are dropped, so only a listed account can be chosen.
class TBankComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TBankComboBox(QWidget* parent = nullptr);
    // Shows `text` as the chosen account without reading the list.
    void SetAccountText(const QString& text);
    QString AccountText() const { return currentText(); }
    void showPopup() override;
    std::function<QStringList()> Refill;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
