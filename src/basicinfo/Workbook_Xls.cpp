// ".xls" workbooks (BIFF5/BIFF8 in a compound file) through freexl, which
// reads cells by their number format: dates and times come as text
// "YYYY-MM-DD HH:MM:SS" (the workbook's date system already applied).
#include "basicinfo/Workbook.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

using namespace Qt::StringLiterals;

namespace {

QString failure(const QString& path, int rc)
{
    const QString name = QFileInfo(path).fileName();
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return u"无法打开文件“%1”。"_s.arg(name);
    case FREEXL_INSUFFICIENT_MEMORY:
        return u"读取文件“%1”时内存不足。"_s.arg(name);
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        // A compound file without a workbook stream: an encrypted .xlsx is
        // kept this way too.
        return u"文件“%1”不是EXCEL工作簿，或者已加密，不能读取。"_s.arg(name);
    default:
        return u"文件“%1”已损坏或不是EXCEL工作簿，不能读取（错误%2）。"_s.arg(name).arg(rc);
    }
}

class XlsWorkbook final : public TWorkbook {
public:
    explicit XlsWorkbook(const QString& path) : path_(path)
    {
        const QByteArray native = QFile::encodeName(path);
        const void* h = nullptr;
        const int rc = freexl_open(native.constData(), &h);
        handle_.p = h;
        if (rc != FREEXL_OK)
            throw EWorkbookError(failure(path, rc));
        unsigned int info = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw EWorkbookError(u"工作簿“%1”设置了密码保护，不能读取。请在EXCEL中取消密码后再导入。"_s.arg(
                QFileInfo(path).fileName()));
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            throw EWorkbookError(failure(path, FREEXL_CRAFTED_FILE));
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK || name == nullptr)
                throw EWorkbookError(failure(path, FREEXL_CRAFTED_FILE));
            names_ << QString::fromUtf8(name);
        }
        if (names_.isEmpty())
            throw EWorkbookError(u"工作簿“%1”中没有工作表。"_s.arg(QFileInfo(path).fileName()));
    }
    QStringList SheetNames() const override { return names_; }

    QList<TWorkbookRow> ReadSheet(int index) override
    {
        if (index < 0 || index >= names_.size())
            throw EWorkbookError(u"工作簿中没有第%1个工作表。"_s.arg(index + 1));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle_, unsigned(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK)
            throw EWorkbookError(failure(path_, FREEXL_CRAFTED_FILE));
        QList<TWorkbookRow> out;
        out.reserve(int(rows));
        for (unsigned int r = 0; r < rows; ++r) {
            TWorkbookRow row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                const int rc = freexl_get_cell_value(handle_, r, c, &v);
                if (rc != FREEXL_OK)
                    throw EWorkbookError(failure(path_, rc));
                row << cell(v);
            }
            while (!row.isEmpty() && row.last().type == TCellType::Empty)
                row.removeLast();
            out << row;
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

private:
    static TWorkbookCell cell(const FreeXL_CellValue& v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT:
            return TWorkbookCell::Number(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return TWorkbookCell::Number(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return TWorkbookCell::Text(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE:
            return TWorkbookCell::Date(
                QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), u"yyyy-MM-dd"_s), QTime(0, 0)));
        case FREEXL_CELL_DATETIME:
            return TWorkbookCell::Date(
                QDateTime::fromString(QString::fromLatin1(v.value.text_value), u"yyyy-MM-dd hh:mm:ss"_s));
        case FREEXL_CELL_TIME:
            // A time of day alone: on the first day of the date system, as
            // the sheet stores it (serial below 1).
            return TWorkbookCell::Date(QDateTime(QDate(1899, 12, 30),
                                                 QTime::fromString(QString::fromLatin1(v.value.text_value), u"hh:mm:ss"_s)));
        default:
            return {};
        }
    }

    // Closed also when the constructor gives up half way.
    struct Handle {
        const void* p = nullptr;
        ~Handle()
        {
            if (p)
                freexl_close(p);
        }
        operator const void*() const { return p; }
    };

    QString path_;
    Handle handle_;
    QStringList names_;
};

} // namespace

std::unique_ptr<TWorkbook> OpenXlsWorkbook(const QString& path) { return std::make_unique<XlsWorkbook>(path); }
