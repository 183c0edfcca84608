#pragma once
// A small manual as the manual's build writes it (contents.txt, index.html
// and the pages), for the help window's tests: three sections, with the
// windows whose F1 opens them.
//   stock  查看商品库存状况   TfrmViewStock, TfrmStartTip    "库存", "abc"
//   cost   成本的计算 (under stock)  TfrmBase, TfrmCKJHBill  "移动平均", "库存"
//   list   采购入库单管理      TfrmCKJH
#include "core/ManualSections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

inline bool WriteManualFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes the manual into `dir`; its contents page is `dir`/index.html.
inline bool WriteSmallManual(const QString& dir)
{
    using namespace Qt::StringLiterals;
    QList<TManualSection> secs(3);
    secs[0].id = u"stock"_s;
    secs[0].title = u"查看商品库存状况"_s;
    secs[0].f1Classes = {u"TfrmViewStock"_s, u"TfrmStartTip"_s};
    secs[1].id = u"cost"_s;
    secs[1].title = u"成本的计算"_s;
    secs[1].level = 1;
    secs[1].f1Classes = {u"TfrmBase"_s, u"TfrmCKJHBill"_s};
    secs[1].keywords = {u"移动平均"_s};
    secs[2].id = u"list"_s;
    secs[2].title = u"采购入库单管理"_s;
    secs[2].f1Classes = {u"TfrmCKJH"_s};
    const auto page = [](const QString& title, const QString& text) {
        return u"<html><body><h1>%1</h1><p>%2</p></body></html>"_s.arg(title, text).toUtf8();
    };
    return WriteManualFile(dir + u"/contents.txt"_s, ContentsFileText(secs).toUtf8())
           && WriteManualFile(dir + u"/index.html"_s, page(u"目录"_s, u"本手册的各章。"_s))
           && WriteManualFile(dir + u"/stock.html"_s, page(secs[0].title, u"库存数量和库存金额。SKU abc。"_s))
           && WriteManualFile(dir + u"/cost.html"_s,
                              page(secs[1].title, u"审核进货单时按移动平均计算成本，库存也随之变化。"_s))
           && WriteManualFile(dir + u"/list.html"_s, page(secs[2].title, u"进货单的列表。"_s));
}

} // namespace testing_support
