#pragma once
// The program's own message box and the routines that show it. Titles by
// kind: "友情提示" (information), "系统警告" (warning), "错误提示" (error),
// "系统询问" (yes/no question).
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TfrmMsgDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMsgDialog(QWidget* parent = nullptr);
    // Shows the box; true when answered "是".
    bool ShowMessage(const QString& sTitle, const QString& sMsg, bool withCancel);

    QLabel* lbTitle;
    QLabel* lbMsg;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

void ShowInfo(const QString& sMsg, const QString& sTitle = QStringLiteral("友情提示"));
void ShowWarning(const QString& sMsg, const QString& sTitle = QStringLiteral("系统警告"));
void ShowError(const QString& sMsg, const QString& sTitle = QStringLiteral("错误提示"));
void ShowTip(const QString& sMsg, const QString& sTitle = QStringLiteral("友情提示"));
bool ShowQuestion(const QString& sMsg, const QString& sTitle = QStringLiteral("系统询问"));
