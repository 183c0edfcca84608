/*
 * Gives the record lists their common frame and wires toolbar, popup menu and change history to
 * it. The order of calls matters: a list creates its buttons and PopupMenu first, then calls
 * ConnectRecordButtons, then SetHistorySource, which shows the history item made in the step
 * before. The page's grid is looked up at each action, so it may be attached after the buttons are
 * connected.
 */
#include "framework/UnitBaseRecordManagerForm.h"

#include "core/db/TRecordSet.h"
#include "framework/ChangeHistory.h"
#include "ui/DataGrid.h"

#include <QAction>
#include <QMenu>

#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseRecordManager::TfrmBaseRecordManager(QWidget* parent) : TfrmBaseManager(parent)
{
    layMain = CreatePageLayout();
    ttBar = CreateToolBar(this);
    layMain->addWidget(ttBar);
    splBody = CreateBodySplitter(this);
    layMain->addWidget(splBody, 1);
}

TfrmBaseRecordManager::~TfrmBaseRecordManager() = default;

QList<QToolButton*> TfrmBaseRecordManager::AddRecordButtons(QFrame* bar, std::initializer_list<const char*> names)
{
    // Pairs each name with the member that receives the button. btnAdd has no entry, so a list
    // creates and assigns that one itself.
    static const struct {
        const char* name;
        QToolButton* TfrmBaseRecordManager::*member;
    } members[] = {
        {"btnMod", &TfrmBaseRecordManager::btnMod},         {"btnDel", &TfrmBaseRecordManager::btnDel},
        {"btnView", &TfrmBaseRecordManager::btnView},       {"btnRefresh", &TfrmBaseRecordManager::btnRefresh},
        {"btnExcel", &TfrmBaseRecordManager::btnExcel},     {"btnPrint", &TfrmBaseRecordManager::btnPrint},
        {"btnClose", &TfrmBaseRecordManager::btnClose},     {"btnSet", &TfrmBaseRecordManager::btnSet},
        {"btnFirst", &TfrmBaseRecordManager::btnFirst},     {"btnUp", &TfrmBaseRecordManager::btnUp},
        {"btnNext", &TfrmBaseRecordManager::btnNext},       {"btnLast", &TfrmBaseRecordManager::btnLast},
    };
    QList<QToolButton*> made;
    for (const char* name : names)
        for (const auto& m : members)
            if (qstrcmp(name, m.name) == 0) {
                // The outer loop runs over the names, so the buttons appear in the caller's order,
                // not the table's. A name given twice makes two buttons, and the member keeps the
                // second.
                this->*m.member = AddRecordButton(bar, QString::fromLatin1(name));
                made.append(this->*m.member);
            }
    // A name that is not in the table adds nothing, so the counts differ: three names with one
    // misspelt give 2 against 3. The check works in debug builds only.
    Q_ASSERT_X(made.size() == int(names.size()), "AddRecordButtons", "not a record button");
    return made;
}

void TfrmBaseRecordManager::ConnectRecordButtons()
{
    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    // Rows not read yet are fetched first, so the printout covers the whole list; a cancel or
    // failure there ends the action.
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        if (ReadAllRows(PageGrid()))
            PrintRecord();
    });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnSet, &QToolButton::clicked, this, [this] { btnSetClick(); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QToolButton::clicked, this, [this] { btnLastClick(); });
    // A list without a popup menu gets no history item, and mniHistory stays null.
    if (PopupMenu) {
        PopupMenu->addSeparator();
        mniHistory = new QAction(QStringLiteral("查看修改记录"), PopupMenu);
        mniHistory->setObjectName(QStringLiteral("mniHistory"));
        mniHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
        // Together with addAction on the page, this makes Ctrl+H work while the page or one of its
        // children has the focus, without the menu being open.
        mniHistory->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Stays hidden until SetHistorySource names a kind.
        mniHistory->setVisible(false);
        addAction(mniHistory);
        PopupMenu->addAction(mniHistory);
        connect(mniHistory, &QAction::triggered, this, [this] { ShowHistory(); });
    }
}

void TfrmBaseRecordManager::SetHistorySource(const QString& kind, const QString& keyField)
{
    historyKind_ = kind;
    historyKeyField_ = keyField;
    // An empty kind hides the item again. Called before ConnectRecordButtons, this would find no
    // item yet, and the one made later would stay hidden.
    if (mniHistory)
        mniHistory->setVisible(!kind.isEmpty());
}

void TfrmBaseRecordManager::ShowHistory()
{
    if (historyKind_.isEmpty())
        return;
    DataGrid* grid = PageGrid();
    TRecordSet* rs = grid ? grid->RecordSet() : nullptr;
    QString key;
    // The key stays empty without a grid, an open record set or a current row; ShowChangeHistory
    // is still called then, with the empty key.
    if (rs && rs->Active() && rs->CurrentRow() >= 0)
        key = rs->Value(rs->CurrentRow(), historyKeyField_).toString().trimmed();
    ShowChangeHistory(historyKind_, key, this);
}

void TfrmBaseRecordManager::btnExcelClick()
{
    // There is no test for rows here, because ToExcel itself warns about an empty or closed record
    // set.
    if (DataGrid* grid = PageGrid())
        ToExcel(grid, grid->RecordSet(), windowTitle().trimmed());
}

void TfrmBaseRecordManager::btnSetClick()
{
    if (DataGrid* grid = PageGrid())
        ChooseColumns(grid);
}

// The four row buttons differ only in the step they pass. StepRow decides whether the grid can
// move, so Prior on the first record changes nothing.
void TfrmBaseRecordManager::btnFirstClick() { StepRow(PageGrid(), TRowStep::First); }

void TfrmBaseRecordManager::btnUpClick() { StepRow(PageGrid(), TRowStep::Prior); }

void TfrmBaseRecordManager::btnNextClick() { StepRow(PageGrid(), TRowStep::Next); }

void TfrmBaseRecordManager::btnLastClick() { StepRow(PageGrid(), TRowStep::Last); }
