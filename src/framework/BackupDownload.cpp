/*
 * Downloads a compressed backup over TCP and inflates it chunk by chunk into a QSaveFile, so the
 * whole payload is never held in memory. Run drives the exchange: it sends a line, lets waitUntil
 * pump events until the answer is there, and passes the bytes to TInflater. TInflater carries its
 * state from chunk to chunk and checks the declared length. Failures leave as exceptions, and the
 * destructors then close the connection and discard the temporary file.
 */
#include "framework/BackupDownload.h"

#include "core/Progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

// utf8_ is built from msg_, since the parameter has been moved from; this relies on msg_ being
// declared first.
EDownloadError::EDownloadError(QString message) : msg_(std::move(message)), utf8_(msg_.toUtf8()) {}

namespace {

constexpr int kMaxLine = 64;

[[noreturn]] void fail(const QString& msg) { throw EDownloadError(msg); }

// Waits until `done` holds, letting window messages through; fails after
// `timeoutMs` without progress (`progress` tells whether something moved)
// or when the connection is gone before `done`. Under a current work a
// 取消 stops the wait within a few tens of milliseconds.
template <class Done>
void waitUntil(QTcpSocket& sock, Done done, int timeoutMs, const QString& what)
{
    // Measures silence, not total time: it restarts whenever bytesAvailable changes, so a slow
    // transfer may last longer than timeoutMs. While connecting that count stays 0, so there
    // timeoutMs limits the whole wait.
    QElapsedTimer quiet;
    quiet.start();
    qint64 seen = sock.bytesAvailable();
    TProgress* work = TProgress::Current();
    // The condition is tested before the socket state, so data that arrived just before a
    // disconnect still counts.
    while (!done()) {
        if (work)
            work->Check();
        if (sock.state() == QAbstractSocket::UnconnectedState)
            fail(QStringLiteral("与服务器的连接已断开（%1）：%2").arg(what, sock.errorString()));
        if (sock.bytesAvailable() != seen) {
            seen = sock.bytesAvailable();
            quiet.restart();
        }
        const qint64 left = timeoutMs - quiet.elapsed();
        if (left <= 0)
            fail(QStringLiteral("等待服务器响应超时（%1）。").arg(what));
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&sock, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&sock, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&sock, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&sock, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        // The short slice bounds the time until the next check: with 60000 ms left the loop wakes
        // after 200 ms at the latest, or after 40 ms under a current work so that Check runs
        // often.
        timer.start(int(qMin<qint64>(left, work ? 40 : 200)));
        loop.exec();
    }
}

void sendLine(QTcpSocket& sock, const QByteArray& line)
{
    sock.write(line + "\r\n");
    sock.flush();
}

QByteArray readLine(QTcpSocket& sock, int timeoutMs)
{
    waitUntil(
        sock,
        [&] {
            if (sock.canReadLine())
                return true;
            // Without this limit a server that never ends its line would keep restarting the
            // silence timer and fill the buffer.
            if (sock.bytesAvailable() > kMaxLine)
                fail(QStringLiteral("服务器返回的数据不是文件大小。"));
            return false;
        },
        timeoutMs, QStringLiteral("文件大小"));
    QByteArray line = sock.readLine(kMaxLine + 2);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Inflates the payload as it arrives into the temporary file.
class TInflater {
public:
    TInflater(QSaveFile& out, qint64 maxLength) : out_(out), maxLength_(maxLength)
    {
        // The zeroed allocator fields make zlib use its own allocator. If inflateInit fails, the
        // constructor throws and the destructor does not run, so inflateEnd never sees an
        // uninitialised stream.
        zs_ = {};
        if (inflateInit(&zs_) != Z_OK)
            fail(QStringLiteral("无法初始化解压缩。"));
    }
    ~TInflater() { inflateEnd(&zs_); }

    void Feed(const char* data, qint64 size)
    {
        // The length prefix is gathered byte by byte because it may be split between chunks.
        while (size > 0 && header_.size() < 4) {
            header_.append(*data++);
            --size;
            if (header_.size() == 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(header_.constData());
                // Widening before the shift keeps the top byte from turning the length negative:
                // 10 27 00 00 gives 10000, and FF FF FF FF gives 4294967295, which the default
                // limit refuses.
                length_ = qint64(b[0]) | qint64(b[1]) << 8 | qint64(b[2]) << 16 | qint64(b[3]) << 24;
                if (length_ > maxLength_)
                    fail(QStringLiteral("备份文件声明的长度 %1 超出允许范围。").arg(length_));
            }
        }
        if (size == 0)
            return;
        if (ended_)
            fail(QStringLiteral("压缩数据之后还有多余的数据。"));
        zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs_.avail_in = uInt(size);
        char buf[65536];
        // One chunk can inflate to many buffers, so this repeats until the input is used up or the
        // stream ends.
        while (zs_.avail_in > 0 && !ended_) {
            zs_.next_out = reinterpret_cast<Bytef*>(buf);
            zs_.avail_out = sizeof buf;
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible; without output it leaves the
            // loop below instead of spinning.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                fail(QStringLiteral("备份数据无法解压：%1").arg(QString::fromLatin1(zs_.msg ? zs_.msg : zError(rc))));
            const qint64 produced = qint64(sizeof buf - zs_.avail_out);
            // Checked before writing, so the file never grows past the declared length, however
            // far a small payload expands.
            if (written_ + produced > length_)
                fail(QStringLiteral("解压后的数据超过了声明的长度 %1。").arg(length_));
            if (produced > 0 && out_.write(buf, produced) != produced)
                fail(QStringLiteral("写入文件失败：%1").arg(out_.errorString()));
            written_ += produced;
            if (rc == Z_STREAM_END)
                ended_ = true;
            else if (rc == Z_BUF_ERROR && produced == 0)
                break;
        }
        if (zs_.avail_in > 0)
            fail(QStringLiteral("压缩数据之后还有多余的数据。"));
    }

    void Finish() const
    {
        // An empty or very short payload ends up here, because Feed accepts an incomplete prefix
        // without complaint.
        if (header_.size() < 4)
            fail(QStringLiteral("下载的数据不完整，无法解压。"));
        if (!ended_)
            fail(QStringLiteral("压缩数据不完整，无法解压。"));
        if (written_ != length_)
            fail(QStringLiteral("解压后的数据长度 %1 与声明的长度 %2 不符。").arg(written_).arg(length_));
    }

private:
    QSaveFile& out_;
    qint64 maxLength_;
    z_stream zs_;
    QByteArray header_;
    qint64 length_ = 0;
    qint64 written_ = 0;
    bool ended_ = false;
};

} // namespace

TBackupDownload::TBackupDownload(TDownloadSettings settings) : s_(std::move(settings)) {}

void TBackupDownload::Run(const QString& serverFileName, const QString& target)
{
    QTcpSocket sock;
    // Whatever happens: "END" while the connection is open, then disconnect.
    struct TClose {
        QTcpSocket& s;
        ~TClose()
        {
            if (s.state() == QAbstractSocket::ConnectedState) {
                sendLine(s, "END");
                // Gives the queued line up to a second to leave, since the abort below discards
                // unsent data.
                s.waitForBytesWritten(1000);
                s.disconnectFromHost();
            }
            s.abort();
        }
    } closer{sock};

    sock.connectToHost(s_.host, s_.port);
    waitUntil(
        sock, [&] { return sock.state() == QAbstractSocket::ConnectedState; }, s_.connectTimeoutMs,
        QStringLiteral("连接服务器 %1:%2").arg(s_.host).arg(s_.port));

    sendLine(sock, serverFileName.toUtf8());
    const QByteArray sizeLine = readLine(sock, s_.readTimeoutMs).trimmed();
    // Ten digits hold the largest accepted size, 2147483647, and cannot overflow qint64. A sign or
    // an inner space is refused here, while 9999999999 passes and fails the range check.
    bool digits = !sizeLine.isEmpty() && sizeLine.size() <= 10;
    for (char c : sizeLine)
        digits = digits && c >= '0' && c <= '9';
    const qint64 size = digits ? sizeLine.toLongLong() : -1;
    if (!digits)
        fail(QStringLiteral("服务器返回的文件大小无效：%1").arg(QString::fromUtf8(sizeLine)));
    if (size > s_.maxPayload || size > 2147483647)
        fail(QStringLiteral("服务器返回的文件大小 %1 超出允许范围。").arg(size));
    if (onSize)
        onSize(size);
    TProgress* work = TProgress::Current();
    if (work)
        work->SetTotal(size);

    QSaveFile out(target);
    // With the fallback, a folder that allows no new file would have the target itself
    // overwritten, and a failed download would then destroy it.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
    TInflater inflater(out, s_.maxFileSize);

    qint64 received = 0;
    // For a size of 70000 the lines sent are 0, 32768 and 65536, and the last chunk is 4464 bytes.
    // A size of 0 still makes one round and is then refused by Finish.
    do {
        sendLine(sock, QByteArray::number(received));
        const qint64 want = qMin<qint64>(size - received, ChunkSize);
        waitUntil(
            sock, [&] { return sock.bytesAvailable() >= want; }, s_.readTimeoutMs, QStringLiteral("备份数据"));
        const QByteArray chunk = sock.read(want);
        inflater.Feed(chunk.constData(), chunk.size());
        received += chunk.size();
        if (onChunk)
            onChunk(chunk.size());
        // When the data is already buffered waitUntil returns without running an event loop, so
        // painting gets its turn here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (work)
            work->SetDone(received);
    } while (received < size);

    // Must come before commit: a throw here leaves the file uncommitted, and an existing target
    // stays as it was.
    inflater.Finish();
    if (!out.commit())
        fail(QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
}
