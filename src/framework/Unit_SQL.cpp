/*
 * Gives the operator a console for SQL on the open connection. The radio buttons choose the path:
 * a query takes the whole text as one statement and fills ADODataSet1, which the grid shows, while
 * an update hands the text to RunConsoleScript() and reports the outcome it returns. Text can be
 * typed or loaded from a file, and loading does not run it. The record set is a member that the
 * grid only borrows, so it is attached in the constructor and detached in the destructor.
 */
#include "framework/Unit_SQL.h"

#include "core/AnsiText.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/MainMenu.h"
#include "framework/SqlConsole.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const bool sqlConsoleRegistered = (RegisterDialogClass<TfrmSQL>(QStringLiteral("TfrmSQL")), true);
}

TfrmSQL::TfrmSQL(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL脚本维护工具"));
    resize(760, 520);

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("查询命令"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("更新命令"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // Update mode is the starting state. Radio buttons with the same parent exclude each other in
    // Qt, so no button group is needed and BitBtn1Click() has to test only RadioButton1.
    RadioButton2->setChecked(true);
    BitBtn1 = new QPushButton(QStringLiteral("执行"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("载入SQL文件"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn4 = new QPushButton(QStringLiteral("清空命令"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn3 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    top->addWidget(RadioButton1);
    top->addWidget(RadioButton2);
    top->addStretch();
    // The list gives the order from left to right, which is not the order of the numbers: clearing
    // stands before leaving.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn4, BitBtn3}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    v->addLayout(top);
    lbHelp = new QLabel(HelpText(), this);
    lbHelp->setObjectName(QStringLiteral("lbHelp"));
    lbHelp->setWordWrap(true);
    v->addWidget(lbHelp);

    auto* split = new QSplitter(Qt::Vertical, this);
    mmSQL = new QPlainTextEdit(split);
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    DBGridEh1 = new DataGrid(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // With no edit triggers a click or key opens no cell editor, so results are for reading only.
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ADODataSet1.setObjectName(QStringLiteral("ADODataSet1"));
    DBGridEh1->SetRecordSet(&ADODataSet1);
    // The grid gets the larger share of the height, with stretch 2 against the memo's 1.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    v->addWidget(split);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSQL::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSQL::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmSQL::BitBtn4Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmSQL::BitBtn3Click);
    // Focus given to the window itself goes on to the memo.
    setFocusProxy(mmSQL);
    mmSQL->setFocus();
}

// These are the rules the operator sees, so they must change together with what RunConsoleQuery()
// and RunConsoleScript() accept.
QString TfrmSQL::HelpText()
{
    return QStringLiteral("查询命令：整个文本作为一条查询语句执行，结果显示在下面的表格中。"
                          "更新命令：每行一条语句，从第一行起逐行执行，遇到错误即停止。"
                          "每次执行只能含一条SQL语句（分号只能写在语句末尾），多条语句请分行或分开执行。");
}

// Members are destroyed before QWidget deletes its children, so the grid outlives ADODataSet1 and
// would be left with a dangling pointer if it were not detached here.
TfrmSQL::~TfrmSQL() { DBGridEh1->SetRecordSet(nullptr); }

// Takes no key for itself, Enter included, which the memo needs for its line breaks.
bool TfrmSQL::FormKeyPress(QKeyEvent*) { return false; }

void TfrmSQL::BitBtn1Click()
{
    const QString text = mmSQL->toPlainText();
    // Trimming serves only this test; the text is passed on as typed.
    if (text.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("SQL命令不能为空。"));
        mmSQL->setFocus();
        return;
    }
    if (RadioButton1->isChecked()) {
        QString refusal;
        try {
            // An empty refusal is the go-ahead. Otherwise the query is not run, and the reason is
            // shown after the try block.
            refusal = QueryRefusal(dm->ADOCon, text);
            if (refusal.isEmpty())
                RunConsoleQuery(dm->ADOCon, ADODataSet1, text);
        } catch (const EDatabaseError& e) {
            ShowWarning(QStringLiteral("查询失败：") + e.Message());
            return;
        }
        if (!refusal.isEmpty()) {
            ShowWarning(refusal);
            mmSQL->setFocus();
        }
        // A successful query shows no message, as the grid is the answer.
        return;
    }
    // There are three outcomes: done, refused with the reason shown by itself, and failed with the
    // error behind a prefix.
    const TScriptResult r = RunConsoleScript(dm->ADOCon, text);
    if (r.ok)
        ShowInfo(QStringLiteral("更新成功。"));
    else if (r.refused)
        ShowWarning(r.error);
    else
        ShowWarning(QStringLiteral("更新失败：") + r.error);
}

void TfrmSQL::BitBtn2Click()
{
    QFileDialog dlg(this, QString(), AppPath, QStringLiteral("*.txt (*.txt);;*.sql (*.sql)"));
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (ExecModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QFile f(dlg.selectedFiles().first());
    // The memo is replaced only once the file is open; until then its text stays, also when the
    // dialog is cancelled.
    if (!f.open(QIODevice::ReadOnly))
        return;
    mmSQL->setPlainText(DecodeUtf8OrGbk(f.readAll()));
}

// Clears the text only; the last result stays in the grid.
void TfrmSQL::BitBtn4Click()
{
    mmSQL->clear();
    mmSQL->setFocus();
}

void TfrmSQL::BitBtn3Click()
{
    // Closing a window need not destroy it, so the record set is closed here and not left to the
    // destructor.
    ADODataSet1.Close();
    close();
}
