#pragma once
// Zip files as the workbook tests read and write them: one member of a zip
// file (an exported workbook's "xl/styles.xml"), and a zip file made of
// named parts.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTest>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <utility>

namespace testing_support {

// The member `part` of `file`, or nothing when the file or the member is
// missing.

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

// Writes `parts` (name, bytes), compressed, as the zip file `path`; with
// `zip64` each member carries the 64-bit size fields too.
inline void WriteZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts, bool zip64 = false)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zf);
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo zi{};
        QCOMPARE(zipOpenNewFileInZip64(zf, name.toUtf8().constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, zip64 ? 1 : 0),
                 ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zf, bytes.constData(), unsigned(bytes.size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zf), ZIP_OK);
    }
    QCOMPARE(zipClose(zf, nullptr), ZIP_OK);
}

} // namespace testing_support
