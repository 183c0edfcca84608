#include "framework/UnitBaseBaseInfoLeftManager.h"

#include "ui/UnitMsgDialog.h"
#include "framework/SearchClause.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// The field choice: refilled each time its list opens.
class TFieldComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> dropDown;
    void showPopup() override
    {
        if (dropDown)
            dropDown();
        QComboBox::showPopup();
    }
};

} // namespace

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(QWidget* parent) : TfrmBaseBaseInfoManager(parent)
{
    pnlSearch = new QFrame(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* lay = new QHBoxLayout(pnlSearch);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->setSpacing(6);

    lbField = new QLabel(QStringLiteral("查询字段 "), pnlSearch);
    lbField->setObjectName(QStringLiteral("lbField"));
    auto* combo = new TFieldComboBox(pnlSearch);
    combo->dropDown = [this] { cbbFieldDropDown(); };
    cbbField = combo;
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setEditable(false);
    cbbField->setMinimumWidth(140);
    lbField->setBuddy(cbbField);

    lbKey = new QLabel(QStringLiteral("查询内容"), pnlSearch);
    lbKey->setObjectName(QStringLiteral("lbKey"));
    edtKey = new QLineEdit(pnlSearch);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(180);
    lbKey->setBuddy(edtKey);

    cbxLike = new QCheckBox(QStringLiteral("精确查询"), pnlSearch);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查找(&S)"), pnlSearch);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);

    lay->addWidget(lbField);
    lay->addWidget(cbbField);
    lay->addSpacing(8);
    lay->addWidget(lbKey);
    lay->addWidget(edtKey);
    lay->addWidget(cbxLike);
    lay->addWidget(btnSearch);
    lay->addStretch(1);
    layMain->insertWidget(layMain->indexOf(ttBar) + 1, pnlSearch);

    setTabOrder(cbbField, edtKey);
    setTabOrder(edtKey, cbxLike);
    setTabOrder(cbxLike, btnSearch);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnSearchClick);
}

void TfrmBaseBaseInfoLeftManager::AddSearchField(const QString& AEnName, const QString& AChName)
{
    cbbField->addItem(AChName, QVariant::fromValue(TFieldObj{AEnName, AChName}));
}

void TfrmBaseBaseInfoLeftManager::cbbFieldDropDown()
{
    cbbField->clear();
    FillComboBoxField();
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
    const TSearchClause c = BuildSearchClause(AFieldName, cbbField->currentText(), AFieldValue, AExact);
    switch (c.kind) {
    case TSearchClause::skAll:
        FSearchParams.clear();
        RefreshRecord(QString());
        break;
    case TSearchClause::skBadDate:
        ShowWarning(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        break;
    case TSearchClause::skBadField:
        break;
    case TSearchClause::skClause:
        FSearchParams = c.params;
        RefreshRecord(c.where);
        break;
    }
}

void TfrmBaseBaseInfoLeftManager::BindSearchParams(const QString& sql, TParams& params) const
{
    const TParams named = ParamsNamedIn(sql, FSearchParams);
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        params.insert(it.key(), it.value());
}

bool TfrmBaseBaseInfoLeftManager::FormKeyPress(QKeyEvent* e)
{
    QWidget* f = focusWidget();
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (f == cbbField) {
        if (enter) {
            edtKey->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (!e->text().isEmpty() && e->text().at(0).isPrint())
            return true; // the field is chosen from the list only
    }
    if (f == edtKey && enter) {
        btnSearchClick();
        return true;
    }
    return TfrmBaseBaseInfoManager::FormKeyPress(e);
}
