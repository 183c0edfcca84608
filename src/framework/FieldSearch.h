#pragma once
// The field search of the list pages with a search panel (the lists of
// basic information with a search bar, the document lists): the field
// choice cbbField, filled by the list each time it opens, the value edtKey,
// the exact-match tick cbxLike and the search button btnSearch, with their
// labels lbField "查询字段 " and lbKey "查询内容". Where they are laid out
// and what the search does is the page's.
#include <QMetaType>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// One searchable column: FEnName the column used in the query, FChName the
// caption shown in the field choice.
struct TFieldObj {
    QString FEnName;
    QString FChName;
};
Q_DECLARE_METATYPE(TFieldObj)

class TFieldSearch {
public:
    virtual ~TFieldSearch() = default;

    QLabel* lbField = nullptr;
    QComboBox* cbbField = nullptr; // items: TFieldObj, text FChName; nothing can be typed
    QLabel* lbKey = nullptr;
    QLineEdit* edtKey = nullptr;
    QCheckBox* cbxLike = nullptr;
    QPushButton* btnSearch = nullptr;

    // Each list adds its searchable columns (empty here).
    virtual void FillComboBoxField() {}
    // Adds a searchable column to cbbField.
    void AddSearchField(const QString& AEnName, const QString& AChName);
    // Empties the field choice and fills it again (FillComboBoxField).
    void cbbFieldDropDown();

protected:
    // What the field choice does with typed keys other than Enter and Tab.
    enum class TTypedKeys { Passed, Dropped };
    // Makes the controls, in tab order, as children of `parent`; the tick
    // and the button read `likeCaption` and `searchCaption`.
    void CreateFieldSearch(QWidget* parent, const QString& likeCaption, const QString& searchCaption,
                           TTypedKeys typed);
};
