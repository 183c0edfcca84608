#!/usr/bin/python3
# Rewrites the workbooks of the reader tests, each as .xls and as .xlsx of the
# same sheets, written by real programs:
#   mixed.*     LibreOffice Calc (soffice --headless --convert-to) from
#               mixed.fods, which this script writes first;
#   dates1904.* the same from dates1904.fods, a workbook in the 1904 date
#               system;
#   xlwt.*      xlwt.xls by Debian's python3-xlwt, xlwt.xlsx converted from
#               it by LibreOffice Calc.
# Needs soffice (libreoffice-calc) and python3-xlwt; the files are kept in
# the tree, so the tests need neither.
import datetime
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape

import xlwt

here = os.path.dirname(os.path.abspath(__file__))

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')

STYLES = '''<office:automatic-styles>
<number:date-style style:name="D"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="DT"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>
<number:time-style style:name="T"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
<number:date-style style:name="CN"><number:year number:style="long"/><number:text>年</number:text><number:month/><number:text>月</number:text><number:day/><number:text>日</number:text></number:date-style>
<number:number-style style:name="F4"><number:number number:decimal-places="4" number:min-integer-digits="1"/></number:number-style>
<number:currency-style style:name="CUR"><number:currency-symbol number:language="zh" number:country="CN">¥</number:currency-symbol><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<style:style style:name="cD" style:family="table-cell" style:data-style-name="D"/>
<style:style style:name="cDT" style:family="table-cell" style:data-style-name="DT"/>
<style:style style:name="cT" style:family="table-cell" style:data-style-name="T"/>
<style:style style:name="cCN" style:family="table-cell" style:data-style-name="CN"/>
<style:style style:name="cF4" style:family="table-cell" style:data-style-name="F4"/>
<style:style style:name="cCUR" style:family="table-cell" style:data-style-name="CUR"/>
</office:automatic-styles>'''


def s(text):
    return ('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
            % '</text:p><text:p>'.join(escape(t) for t in text.split('\n')))


def n(v, style=None):
    st = ' table:style-name="%s"' % style if style else ''
    return ('<table:table-cell%s office:value-type="float" office:value="%s"><text:p>%s</text:p>'
            '</table:table-cell>' % (st, v, v))


def cur(v):
    return ('<table:table-cell table:style-name="cCUR" office:value-type="currency" office:currency="CNY" '
            'office:value="%s"><text:p>¥%s</text:p></table:table-cell>' % (v, v))


def d(v, style='cD'):
    return ('<table:table-cell table:style-name="%s" office:value-type="date" office:date-value="%s">'
            '<text:p>%s</text:p></table:table-cell>' % (style, v, v))


def t(v):
    return ('<table:table-cell table:style-name="cT" office:value-type="time" office:time-value="%s">'
            '<text:p>%s</text:p></table:table-cell>' % (v, v))


def b(v):
    return ('<table:table-cell office:value-type="boolean" office:boolean-value="%s"><text:p>%s</text:p>'
            '</table:table-cell>' % ('true' if v else 'false', 'TRUE' if v else 'FALSE'))


def f(formula):
    # No cached result: Calc computes it on loading, as in a real session.
    return '<table:table-cell table:formula="%s"/>' % escape(formula, {'"': '&quot;'})


E = '<table:table-cell/>'


def gap(k):
    return '<table:table-cell table:number-columns-repeated="%d"/>' % k


def row(*cells):
    return '<table:table-row>%s</table:table-row>' % ''.join(cells)


def empty_rows(k):
    return '<table:table-row table:number-rows-repeated="%d"><table:table-cell/></table:table-row>' % k


def table(name, rows):
    return '<table:table table:name="%s">%s</table:table>' % (escape(name), ''.join(rows))


def fods(path, tables, null_date=None):
    settings = ''
    if null_date:
        settings = ('<table:calculation-settings><table:null-date table:date-value="%s"/>'
                    '</table:calculation-settings>' % null_date)
    with open(path, 'w', encoding='utf-8') as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
                  'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">%s<office:body>'
                  '<office:spreadsheet>%s%s</office:spreadsheet></office:body></office:document>\n'
                  % (NS, STYLES, settings, ''.join(tables)))


def convert(src, fmt, target):
    work = tempfile.mkdtemp()
    try:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + work + '/profile', '--headless',
                        '--convert-to', fmt, '--outdir', work, src], check=True, capture_output=True)
        produced = os.path.join(work, os.path.splitext(os.path.basename(src))[0] + '.' + fmt)
        shutil.copyfile(produced, target)
    finally:
        shutil.rmtree(work)


# A note long enough that the shared strings run on in CONTINUE records with
# a break inside its characters.
LONG = '长备注' * 3000

goods = table('商品资料', [
    row(s('编码'), s('名称'), s('规格'), s('进价'), s('售价'), s('数量'), s('日期'), s('时间'), s('备注'),
        s('公式'), s('合计'), s('启用')),
    row(s('0001'), s('订书钉'), s('24/6'), n('12.3456', 'cF4'), cur('15.5'), n('100'), d('2024-02-29'),
        t('PT14H30M00S'), s(''), f('of:=[.A2]&"-"&[.B2]'), f('of:=[.D2]*[.F2]'), b(True)),
    row(s('00120'), s('胶水'), s(''), n('0.0001'), n('-7.125'), n('6901234567890'),
        d('2023-12-31T14:30:00', 'cDT'), E, s('两行\n备注'), f('of:=""'), f('of:=[.D3]+[.E3]'), b(False)),
    empty_rows(2),
    row(s('A-3'), s('剪刀'), s('大号'), n('1234567.8901'), n('0.5'), E, d('1900-03-01', 'cCN'), E, s(LONG)),
    row(E, s('无编码'), E, n('3'), gap(20), s('远处的值')),
])
partners = table('往来单位', [
    row(s('编码'), s('名称'), s('电话'), s('折扣')),
    row(s('007'), s('甲公司'), s('010-88886666'), n('0.95')),
    row(s('0080'), s('乙商行'), n('13800138000'), n('1')),
])
fods(os.path.join(here, 'mixed.fods'), [goods, partners, table('空表', [row(E)])])

dates = table('日期', [
    row(s('编号'), s('日期'), s('时刻')),
    row(s('01'), d('1904-01-01'), d('2024-03-05T08:00:00', 'cDT')),
    row(s('02'), d('2000-02-29'), d('1999-12-31T23:59:59', 'cDT')),
])
fods(os.path.join(here, 'dates1904.fods'), [dates], null_date='1904-01-01')

for stem in ('mixed', 'dates1904'):
    for fmt in ('xls', 'xlsx'):
        convert(os.path.join(here, stem + '.fods'), fmt, os.path.join(here, stem + '.' + fmt))

wb = xlwt.Workbook(encoding='utf-8')
day = xlwt.easyxf(num_format_str='YYYY-MM-DD')
stamp = xlwt.easyxf(num_format_str='YYYY-MM-DD HH:MM:SS')
four = xlwt.easyxf(num_format_str='0.0000')
ws = wb.add_sheet('职员资料')
for c, title in enumerate(['工号', '姓名', '电话', '入职日期', '工资', '备注']):
    ws.write(0, c, title)
ws.write(1, 0, '0012')
ws.write(1, 1, '张三')
ws.write(1, 2, 13800138000)
ws.write(1, 3, datetime.date(2024, 3, 5), day)
ws.write(1, 4, 4567.8912, four)
ws.write(1, 5, '')
ws.write(2, 0, '00015')
ws.write(2, 1, '李四')
ws.write(2, 2, '010-88886666')
ws.write(2, 3, datetime.datetime(2023, 12, 31, 14, 30, 0), stamp)
ws.write(2, 4, -0.0001, four)
ws.write(2, 5, '第一行\n第二行')
ws.write(4, 1, '王五')
ws.write(4, 4, 123456789)
other = wb.add_sheet('其它')
other.write(0, 0, '编码')
other.write(1, 0, '1')
other.write(1, 1, 2.5)
wb.save(os.path.join(here, 'xlwt.xls'))
convert(os.path.join(here, 'xlwt.xls'), 'xlsx', os.path.join(here, 'xlwt.xlsx'))
