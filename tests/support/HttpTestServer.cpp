/*
 * Collects each connection's bytes until one whole request is there, records it, then sends the
 * reply set beforehand and closes, or says nothing when silent. It all runs from Qt signals, so
 * the test must keep an event loop running.
 */
#include "support/HttpTestServer.h"

#include <QTcpSocket>

namespace testing_support {

HttpTestServer::HttpTestServer(QObject* parent) : QObject(parent)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::onConnection);
}

void HttpTestServer::onConnection()
{
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto buf = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
            *buf += s->readAll();
            int end = buf->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QByteArray head = buf->left(end);
            qsizetype len = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    len = line.mid(15).trimmed().toLongLong();
            }
            // A body may arrive in several pieces; wait for the announced length, counting the 4
            // bytes of the blank line.
            if (buf->size() < end + 4 + len)
                return;
            requestLine_ = head.left(head.indexOf("\r\n"));
            headers_ = head;
            lastBody_ = buf->mid(end + 4, len);
            ++requests_;
            // The request is already recorded and counted, and the connection stays open.
            if (silent_)
                return;
            QByteArray resp = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: text/html\r\n"
                              "Content-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n"
                              + body_;
            s->write(resp);
            s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

} // namespace testing_support
