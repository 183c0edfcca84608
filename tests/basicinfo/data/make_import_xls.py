#!/usr/bin/python3
# Rewrites import.xls, the .xls workbook of the spreadsheet import tests
# (Debian python3-xlwt). The same rows are written as .xlsx by the tests
# themselves; keep the two in step.
import datetime
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))
wb = xlwt.Workbook(encoding="utf-8")
date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
stamp = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")

goods = wb.add_sheet("商品")
for c, t in enumerate(["商品编码", "商品名称", "条码", "进价", "售价", "上限"]):
    goods.write(0, c, t)
goods.write(1, 0, "007")
goods.write(1, 1, "可口可乐")
goods.write(1, 2, 6901234567890)
goods.write(1, 3, 2.5)
goods.write(1, 4, 3)
goods.write(2, 1, "空编码")
goods.write(2, 3, 1)
goods.write(3, 0, 1001)
goods.write(3, 1, "雪碧")
goods.write(3, 2, "0690")
goods.write(3, 3, "4.25")
goods.write(3, 4, 5.5)
goods.write(3, 5, 100)

emp = wb.add_sheet("职员")
for c, t in enumerate(["工号", "姓名", "电话", "入职日期", "备注"]):
    emp.write(0, c, t)
emp.write(1, 0, "0012")
emp.write(1, 1, "张三")
emp.write(1, 2, 13800138000)
emp.write(1, 3, datetime.date(2024, 3, 5), date)
emp.write(1, 4, "备注一")
emp.write(3, 1, "无工号")
emp.write(3, 2, 1.5)
emp.write(4, 0, 15)
emp.write(4, 1, "李四")
emp.write(4, 2, "010-88886666")
emp.write(4, 3, datetime.datetime(2023, 12, 31, 14, 30, 0), stamp)
emp.write(4, 4, "  留言  ")

wb.save(os.path.join(here, "import.xls"))
