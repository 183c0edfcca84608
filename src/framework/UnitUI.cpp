/*
 * Builds the home page: a painted banner above a tab widget whose tabs show flow charts of
 * buttons, each button standing for a main menu item. The table in flowTabs drives everything: the
 * constructor turns each entry into a sheet with a canvas, places the buttons by row and column,
 * and hands them to the canvas, which paints the arrows between them. A click goes through
 * ButtonClick to the main window's menu, whose action decides whether the item runs or a refusal
 * is shown. The menu item name travels with each button as a dynamic property, which the click and
 * hover code read back. FormCreate runs last, because it needs the finished tabs and buttons.
 */
#include "framework/UnitUI.h"

#include "ui/UnitMsgDialog.h"
#include "framework/AppGuard.h"
#include "framework/DrawnPicture.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

JXC_REGISTER_PAGE(TfrmUI)

namespace {

// Shown by ButtonClick for the mmSpInfo item; a refusal of another item uses kNoRightText.
const QString kNoRightGoods = QStringLiteral("对不起，您没有查看该应用的权限，请您与管理员联系。");
// Name of the dynamic property that carries a button's menu item. The constructor writes it,
// MenuItemOf reads it, and eventFilter uses its presence to recognise the chart's own buttons.
const char* const kItemProperty = "menuItem";

// --- pictures --------------------------------------------------------------------------

enum class TIcon {
    // Each value needs its own case in flowIcon; without one the button would get a bare coloured
    // tile.
    Partners, Person, Goods, Bank, Tag, Ruler, Palette, Card,
    DocIn, DocOut, DocReturn, Stock, PayIn, PayOut, List, Chart, Check, Cart, Wallet, Opening,
    Gear, Key, Disk, Restore, Wrench, Reset, Exit, Trend,
};

// The tile and its gradient follow this size, but the drawings in flowIcon use fixed coordinates
// for 48 units. Another value would therefore leave the drawing at its old size on a larger or
// smaller tile.
constexpr int kIconSize = 48;

// A rounded tile in the area's colour with a white line drawing on a
// 48-unit square.
QPixmap flowIcon(TIcon icon, const QColor& tile)
{
    TDrawnPicture canvas(kIconSize, kIconSize);
    QPainter& p = canvas.painter;

    QLinearGradient g(0, 0, 0, kIconSize);
    g.setColorAt(0, tile.lighter(125));
    g.setColorAt(1, tile);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, kIconSize - 2, kIconSize - 2), 10, 10);

    const QColor ink(255, 255, 255);
    QPen pen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A case that fills a shape calls noFill afterwards, because the shapes drawn next are
    // outlines and would otherwise come out as solid white.
    auto fillInk = [&] { p.setBrush(ink); };
    auto noFill = [&] { p.setBrush(Qt::NoBrush); };
    // Draws two strokes of length 6 running back from the tip, 0.5 radians to either side of the
    // direction. The angle is the way the arrow points, with y growing downwards: 90 is down, -90
    // up, 180 left. Tip (24, 33) at 90 degrees gives ends near (21.1, 27.7) and (26.9, 27.7).
    auto arrowHead = [&](QPointF tip, qreal angleDeg) {
        const qreal a = qDegreesToRadians(angleDeg);
        const QPointF l = tip - QPointF(std::cos(a - 0.5) * 6, std::sin(a - 0.5) * 6);
        const QPointF r = tip - QPointF(std::cos(a + 0.5) * 6, std::sin(a + 0.5) * 6);
        p.drawLine(tip, l);
        p.drawLine(tip, r);
    };
    // The page outline with a folded corner, shared by the three document icons and the list icon.
    // They draw their own sign inside it, between x 14 and 35.
    auto document = [&] {
        QPainterPath d;
        d.moveTo(14, 10);
        d.lineTo(29, 10);
        d.lineTo(35, 16);
        d.lineTo(35, 38);
        d.lineTo(14, 38);
        d.closeSubpath();
        p.drawPath(d);
        p.drawLine(QPointF(29, 10), QPointF(29, 16));
        p.drawLine(QPointF(29, 16), QPointF(35, 16));
    };

    switch (icon) {
    case TIcon::Partners:
        p.drawEllipse(QPointF(18, 17), 5, 5);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // hence the factor 16 throughout. From 0 over 180 degrees is the upper half of the
        // ellipse, here the shoulders.
        p.drawArc(QRectF(9, 24, 18, 16), 0, 180 * 16);
        p.drawEllipse(QPointF(31, 15), 4.5, 4.5);
        p.drawArc(QRectF(24, 22, 16, 14), 0, 180 * 16);
        p.drawLine(QPointF(9, 32), QPointF(27, 32));
        break;
    case TIcon::Person:
        p.drawEllipse(QPointF(24, 16), 6, 6);
        p.drawArc(QRectF(12, 25, 24, 20), 0, 180 * 16);
        p.drawLine(QPointF(12, 35), QPointF(36, 35));
        fillInk();
        p.drawPolygon(QPolygonF({QPointF(24, 25), QPointF(26, 29), QPointF(24, 34), QPointF(22, 29)}));
        noFill();
        break;
    case TIcon::Goods:
        p.drawPolygon(QPolygonF({QPointF(24, 9), QPointF(38, 16), QPointF(24, 23), QPointF(10, 16)}));
        p.drawPolyline(QPolygonF({QPointF(10, 16), QPointF(10, 32), QPointF(24, 39), QPointF(38, 32), QPointF(38, 16)}));
        p.drawLine(QPointF(24, 23), QPointF(24, 39));
        break;
    case TIcon::Bank:
        p.drawPolygon(QPolygonF({QPointF(24, 8), QPointF(39, 17), QPointF(9, 17)}));
        for (qreal x : {14.0, 21.0, 27.0, 34.0})
            p.drawLine(QPointF(x, 21), QPointF(x, 33));
        p.drawLine(QPointF(9, 37), QPointF(39, 37));
        break;
    case TIcon::Tag: {
        QPainterPath t;
        t.moveTo(10, 12);
        t.lineTo(24, 12);
        t.lineTo(38, 26);
        t.lineTo(26, 38);
        t.lineTo(12, 24);
        t.closeSubpath();
        p.drawPath(t);
        p.drawEllipse(QPointF(18, 18), 2.5, 2.5);
        break;
    }
    case TIcon::Ruler:
        // The ruler is drawn level around the origin and turned by the painter, so the transform
        // has to be saved and restored around it.
        p.save();
        p.translate(24, 24);
        p.rotate(-35);
        p.drawRoundedRect(QRectF(-17, -6, 34, 12), 2, 2);
        // Marks stand at -12, -6, 0, 6 and 12. Those divisible by 12 reach down to 1, while the
        // two between them stop at -2.
        for (int i = -12; i <= 12; i += 6)
            p.drawLine(QPointF(i, -6), QPointF(i, i % 12 == 0 ? 1 : -2));
        p.restore();
        break;
    case TIcon::Palette:
        p.drawEllipse(QPointF(24, 24), 14, 13);
        fillInk();
        for (const QPointF c : {QPointF(18, 19), QPointF(25, 16), QPointF(31, 21), QPointF(30, 29)})
            p.drawEllipse(c, 2.6, 2.6);
        noFill();
        // The thumb hole is filled with the tile's base colour, so it looks cut out, unlike the
        // white paint spots.
        p.setBrush(tile);
        p.drawEllipse(QPointF(19, 29), 3.5, 3.5);
        noFill();
        break;
    case TIcon::Card:
        p.drawRoundedRect(QRectF(8, 14, 32, 21), 3, 3);
        p.drawLine(QPointF(8, 20), QPointF(40, 20));
        p.drawLine(QPointF(13, 29), QPointF(22, 29));
        break;
    case TIcon::DocIn:
        document();
        p.drawLine(QPointF(24, 19), QPointF(24, 32));
        arrowHead(QPointF(24, 33), 90);
        break;
    case TIcon::DocOut:
        document();
        p.drawLine(QPointF(24, 33), QPointF(24, 20));
        arrowHead(QPointF(24, 19), -90);
        break;
    case TIcon::DocReturn:
        document();
        // Starts at six o'clock and sweeps 180 degrees counter-clockwise, which is the right half
        // of the circle. The line along its lower end and the head pointing left complete the turn
        // back.
        p.drawArc(QRectF(18, 19, 12, 12), -90 * 16, 180 * 16);
        p.drawLine(QPointF(24, 31), QPointF(19, 31));
        arrowHead(QPointF(18, 31), 180);
        break;
    case TIcon::Stock:
        p.drawPolyline(QPolygonF({QPointF(8, 20), QPointF(24, 10), QPointF(40, 20)}));
        p.drawRect(QRectF(11, 20, 26, 18));
        p.drawRect(QRectF(16, 27, 7, 7));
        p.drawRect(QRectF(25, 27, 7, 7));
        break;
    case TIcon::PayIn:
    case TIcon::PayOut: {
        // Both payment icons share this coin. They differ in the arrow below: 135 degrees points
        // down and left towards the coin, -45 degrees up and right away from it.
        p.drawEllipse(QPointF(20, 26), 11, 11);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(14);
        p.setFont(f);
        p.drawText(QRectF(9, 15, 22, 22), Qt::AlignCenter, QStringLiteral("¥"));
        if (icon == TIcon::PayIn) {
            p.drawLine(QPointF(40, 8), QPointF(33, 15));
            arrowHead(QPointF(32, 16), 135);
        } else {
            p.drawLine(QPointF(32, 16), QPointF(39, 9));
            arrowHead(QPointF(40, 8), -45);
        }
        break;
    }
    case TIcon::List:
        document();
        for (qreal y : {20.0, 26.0, 32.0})
            p.drawLine(QPointF(18, y), QPointF(31, y));
        break;
    case TIcon::Chart:
        p.drawLine(QPointF(10, 38), QPointF(38, 38));
        fillInk();
        p.drawRect(QRectF(13, 26, 5, 10));
        p.drawRect(QRectF(21.5, 18, 5, 18));
        p.drawRect(QRectF(30, 12, 5, 24));
        noFill();
        break;
    case TIcon::Trend:
        p.drawLine(QPointF(10, 38), QPointF(38, 38));
        p.drawLine(QPointF(10, 38), QPointF(10, 10));
        p.drawPolyline(QPolygonF({QPointF(13, 31), QPointF(20, 23), QPointF(26, 27), QPointF(35, 14)}));
        arrowHead(QPointF(36, 13), -55);
        break;
    case TIcon::Check:
        p.drawRoundedRect(QRectF(12, 11, 24, 28), 2, 2);
        p.drawRect(QRectF(19, 8, 10, 5));
        p.drawPolyline(QPolygonF({QPointF(17, 26), QPointF(22, 31), QPointF(31, 20)}));
        break;
    case TIcon::Cart:
        p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(13, 12), QPointF(17, 30), QPointF(36, 30), QPointF(39, 17),
                                  QPointF(15, 17)}));
        fillInk();
        p.drawEllipse(QPointF(19, 36), 2.6, 2.6);
        p.drawEllipse(QPointF(33, 36), 2.6, 2.6);
        noFill();
        break;
    case TIcon::Wallet:
        p.drawRoundedRect(QRectF(9, 15, 30, 22), 3, 3);
        p.drawLine(QPointF(12, 15), QPointF(31, 9));
        p.drawRoundedRect(QRectF(28, 22, 11, 8), 2, 2);
        break;
    case TIcon::Opening:
        p.drawRoundedRect(QRectF(10, 12, 28, 26), 3, 3);
        p.drawLine(QPointF(10, 19), QPointF(38, 19));
        p.drawLine(QPointF(17, 9), QPointF(17, 15));
        p.drawLine(QPointF(31, 9), QPointF(31, 15));
        fillInk();
        p.drawRect(QRectF(15, 24, 5, 5));
        noFill();
        break;
    case TIcon::Gear: {
        p.save();
        p.translate(24, 24);
        // Eight teeth, 45 degrees apart, made by turning the painter after each stroke; they run
        // from the wheel's rim at radius 10 out to 15.
        for (int i = 0; i < 8; ++i) {
            p.drawLine(QPointF(0, -10), QPointF(0, -15));
            p.rotate(45);
        }
        p.restore();
        p.drawEllipse(QPointF(24, 24), 10, 10);
        p.drawEllipse(QPointF(24, 24), 4, 4);
        break;
    }
    case TIcon::Key:
        p.drawEllipse(QPointF(17, 19), 7, 7);
        p.drawLine(QPointF(22, 24), QPointF(37, 39));
        p.drawLine(QPointF(31, 33), QPointF(35, 29));
        p.drawLine(QPointF(35, 37), QPointF(38, 34));
        break;
    case TIcon::Disk:
        p.drawRoundedRect(QRectF(10, 10, 28, 28), 3, 3);
        p.drawRect(QRectF(16, 10, 16, 9));
        p.drawRect(QRectF(15, 26, 18, 12));
        break;
    case TIcon::Restore:
        // From twelve o'clock over 270 degrees counter-clockwise, leaving the upper right quarter
        // open. The head sits at the start of the arc and points left, so the ring reads as
        // turning back, with clock hands inside.
        p.drawArc(QRectF(11, 11, 26, 26), 90 * 16, 270 * 16);
        arrowHead(QPointF(24, 11), 180);
        p.drawLine(QPointF(24, 17), QPointF(24, 24));
        p.drawLine(QPointF(24, 24), QPointF(29, 28));
        break;
    case TIcon::Wrench:
        p.save();
        p.translate(24, 24);
        p.rotate(45);
        p.drawRoundedRect(QRectF(-3, -4, 6, 20), 2, 2);
        // The arc starts at 120 degrees and covers 300, which leaves a gap of 60 degrees at the
        // top: the open jaw. The rotation above then tilts the whole tool.
        p.drawArc(QRectF(-8, -18, 16, 16), 120 * 16, 300 * 16);
        p.restore();
        break;
    case TIcon::Reset:
        // Two arcs of 150 degrees each, leaving gaps of 30 degrees at 170 to 200 and at 350 to 20,
        // where the two heads are placed.
        p.drawArc(QRectF(11, 11, 26, 26), 20 * 16, 150 * 16);
        p.drawArc(QRectF(11, 11, 26, 26), 200 * 16, 150 * 16);
        arrowHead(QPointF(12, 20), 100);
        arrowHead(QPointF(36, 28), -80);
        break;
    case TIcon::Exit:
        // The same gap of 60 degrees at the top as in the wrench, here with the upright stroke
        // passing through it.
        p.drawArc(QRectF(11, 12, 26, 26), 120 * 16, 300 * 16);
        p.drawLine(QPointF(24, 8), QPointF(24, 24));
        break;
    }
    return canvas.Take();
}

// --- the flow charts -------------------------------------------------------------------

struct TFlowButton {
    // Captions and item names are plain pointers, which works because the table fills them with
    // string literals that live as long as the program.
    const char16_t* caption;
    // The main menu's object name for the item. It is looked up twice: with FindMenuItem when the
    // button is built, and with TfrmMain::MenuItem when it is clicked.
    const char16_t* item;
    TIcon icon;
    int row;
    int col; // in half places: 0, 2, 4 ... stand in a grid, odd values between
};

// Both ends are positions in the tab's own button list, counted from 0 in the order written, not
// rows or columns. Inserting a button in the middle of a list shifts the later positions, so the
// arrows must be renumbered with it.
struct TFlowArrow {
    int from;
    int to;
};

// A heading above one row. A tab with at least one group is laid out with a closer row step and
// extra room at the top.
struct TFlowGroup {
    int row;
    const char16_t* caption;
};

struct TFlowTab {
    const char16_t* caption;
    // The base colour of the tab's icon tiles; a darker shade of it colours the group headings.
    QColor tile;
    QList<TFlowButton> buttons;
    QList<TFlowArrow> arrows;
    QList<TFlowGroup> groups;
};

// The content of the page. The order of the tabs matters, since FormCreate selects one by index
// and Buttons finds them by index. The place of a button comes from its row and column, not from
// its position in the list. One item may appear on several tabs, as mmViewStock does on three of
// them; each appearance becomes a separate button.
QList<TFlowTab> flowTabs()
{
    using I = TIcon;
    return {
        {u"基础资料", QColor(52, 140, 214),
         {{u"客户供应商", u"mmCustom", I::Partners, 0, 0}, {u"职员", u"mmEmp", I::Person, 0, 2},
          {u"商品资料", u"mmSpInfo", I::Goods, 0, 4}, {u"结算帐户", u"mmBank", I::Bank, 0, 6},
          {u"品牌设置", u"mmPinPai", I::Tag, 1, 0}, {u"规格型号", u"mmKg", I::Ruler, 1, 2},
          {u"商品颜色", u"mmColor", I::Palette, 1, 4}, {u"结算方式", u"mmMoneyType", I::Card, 1, 6}},
         {{4, 5}, {5, 6}, {6, 2}, {7, 3}},
         {}},
        {u"进货管理", QColor(46, 160, 120),
         {{u"采购入库单", u"mmCKJH", I::DocIn, 0, 0}, {u"查看库存", u"mmViewStock", I::Stock, 0, 3},
          {u"采购退货单", u"mmCKTH", I::DocReturn, 0, 6}, {u"采购付款单", u"mmCKFK", I::PayOut, 1, 0},
          {u"应付款明细", u"mmYfCount", I::List, 1, 3}, {u"应付款汇总", u"mmYfSum", I::Chart, 1, 6}},
         {{0, 1}, {2, 1}, {0, 3}, {3, 4}, {4, 5}},
         {}},
        {u"销售管理", QColor(232, 128, 40),
         {{u"销售开单", u"mmSXCH", I::Cart, 0, 0}, {u"查看库存", u"mmViewStock", I::Stock, 0, 3},
          {u"销售退货单", u"mmSXTH", I::DocReturn, 0, 6}, {u"销售收款单", u"mmSXSK", I::PayIn, 1, 0},
          {u"应收款明细", u"mmYSCount", I::List, 1, 3}, {u"应收款汇总", u"mmYsSum", I::Chart, 1, 6}},
         {{1, 0}, {2, 1}, {0, 3}, {3, 4}, {4, 5}},
         {}},
        {u"仓库管理", QColor(120, 110, 200),
         {{u"其它入库单", u"mmRKDJ", I::DocIn, 0, 0}, {u"查看库存", u"mmViewStock", I::Stock, 0, 3},
          {u"其它出库单", u"mmCKDJ", I::DocOut, 0, 6}, {u"出入库明细", u"mmInOutDetail", I::List, 1, 0},
          {u"库存盘点", u"mmKCPD", I::Check, 1, 3}, {u"进出存汇总", u"N21", I::Chart, 1, 6}},
         {{0, 1}, {1, 2}, {1, 4}, {4, 3}, {4, 5}},
         {}},
        {u"财务管理", QColor(200, 80, 90),
         {{u"销售收款", u"mmSXSK", I::PayIn, 0, 0}, {u"预收款", u"mmRs", I::Wallet, 0, 2},
          {u"期初应收", u"mmYsInit", I::Opening, 0, 4}, {u"应收款对账单", u"mmYSCount", I::List, 0, 6},
          {u"应收款汇总", u"mmYsSum", I::Chart, 0, 8},
          {u"采购付款", u"mmCKFK", I::PayOut, 1, 0}, {u"预付款", u"mmRf", I::Wallet, 1, 2},
          {u"期初应付", u"mmYfInit", I::Opening, 1, 4}, {u"应付款对账单", u"mmYfCount", I::List, 1, 6},
          {u"应付款汇总", u"mmYfSum", I::Chart, 1, 8},
          {u"日常收入", u"mmSRDJ", I::PayIn, 2, 0}, {u"日常支出", u"mmZCDJ", I::PayOut, 2, 2},
          {u"帐户明细", u"mmBankDetail", I::List, 2, 4}, {u"收户余额", u"mmBankView", I::Bank, 2, 6}},
         {{2, 3}, {3, 4}, {7, 8}, {8, 9}, {11, 12}, {12, 13}},
         {{0, u"应收款相关"}, {1, u"应付款相关"}, {2, u"其它款项相关"}}},
        {u"明细报表", QColor(60, 150, 180),
         {{u"采购入库明细表", u"mmCKJHDetail", I::List, 0, 0}, {u"采购退货明细表", u"mmCKTHDetail", I::List, 0, 2},
          {u"销售出库明细表", u"mmSXCHDetail", I::List, 0, 4}, {u"销售退货明细表", u"mmSXTHDetail", I::List, 0, 6},
          {u"销售收款明细表", u"mmSKDetail", I::List, 1, 0}, {u"采购付款明细表", u"mmFKDetail", I::List, 1, 2},
          {u"其它入库明细表", u"mmSPRKDetail", I::List, 1, 4}, {u"其它出库明细表", u"mmSPCKDetail", I::List, 1, 6},
          {u"库存盘点明细表", u"mmKCPDDetail", I::List, 2, 0}, {u"日常收入明细表", u"mmSRDJDetail", I::List, 2, 2},
          {u"日常支出明细表", u"mmZCDJDetail", I::List, 2, 4}},
         {},
         {}},
        {u"汇总报表", QColor(90, 130, 60),
         {{u"每日销售状况表", u"mmDaySaleReport", I::Trend, 0, 0},
          {u"每月销售状况表", u"mmMonthSaleReport", I::Trend, 0, 2},
          {u"年终销售状况表", u"mmYearSaleReport", I::Trend, 0, 4}, {u"按商品统计利润", u"mmSpCos", I::Chart, 0, 6},
          {u"采购入库统计表", u"mmCKJHCount", I::Chart, 1, 0}, {u"销售出库统计表", u"mmSXCHCount", I::Chart, 1, 2},
          {u"采购退货统计表", u"mmCKTHCount", I::Chart, 1, 4}, {u"销售退货统计表", u"mmSXTHCount", I::Chart, 1, 6},
          {u"其它入库统计表", u"mmSPRKCount", I::Chart, 2, 0}, {u"其它出库统计表", u"mmSPCKCount", I::Chart, 2, 2},
          {u"销售收款统计表", u"mmSXSKCount", I::Chart, 2, 4}, {u"采购付款统计表", u"mmJHFKCount", I::Chart, 2, 6},
          {u"经营概况", u"mmJYGK", I::Trend, 0, 8}},
         {},
         {}},
        {u"系统管理", QColor(100, 110, 130),
         {{u"系统设置", u"mmSysSet", I::Gear, 0, 0}, {u"操作员管理", u"mmOperMan", I::Partners, 0, 2},
          {u"修改密码", u"mmModPas", I::Key, 0, 4}, {u"备份数据", u"mmBackup", I::Disk, 0, 6},
          {u"恢复旧数据", u"mmRest", I::Restore, 1, 0}, {u"优化数据", u"mmReBuildData", I::Wrench, 1, 2},
          {u"系统初始化", u"mmClean", I::Reset, 1, 4}, {u"退出系统", u"mmOut", I::Exit, 1, 6}},
         {},
         {}},
    };
}

// Buttons in the same row need columns at least 2 apart: one half place is 80 pixels, less than
// this width, so closer neighbours would overlap. Two columns apart leaves 160 - 108 = 52 pixels
// for the arrow.
constexpr int kButtonW = 108;
constexpr int kButtonH = 92;
constexpr int kHalfPlace = 80;  // horizontal distance of one half place
// Leaves 150 - 92 = 58 pixels between rows, enough for an upright arrow with its gap of 10 at both
// ends.
constexpr int kRowStep = 150;
// Leaves 128 - 92 = 36 pixels between rows, of which the heading strip of the next row takes 24.
constexpr int kGroupRowStep = 128;
constexpr int kGroupCaption = 24;
constexpr int kMargin = 24;

// One tab's picture: the buttons at their places and the arrows between them.
class TFlowCanvas : public QWidget {
public:
    TFlowCanvas(const TFlowTab& def, QWidget* parent) : QWidget(parent), arrows_(def.arrows)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    // Filled by the TfrmUI constructor after the canvas exists, in the order of the tab's table,
    // because the arrows refer to these positions. The buttons are children of the canvas, so
    // their geometry is already in the coordinates paintEvent draws in.
    QList<QToolButton*> buttons;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor line(150, 180, 215);
        p.setPen(QPen(line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const TFlowArrow& a : arrows_) {
            // An arrow pointing past the end of the list is left out. This also covers a canvas
            // that has not been given its buttons yet.
            if (a.from >= buttons.size() || a.to >= buttons.size())
                continue;
            drawArrow(p, buttons[a.from]->geometry(), buttons[a.to]->geometry(), line);
        }
    }

private:
    // Draws a line from one button to another, keeping a gap of 10 to both, and a filled head at
    // the target. The ends come from the buttons' rectangles, so moving a button in the table
    // moves its arrows too.
    static void drawArrow(QPainter& p, const QRect& from, const QRect& to, const QColor& colour)
    {
        QPointF a, b;
        constexpr qreal gap = 10;
        // Centres less than 4 pixels apart in height count as one row. The line then leaves from
        // the facing sides, 8 pixels above the centre, which is nearer the icon than the caption
        // beneath it.
        if (std::abs(from.center().y() - to.center().y()) < 4) { // same row
            const bool right = to.center().x() > from.center().x();
            a = QPointF(right ? from.right() + gap : from.left() - gap, from.center().y() - 8);
            b = QPointF(right ? to.left() - gap : to.right() + gap, to.center().y() - 8);
        } else { // straight down or up
            // Joins the horizontal centres, so the line is upright only when both buttons share a
            // column. Between rows 0 and 1 of an ungrouped tab it runs from y 115 + 10 = 125 to
            // 174 - 10 = 164.
            const bool down = to.center().y() > from.center().y();
            a = QPointF(from.center().x(), down ? from.bottom() + gap : from.top() - gap);
            b = QPointF(to.center().x(), down ? to.top() - gap : to.bottom() + gap);
        }
        p.drawLine(a, b);
        // Runs from the tip back to the tail, so the angle below points backwards and the two
        // corners of the head lie 0.45 radians to either side of it. The y values are negated
        // because screen y grows downwards. For an arrow to the right the corners lie about 10.8
        // pixels left of the tip and 5.2 above and below it.
        const QLineF l(b, a);
        const qreal angle = std::atan2(-l.dy(), l.dx());
        constexpr qreal head = 12;
        const QPointF p1 = b + QPointF(std::cos(angle + 0.45) * head, -std::sin(angle + 0.45) * head);
        const QPointF p2 = b + QPointF(std::cos(angle - 0.45) * head, -std::sin(angle - 0.45) * head);
        // The head needs a brush and no outline; the restore brings back the thick pen for the
        // next arrow's line.
        p.save();
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({b, p1, p2}));
        p.restore();
    }

    QList<TFlowArrow> arrows_;
};

// The banner's three pictures: left, the stretched middle, right.
class TBannerPicture : public QWidget {
public:
    enum Kind { Left, Middle, Right };
    TBannerPicture(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One picture across the whole banner: each part paints its share.
        const QRectF r = parentWidget() ? QRectF(parentWidget()->rect()) : QRectF(rect());
        p.save();
        // Shifts the drawing into the banner's coordinates, so gradient and wave meet at the seams
        // between the parts. The middle part starts at x 350 and therefore paints the picture from
        // 350 onwards. This relies on the parts being direct children of the banner.
        p.translate(-x(), 0);
        QLinearGradient sky(0, 0, 0, r.height());
        sky.setColorAt(0, QColor(36, 104, 186));
        sky.setColorAt(1, QColor(20, 70, 140));
        p.fillRect(r, sky);
        // A soft wave across the whole banner.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 28));
        QPainterPath wave;
        // The wave is set in fractions of the banner, so it stretches with the window. At a height
        // of 80 it starts at y 57.6 on the left and ends at 49.6 on the right.
        wave.moveTo(0, r.height() * 0.72);
        wave.cubicTo(r.width() * 0.3, r.height() * 0.45, r.width() * 0.6, r.height() * 1.0, r.width(), r.height() * 0.62);
        wave.lineTo(r.width(), r.height());
        wave.lineTo(0, r.height());
        wave.closeSubpath();
        p.drawPath(wave);
        // Ends the shift: the mark and the bars below are placed from the part's own left edge.
        // The middle part has nothing more to draw.
        p.restore();

        if (kind_ == Left) {
            // The mark: three stacked boxes.
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(QColor(255, 255, 255, 60));
            p.drawRoundedRect(QRectF(20, 40, 20, 18), 3, 3);
            p.drawRoundedRect(QRectF(44, 40, 20, 18), 3, 3);
            p.drawRoundedRect(QRectF(32, 20, 20, 18), 3, 3);
            QFont f = font();
            f.setPixelSize(24);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(78, 12, 270, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("岚栎进销存精简版"));
            f.setPixelSize(12);
            f.setBold(false);
            p.setFont(f);
            p.setPen(QColor(210, 228, 250));
            p.drawText(QRectF(80, 46, 270, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("进货 · 销售 · 库存 · 财务"));
        } else if (kind_ == Right) {
            // Rising bars and a trend line.
            p.setPen(Qt::NoPen);
            // The bars stand 12 pixels above the lower edge, at y 68 in a banner of 80. The yellow
            // line passes over the centres of the second to fourth bars, 10 to 16 pixels above
            // their tops, and ends at y 0. A lower banner would cut it off.
            const qreal base = height() - 12;
            const qreal heights[] = {18, 28, 24, 38, 50};
            for (int i = 0; i < 5; ++i) {
                p.setBrush(QColor(255, 255, 255, 70 + i * 25));
                p.drawRoundedRect(QRectF(120 + i * 28, base - heights[i], 18, heights[i]), 2, 2);
            }
            p.setPen(QPen(QColor(255, 214, 90), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(112, base - 26), QPointF(157, base - 40), QPointF(185, base - 34),
                                      QPointF(213, base - 54), QPointF(250, base - 68)}));
        }
    }

private:
    Kind kind_;
};

} // namespace

// Creates the widgets in code, banner first and then one sheet per entry of flowTabs. The rights
// of the operator are not read here but at each click, in ButtonClick.
TfrmUI::TfrmUI(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmUI"));
    // The main window uses this title as the tab's caption; it is the same text as
    // TfrmMain::HomeCaption.
    setWindowTitle(QStringLiteral("软件首页"));
    setWindowState(windowState() | Qt::WindowMaximized);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("Panel1"));
    banner->setFixedHeight(80);
    auto* bl = new QHBoxLayout(banner);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* left = new TBannerPicture(TBannerPicture::Left, banner);
    left->setObjectName(QStringLiteral("Image1"));
    // The widths of the outer parts fit the fixed coordinates in TBannerPicture: the text on the
    // left reaches to x 348, the line on the right to 250. The middle part takes the remaining
    // width.
    left->setFixedWidth(350);
    auto* middle = new TBannerPicture(TBannerPicture::Middle, banner);
    middle->setObjectName(QStringLiteral("Image2"));
    auto* right = new TBannerPicture(TBannerPicture::Right, banner);
    right->setObjectName(QStringLiteral("Image3"));
    right->setFixedWidth(286);
    bl->addWidget(left);
    bl->addWidget(middle, 1);
    bl->addWidget(right);

    UIPage = new QTabWidget(this);
    UIPage->setObjectName(QStringLiteral("UIPage"));
    UIPage->setDocumentMode(false);
    UIPage->tabBar()->setCursor(Qt::PointingHandCursor);
    // The selectors name the object UIPage and its direct tab bar, so the style depends on the
    // object name set above and does not reach other tab widgets.
    UIPage->setStyleSheet(QStringLiteral(
        "QTabWidget#UIPage::pane { border: 1px solid rgb(190, 205, 225); background: white; top: -1px; }"
        "QTabWidget#UIPage > QTabBar::tab { height: 28px; width: 110px; margin-right: 2px;"
        " border: 1px solid rgb(190, 205, 225); border-bottom: none;"
        " border-top-left-radius: 7px; border-top-right-radius: 7px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 rgb(226, 236, 248));"
        " color: rgb(40, 60, 90); }"
        "QTabWidget#UIPage > QTabBar::tab:selected { background: white; font-weight: bold; color: rgb(1, 66, 154); }"));

    // FormCreate may replace the family later; weight and size stay as set here.
    QFont captionFont(QStringLiteral("宋体"));
    captionFont.setBold(true);
    captionFont.setPointSize(10);

    // Counts on across the tabs, so the object names stay unique on the page: the first tab has
    // SpeedButton100 to SpeedButton107, the second begins at SpeedButton108.
    int number = 100;
    for (const TFlowTab& tab : flowTabs()) {
        // Created without a parent; addTab below takes ownership.
        auto* sheet = new QWidget;
        sheet->setAutoFillBackground(true);
        QPalette sp = sheet->palette();
        sp.setColor(QPalette::Window, Qt::white);
        sheet->setPalette(sp);
        auto* canvas = new TFlowCanvas(tab, sheet);
        const bool grouped = !tab.groups.isEmpty();
        const int rowStep = grouped ? kGroupRowStep : kRowStep;
        // A grouped tab starts one heading strip lower, at 24 + 24 = 48, so that the heading of
        // row 0 has room above its buttons.
        const int top = kMargin + (grouped ? kGroupCaption : 0);
        int maxRight = 0;
        int maxBottom = 0;
        QList<QToolButton*> list;
        for (const TFlowButton& b : tab.buttons) {
            auto* btn = new QToolButton(canvas);
            btn->setObjectName(QStringLiteral("SpeedButton%1").arg(number++));
            btn->setText(QString::fromUtf16(b.caption));
            btn->setProperty(kItemProperty, QString::fromUtf16(b.item));
            btn->setIcon(QIcon(flowIcon(b.icon, tab.tile)));
            btn->setIconSize(QSize(kIconSize, kIconSize));
            btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            btn->setAutoRaise(true);
            btn->setCursor(Qt::PointingHandCursor);
            btn->setFocusPolicy(Qt::NoFocus);
            btn->setFont(captionFont);
            QPalette bp = btn->palette();
            // This call sets the colour for every state, so the grey for disabled buttons has to
            // follow it; the other way round it would be overwritten.
            bp.setColor(QPalette::ButtonText, QColor::fromRgb(CaptionColor));
            bp.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
            btn->setPalette(bp);
            // Column 3 gives 24 + 3 * 80 = 264, halfway between column 2 at 184 and column 4 at
            // 344.
            const int x = kMargin + b.col * kHalfPlace;
            const int y = top + b.row * rowStep;
            btn->setGeometry(x, y, kButtonW, kButtonH);
            // Sends the button's enter and leave events to eventFilter, which changes the caption
            // colour.
            btn->installEventFilter(this);
            connect(btn, &QToolButton::clicked, this, [this, btn] { GuardedCall([this, btn] { ButtonClick(btn); }); });
            // An item whose page or dialog is not part of the program cannot be clicked.
            if (const TMenuItemDef* def = FindMenuItem(QString::fromUtf16(b.item)))
                btn->setEnabled(TfrmMain::TargetAvailable(*def));
            // Kept in table order for the arrows. A button whose item FindMenuItem does not know
            // stays enabled, and ButtonClick settles what happens.
            list.append(btn);
            maxRight = std::max(maxRight, x + kButtonW);
            maxBottom = std::max(maxBottom, y + kButtonH);
        }
        for (const TFlowGroup& g : tab.groups) {
            auto* cap = new QLabel(QString::fromUtf16(g.caption), canvas);
            cap->setObjectName(QStringLiteral("lbGroup%1").arg(g.row));
            QFont gf = cap->font();
            gf.setBold(true);
            cap->setFont(gf);
            QPalette cp = cap->palette();
            cp.setColor(QPalette::WindowText, tab.tile.darker(130));
            cap->setPalette(cp);
            // Puts the heading in the strip directly above its row: row 1 of a grouped tab starts
            // at 48 + 128 = 176, its heading at 152.
            cap->setGeometry(kMargin, top + g.row * rowStep - kGroupCaption, 300, 20);
        }
        canvas->buttons = list;
        // The size follows the outermost buttons plus the margin. The sales tab reaches x 612 and
        // y 266, so its canvas is 636 by 290.
        canvas->setFixedSize(maxRight + kMargin, maxBottom + kMargin);
        auto* sl = new QGridLayout(sheet);
        // The canvas sits in the middle cell, and the empty cells around it share the spare room:
        // equal parts left and right, but one part above against three below, so the chart stands
        // above the centre.
        sl->addWidget(canvas, 1, 1);
        sl->setRowStretch(0, 1);
        sl->setRowStretch(2, 3);
        sl->setColumnStretch(0, 1);
        sl->setColumnStretch(2, 1);
        UIPage->addTab(sheet, QString::fromUtf16(tab.caption));
        // One list per tab, so the index here is the tab's index.
        buttons_.append(list);
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(banner);
    lay->addWidget(UIPage, 1);

    FormCreate();
}

// Last step of the construction: selects the first visible tab and, where Tahoma is installed,
// switches the fonts to it. Without Tahoma it returns early and the fonts set in the constructor
// remain.
void TfrmUI::FormCreate()
{
    UIPage->setCurrentIndex(2); // "销售管理"
    bool tahoma = false;
    for (const QString& family : QFontDatabase::families())
        tahoma = tahoma || family.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0;
    if (!tahoma)
        return;
    // Copies the widget's own font and changes just the family, so the bold captions keep their
    // weight and size.
    auto setFamily = [](QWidget* w) {
        QFont f = w->font();
        f.setFamily(QStringLiteral("Tahoma"));
        w->setFont(f);
    };
    setFamily(UIPage);
    setFamily(UIPage->tabBar());
    for (QToolButton* b : findChildren<QToolButton*>())
        setFamily(b);
    for (QTabWidget* t : findChildren<QTabWidget*>())
        setFamily(t);
}

// An index outside the tabs gives an empty list.
QList<QToolButton*> TfrmUI::Buttons(int tab) const { return buttons_.value(tab); }

// Gives an empty string for null and for a button that carries no item.
QString TfrmUI::MenuItemOf(const QToolButton* button)
{
    return button ? button->property(kItemProperty).toString() : QString();
}

// Asks the menu's action at the moment of the click, so a change of the operator's rights counts
// without rebuilding the page. The item runs through ItemClick, as if chosen in the menu. A
// disabled action, an unknown item or a missing main window all end in the refusal message.
void TfrmUI::ButtonClick(QToolButton* button)
{
    const QString item = MenuItemOf(button);
    TfrmMain* main = MainForm();
    QAction* action = main ? main->MenuItem(item) : nullptr;
    if (action && action->isEnabled()) {
        main->ItemClick(item);
        return;
    }
    ShowInfo(item.compare(QStringLiteral("mmSpInfo"), Qt::CaseInsensitive) == 0 ? kNoRightGoods : kNoRightText);
}

// Changes the active and inactive states and leaves the disabled one alone, so a button that
// cannot be clicked stays grey under the mouse.
void TfrmUI::Panel2MouseEnter(QToolButton* button)
{
    QPalette p = button->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor::fromRgb(HoverColor));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor::fromRgb(HoverColor));
    button->setPalette(p);
}

// Returns to CaptionColor, the colour the constructor gave the button, and likewise spares the
// disabled state.
void TfrmUI::Panel2MouseLeave(QToolButton* button)
{
    QPalette p = button->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor::fromRgb(CaptionColor));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor::fromRgb(CaptionColor));
    button->setPalette(p);
}

// Only watches: the result comes from the base class, so the button still receives the event. The
// test for the property leaves out tool buttons that carry no menu item.
bool TfrmUI::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (auto* b = qobject_cast<QToolButton*>(watched); b && buttons_.size() && b->property(kItemProperty).isValid()) {
            if (event->type() == QEvent::Enter)
                Panel2MouseEnter(b);
            else
                Panel2MouseLeave(b);
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

// Refusing the request keeps the home page and its tab in place, also when CloseAllPages asks
// every page to close.
void TfrmUI::closeEvent(QCloseEvent* e) { e->ignore(); }
