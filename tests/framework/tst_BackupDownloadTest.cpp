// The hosted server's backup download: the line protocol, inflating into
// the target file, and the failures and 取消 that must leave no file behind.
#include "framework/BackupDownload.h"
#include "support/CancelRuns.h"
#include "support/TestRegistry.h"
#include "BackupProtocolServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace tst_BackupDownloadTest {

using namespace testing_support;

namespace {

// Seeding with the size makes the bytes repeatable: the same size gives the same data in every
// run, so a failing row can be reproduced.
QByteArray noise(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

// Data whose payload is exactly `payloadSize` bytes (stored, not compressed).
QByteArray dataForPayloadSize(int payloadSize)
{
    // The overhead of a stored payload (4 length bytes, zlib header, block headers, checksum) is
    // found by trial instead of computed. For 65536 it tries data lengths 65472 to 65535, an
    // overhead of 64 down to 1 bytes.
    for (int d = payloadSize - 64; d < payloadSize; ++d) {
        const QByteArray data = noise(d);
        if (BackupPayload(data, 0).size() == payloadSize)
            return data;
    }
    return {};
}

// Settings for the server on this machine. The timeouts bound a hanging run; failures() shortens
// the read timeout further.
TDownloadSettings local(quint16 port)
{
    TDownloadSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.connectTimeoutMs = 2000;
    s.readTimeoutMs = 2000;
    return s;
}

} // namespace

// Client and server share the test's thread, so the server answers only while events are
// processed, during Run or a QTRY_ wait. What arrives after Run has returned, such as the last
// "END", must therefore be awaited with QTRY_COMPARE.
class BackupDownloadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void downloads_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::newRow("one chunk") << QByteArray("账套备份内容") << int(Z_DEFAULT_COMPRESSION);
        // A little over 100000 bytes, so four requests: 0, 32768, 65536 and 98304.
        QTest::newRow("several chunks") << noise(100000) << 0;
        // 65536 bytes take exactly two requests, 0 and 32768; a third one at 65536 would break the
        // comparison of the lines.
        QTest::newRow("payload ends on a chunk boundary") << dataForPayloadSize(2 * 32768) << 0;
        // Empty data still has a payload, the length 0 and a short zlib stream, unlike the "size
        // 0" row of the failures.
        QTest::newRow("empty file") << QByteArray() << int(Z_DEFAULT_COMPRESSION);
    }
    void downloads()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QTemporaryDir dir;
        BackupProtocolServer server;
        server.payload = BackupPayload(data, level);
        const qint64 n = server.payload.size();
        const QString target = dir.filePath(QStringLiteral("DBK_分店_Dbak20260101120000.Bak"));
        QFile::remove(target);
        // A file under the target's name must be replaced completely; in the empty row any byte
        // left of it would show.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older download");
        old.close();

        TBackupDownload d(local(server.port()));
        qint64 announced = -1, progress = 0;
        d.onSize = [&](qint64 size) { announced = size; };
        d.onChunk = [&](qint64 count) { progress += count; };
        d.Run(QStringLiteral("DBK_分店_Dbak20260101120000.Bak"), target);

        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), data);
        // Both callbacks count payload bytes, with the length field and zlib overhead, not the
        // size of the inflated file.
        QCOMPARE(announced, n);
        QCOMPARE(progress, n);
        // The name in UTF-8, one request per chunk from the bytes received so far, "END".
        QList<QByteArray> expected{QStringLiteral("DBK_分店_Dbak20260101120000.Bak").toUtf8()};
        for (qint64 at = 0; at < n; at += 32768)
            expected << QByteArray::number(at);
        expected << "END";
        QTRY_COMPARE(server.lines, expected);
        // Only the target may remain, with no partial file beside it, hidden or not.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("sizeLine");
        QTest::addColumn<bool>("closeWhenShort");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        const QByteArray data = noise(50000);
        const QByteArray good = BackupPayload(data, 0);
        QTest::newRow("size 0") << QByteArray() << QByteArray() << false << false << QStringLiteral("不完整");
        // The size line promises the full payload but 40000 bytes exist: offset 0 gives 32768,
        // offset 32768 gives 7232, and then the server closes.
        QTest::newRow("shorter than its size") << good.left(40000) << QByteArray::number(good.size()) << true << false
                                               << QStringLiteral("连接已断开");
        // The length field says 16, matching the 16 bytes of text behind it. The explicit 20 is
        // needed because the literal contains zero bytes.
        QTest::newRow("corrupt zlib") << QByteArray("\x10\0\0\0garbage-not-zlib", 20) << QByteArray() << false << false
                                      << QStringLiteral("无法解压");
        // The length field says 50001 while the stream inflates to 50000; the next row says 49999.
        QTest::newRow("too few bytes inflated") << BackupPayload(data, 0, data.size() + 1) << QByteArray() << false
                                                << false << QStringLiteral("不符");
        QTest::newRow("too many bytes inflated") << BackupPayload(data, 0, data.size() - 1) << QByteArray() << false
                                                 << false << QStringLiteral("超过");
        // The size line is that of the shortened payload, so the transfer itself completes and
        // only the end of the zlib stream is missing.
        QTest::newRow("stream cut short") << good.left(good.size() - 10) << QByteArray() << false << false
                                          << QStringLiteral("不完整");
        QTest::newRow("bytes after the stream") << good + "xx" << QByteArray() << false << false
                                                << QStringLiteral("多余");
        QTest::newRow("size not a number") << good << QByteArray("12ab") << false << false
                                           << QStringLiteral("文件大小无效");
        // 2147483648 is 2^31, one more than a signed 32-bit number holds. The next row puts the
        // same value into the length field, behind a valid size line.
        QTest::newRow("size beyond the limit") << good << QByteArray("2147483648") << false << false
                                               << QStringLiteral("超出允许范围");
        QTest::newRow("length beyond the limit") << BackupPayload(data, 0, 0x80000000LL) << QByteArray() << false
                                                 << false << QStringLiteral("超出允许范围");
        QTest::newRow("silent server") << good << QByteArray() << false << true << QStringLiteral("超时");
    }
    void failures()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, sizeLine);
        QFETCH(bool, closeWhenShort);
        QFETCH(bool, silent);
        QFETCH(QString, message);
        QTemporaryDir dir;
        BackupProtocolServer server;
        server.payload = payload;
        server.sizeLine = sizeLine;
        server.closeWhenShort = closeWhenShort;
        server.silent = silent;
        TDownloadSettings s = local(server.port());
        // The silent row has to wait this timeout out, so it is kept short.
        s.readTimeoutMs = 300;
        TBackupDownload d(s);
        QString error;
        try {
            d.Run(QStringLiteral("x.Bak"), dir.filePath(QStringLiteral("x.Bak")));
        } catch (const EDownloadError& e) {
            error = e.Message();
        }
        // If Run throws nothing, error stays empty and this check fails too.
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A server that has closed first can't receive "END". value() gives an empty array while
        // no line has arrived, so the wait simply goes on.
        if (!closeWhenShort)
            QTRY_COMPARE(server.lines.value(server.lines.size() - 1), QByteArray("END"));
        if (payload.isEmpty() && sizeLine.isEmpty()) // size 0: one request is still made
            QCOMPARE(server.lines, (QList<QByteArray>{"x.Bak", "0", "END"}));
    }

    // 取消 at any check of a download: no file of its own, the older file of
    // the target's name as it was, the connection ended with "END"; the
    // count is the bytes received out of the payload's size.
    void cancelledAnywhere()
    {
        QTemporaryDir dir;
        const QByteArray data = noise(100000);
        BackupProtocolServer server;
        server.payload = BackupPayload(data, 0);
        const QString target = dir.filePath(QStringLiteral("x.Bak"));
        const auto older = [&] {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("an older download");
        };
        const auto contents = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        older();
        int checks = 0;
        qint64 counted = 0, total = 0;
        // Position 0 cancels nothing: this run goes to its end and counts the checks that the loop
        // below then cancels one by one.
        QVERIFY(!RunCancelledAt(0, [&] {
            TBackupDownload(local(server.port())).Run(QStringLiteral("x.Bak"), target);
            counted = TProgress::Current()->Done();
            total = TProgress::Current()->Total();
        }, &checks));
        QCOMPARE(contents(), data);
        QCOMPARE(total, server.payload.size());
        QCOMPARE(counted, total);
        int cancelled = 0;
        for (int at = 1; at <= checks; ++at) {
            // A run that got to its end has replaced the target, so the older file is written anew
            // before each position.
            older();
            server.lines.clear();
            // The number of waits differs from run to run: a late 取消 finds
            // the download done.
            const bool stopped = RunCancelledAt(at, [&] {
                TBackupDownload(local(server.port())).Run(QStringLiteral("x.Bak"), target);
            });
            cancelled += stopped ? 1 : 0;
            // Only the first check is certain to come before the end of the download, so that run
            // has to stop.
            QVERIFY(stopped || at > 1);
            const QString where = QStringLiteral("check %1 of %2").arg(at).arg(checks);
            // The target holds either the older file untouched or the whole new one, never a
            // mixture.
            QVERIFY2(contents() == (stopped ? QByteArray("an older download") : data), qPrintable(where));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.Bak")});
            QTRY_COMPARE(server.lines.value(server.lines.size() - 1), QByteArray("END"));
        }
        // Guards against a loop in which nearly every run finished: at least two positions must
        // really have cancelled.
        QVERIFY(cancelled > 1);
    }

    void refusedConnection()
    {
        quint16 port;
        {
            // The system picks a free port, and the probe gives it up at the end of the block, so
            // nothing listens there when Run connects.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        QTemporaryDir dir;
        TBackupDownload d(local(port));
        QVERIFY_THROWS_EXCEPTION(EDownloadError, d.Run(QStringLiteral("x.Bak"), dir.filePath(QStringLiteral("x.Bak"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

JXC_TEST(BackupDownloadTest)

} // namespace tst_BackupDownloadTest
#include "tst_BackupDownloadTest.moc"
