#include "framework/ReportPage.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/MainMenu.h"

struct TfrmReportPage::TPanel {};

TfrmReportPage::TfrmReportPage(TReportDef def, QWidget* parent)
    : TfrmBaseQueryLeftManager(parent), def_(std::move(def)), rows_(dm->FindRecordSet(def_.recordSet)),
      panel_(new TPanel)
{
    setObjectName(def_.formName);
    setWindowTitle(def_.caption);
}

TfrmReportPage::~TfrmReportPage() { delete panel_; }

TReportChoices TfrmReportPage::Choices() const
{
    TReportChoices c;
    c.period = Period();
    return c;
}

void TfrmReportPage::ViewRecord() {}
void TfrmReportPage::RefreshRecord() {}
void TfrmReportPage::PrintRecord() {}

namespace {
QMap<QString, TReportDefFactory>& reports()
{
    static QMap<QString, TReportDefFactory> m;
    return m;
}
} // namespace

const QMap<QString, TReportDefFactory>& RegisteredReports() { return reports(); }

void RegisterReportPage(const QString& pageClass, TReportDefFactory def)
{
    reports().insert(pageClass, def);
    RegisterPage(pageClass, [def] { return static_cast<QWidget*>(new TfrmReportPage(def())); });
}
