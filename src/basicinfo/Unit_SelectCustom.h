#pragma once
// The partner picker: the coded-record picker of the partner kind, listing
// the customers, suppliers and other partners in use, by kind (the tree) or
// by keyword. It returns the chosen partner as code + ")" + name and the
// partner's advance balances.
//
// Calling order: create without owner, ExecModal, GetCusCode (and
// GetysMoney / GetYfMoney), free.
#include "basicinfo/CodedPicker.h"
#include "core/db/Money.h"

class QLineEdit;
class QTreeWidget;

class TfrmSelectCustom : public TfrmCodedPicker {
    Q_OBJECT
public:
    static QString KeyHint() { return QStringLiteral("输入编码、名称、联系人、电话等关键字按回车键搜索"); }

    explicit TfrmSelectCustom(QWidget* parent = nullptr);

    QTreeWidget* tvClass;  // "所有往来单位" and its three kinds
    QLineEdit* edtCustom;

    // The chosen partner as trimmed code + ")" + trimmed name; "" when
    // cancelled or closed without a choice.
    QString GetCusCode() const { return FstrCusCode.trimmed(); }
    Money GetysMoney() const { return YsMoney; }
    Money GetYfMoney() const { return YfMoney; }

    // Handlers.
    void tvClassChange();
    void edtCustomEnter();
    void edtCustomExit();
    void edtCustomKeyDown(int key);

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void LoadAll() override { LoadCustomList(QString()); }
    void Shown() override;
    void Take() override;
    void Forget() override;

private:
    void LoadCustomList(const QString& AText);
    void showHint();

    QString FstrCusCode;
    Money YsMoney;
    Money YfMoney;
};
