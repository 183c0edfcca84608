/*
 * Builds the controls of a page's field search and keeps the field choice up to date.
 * CreateFieldSearch has to run first, since the other methods use cbbField unchecked. Opening the
 * list calls the combo's callback, which leads through cbbFieldDropDown to the page's
 * FillComboBoxField and its AddSearchField calls.
 */
#include "framework/FieldSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

// The field choice: refilled each time its list opens; where asked, typed
// keys are dropped, so that a field is only chosen from the list.
class TFieldComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> dropDown;
    bool dropTyped = false;
    void showPopup() override
    {
        if (dropDown)
            dropDown();
        // Shown only after the refill, so the list opens with the new items.
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Keys without text, such as the arrows, still reach the combo and move the choice.
        if (dropTyped && !e->text().isEmpty() && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter &&
            e->key() != Qt::Key_Tab) {
            e->accept();
            return;
        }
        QComboBox::keyPressEvent(e);
    }
};

} // namespace

void TFieldSearch::CreateFieldSearch(QWidget* parent, const QString& likeCaption, const QString& searchCaption,
                                     TTypedKeys typed)
{
    lbField = new QLabel(QStringLiteral("查询字段 "), parent);
    lbField->setObjectName(QStringLiteral("lbField"));
    auto* combo = new TFieldComboBox(parent);
    combo->dropDown = [this] { cbbFieldDropDown(); };
    combo->dropTyped = typed == TTypedKeys::Dropped;
    cbbField = combo;
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setEditable(false);
    lbField->setBuddy(cbbField);

    lbKey = new QLabel(QStringLiteral("查询内容"), parent);
    lbKey->setObjectName(QStringLiteral("lbKey"));
    edtKey = new QLineEdit(parent);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    lbKey->setBuddy(edtKey);

    cbxLike = new QCheckBox(likeCaption, parent);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(searchCaption, parent);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // In a dialog, Enter pressed in another control does not trigger this button through
    // auto-default.
    btnSearch->setAutoDefault(false);
}

void TFieldSearch::AddSearchField(const QString& AEnName, const QString& AChName)
{
    cbbField->addItem(AChName, QVariant::fromValue(TFieldObj{AEnName, AChName}));
}

void TFieldSearch::cbbFieldDropDown()
{
    // clear() also drops the current choice; it survives an opening only if FillComboBoxField
    // selects it again.
    cbbField->clear();
    FillComboBoxField();
}
