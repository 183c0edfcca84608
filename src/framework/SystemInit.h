#pragma once
// Emptying chosen tables of the open account set, to start the books
// afresh: the 23 clear actions of the system initialisation in list order.
#include <QList>
#include <QString>

class TAdoConnection;

struct TClearAction {
    QString table;       // the table the row names
    QString description; // "清空商品品牌表" ...
};

// The actions in list order.
const QList<TClearAction>& ClearActions();

// Runs one action on `con`: "清空库存表" sets stock, cost price and cost
// quantity of every goods record to 0; every other action deletes all rows
// of its table, and for a document kind the rows of its line table (the
// table's name + "_2") with them, in one transaction, so that no lines
// outlive their header. Raises EDatabaseError; a failed action changes
// nothing.
void RunClearAction(TAdoConnection& con, const TClearAction& action);
