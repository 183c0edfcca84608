#pragma once
// The busy box shown around long database and export steps, and the guard
// that shows it with the wait cursor and always takes both away again.
#include <QDialog>

class QLabel;

class TfrmProcess : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget* parent = nullptr);
    QLabel* Label1;
};

class TBusyBox {
public:
    explicit TBusyBox(const QString& label = QString(), QWidget* owner = nullptr);
    ~TBusyBox();
    TBusyBox(const TBusyBox&) = delete;
    TBusyBox& operator=(const TBusyBox&) = delete;
    void SetLabel(const QString& text);
    TfrmProcess* Form() const { return form_; }
    // The busy box currently shown, if any (for tests and nested steps).
    static TfrmProcess* Current();

private:
    TfrmProcess* form_;
    TfrmProcess* previous_;
};
