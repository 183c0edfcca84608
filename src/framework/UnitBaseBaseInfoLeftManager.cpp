/*
 * Adds a search over one column to the list page. The button, or Enter in the value field, leads
 * through btnSearchClick to SearchRecord, where BuildSearchClause decides whether the list is read
 * whole, read with a condition or left alone. Condition and values travel apart: the text goes to
 * RefreshRecord, while the values wait in FSearchParams until the base's OpenListQuery asks
 * BindSearchParams for them. The values therefore have to be stored before the list is refreshed.
 */
#include "framework/UnitBaseBaseInfoLeftManager.h"

#include "ui/UnitMsgDialog.h"
#include "framework/MainMenu.h"
#include "framework/SearchClause.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(QWidget* parent) : TfrmBaseBaseInfoManager(parent)
{
    pnlSearch = new QFrame(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* lay = new QHBoxLayout(pnlSearch);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->setSpacing(6);

    // Comes before the layout, since the labels, fields and button placed below are set up by this
    // call.
    CreateFieldSearch(pnlSearch, QStringLiteral("精确查询"), QStringLiteral("查找(&S)"), TTypedKeys::Passed);
    cbbField->setMinimumWidth(140);
    edtKey->setMinimumWidth(180);

    lay->addWidget(lbField);
    lay->addWidget(cbbField);
    lay->addSpacing(8);
    lay->addWidget(lbKey);
    lay->addWidget(edtKey);
    lay->addWidget(cbxLike);
    lay->addWidget(btnSearch);
    // AddToSearchBar counts on this stretch being the last item and inserts in front of it.
    lay->addStretch(1);
    layMain->insertWidget(layMain->indexOf(ttBar) + 1, pnlSearch);

    setTabOrder(cbbField, edtKey);
    setTabOrder(edtKey, cbxLike);
    setTabOrder(cbxLike, btnSearch);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnSearchClick);
}

QTreeWidget* TfrmBaseBaseInfoLeftManager::AddClassTree()
{
    tvClass = new QTreeWidget(splBody);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setMinimumWidth(150);
    // A splitter takes a new child in at its end, so the tree has to be moved to index 0 to stand
    // left of the grid.
    splBody->insertWidget(0, tvClass);
    // Set after the move because the factors belong to positions: the grid had index 0 and stretch
    // 1 in the base and is now at index 1.
    splBody->setStretchFactor(0, 0);
    splBody->setStretchFactor(1, 1);
    splBody->setSizes({170, 900});
    return tvClass;
}

void TfrmBaseBaseInfoLeftManager::AddToSearchBar(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w))
        b->setAutoDefault(false);
    auto* lay = static_cast<QHBoxLayout*>(pnlSearch->layout());
    lay->insertWidget(lay->count() - 1, w); // before the closing stretch
}

void TfrmBaseBaseInfoLeftManager::ImportOnPrintButton(const QString& importClass)
{
    importClass_ = importClass;
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setVisible(true);
    btnPrint->setEnabled(true);
    // Removes whatever was connected to the click before, so that one click does not run two
    // handlers, also when this method is called twice.
    disconnect(btnPrint, &QToolButton::clicked, nullptr, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnPrintClick);
}

void TfrmBaseBaseInfoLeftManager::btnPrintClick()
{
    PrintRecord();
    // The import registers itself under its class name.
    if (const TMenuCommand import = FindMenuCommand(importClass_))
        import(0);
    // Runs even when no command is registered under importClass_; the empty condition reads the
    // list without the last search.
    RefreshRecord(QString());
}

void TfrmBaseBaseInfoLeftManager::btnSearchClick()
{
    if (cbbField->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    const TFieldObj field = cbbField->currentData().value<TFieldObj>();
    SearchRecord(field.FEnName.trimmed(), edtKey->text().trimmed(), cbxLike->isChecked());
}

void TfrmBaseBaseInfoLeftManager::SearchRecord(const QString& AFieldName, const QString& AFieldValue, bool AExact)
{
    // The caption goes along with the column name because it is the caption that marks a date
    // column.
    const TSearchClause c = BuildSearchClause(AFieldName, cbbField->currentText(), AFieldValue, AExact);
    switch (c.kind) {
    case TSearchClause::skAll:
        // No value of the former search is left behind for a query that no longer has its
        // condition.
        FSearchParams.clear();
        RefreshRecord(QString());
        break;
    case TSearchClause::skBadDate:
        ShowWarning(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        break;
    case TSearchClause::skBadField:
        break;
    case TSearchClause::skClause:
        // Stored first: RefreshRecord opens the query, and that is when BindSearchParams reads
        // these values.
        FSearchParams = c.params;
        RefreshRecord(c.where);
        break;
    }
}

void TfrmBaseBaseInfoLeftManager::BindSearchParams(const QString& sql, TParams& params) const
{
    // The refresh button reads the list with an empty condition while FSearchParams still holds
    // the last values, so the names found in the text decide which of them are bound.
    const TParams named = ParamsNamedIn(sql, FSearchParams);
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        params.insert(it.key(), it.value());
}

bool TfrmBaseBaseInfoLeftManager::FormKeyPress(QKeyEvent* e)
{
    QWidget* f = focusWidget();
    // Enter of the main block and of the keypad both count, with Shift too, but not together with
    // Ctrl, Alt or Meta.
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (f == cbbField) {
        if (enter) {
            edtKey->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Keys without a printable character, such as the arrows, go on to the base, so the list
        // can still be walked by keyboard.
        if (!e->text().isEmpty() && e->text().at(0).isPrint())
            return true; // the field is chosen from the list only
    }
    if (f == edtKey && enter) {
        btnSearchClick();
        return true;
    }
    return TfrmBaseBaseInfoManager::FormKeyPress(e);
}
