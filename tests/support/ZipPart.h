#pragma once
// One member of a zip file (an exported workbook's "xl/styles.xml"), or
// nothing when the file or the member is missing.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <minizip/unzip.h>

namespace testing_support {

inline QByteArray ZipPart(const QString& file, const QString& part)
{
    unzFile z = unzOpen64(QFile::encodeName(file).constData());
    if (!z)
        return {};
    QByteArray out;
    if (unzLocateFile(z, part.toUtf8().constData(), 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[8192];
        int n = 0;
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return out;
}

} // namespace testing_support
