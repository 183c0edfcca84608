#pragma once
// A local server speaking the hosted server's backup download protocol:
// answers the file-name line with the payload size, each offset line with
// the next bytes of the payload from that offset (at most 32768), and closes
// on "END". Keeps every line it received.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include <zlib.h>

namespace testing_support {

// The payload of a file: its length as 4 bytes little-endian and the zlib stream.
inline QByteArray BackupPayload(const QByteArray& data, int level = Z_DEFAULT_COMPRESSION, qint64 length = -1)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray z(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), level);
    z.resize(int(size));
    const quint32 l = quint32(length < 0 ? data.size() : length);
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((l >> (8 * i)) & 0xff));
    return out + z;
}

class BackupProtocolServer {
public:
    QByteArray payload;
    QByteArray sizeLine;        // sent instead of the payload's size when not empty
    bool silent = false;        // reads and never answers
    bool closeWhenShort = false; // closes once the payload has no more bytes to give
    std::function<QByteArray(const QByteArray& name)> payloadFor; // instead of `payload`
    QList<QByteArray> lines;

    BackupProtocolServer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                auto first = std::make_shared<bool>(true);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, first] { serve(s, *first); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    void serve(QTcpSocket* s, bool& first)
    {
        while (s->canReadLine()) {
            QByteArray line = s->readLine().trimmed();
            lines << line;
            if (silent)
                continue;
            if (first) {
                first = false;
                if (payloadFor)
                    payload = payloadFor(line);
                s->write((sizeLine.isEmpty() ? QByteArray::number(payload.size()) : sizeLine) + "\r\n");
                continue;
            }
            if (line == "END") {
                s->disconnectFromHost();
                return;
            }
            const qint64 offset = line.toLongLong();
            const QByteArray part = payload.mid(offset, 32768);
            s->write(part);
            if (closeWhenShort && offset + part.size() >= payload.size()) {
                s->flush();
                s->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer server_;
};

} // namespace testing_support
