#pragma once
// Fetching a backup file from the hosted server over its line protocol
// (TCP, lines ended by CR LF): the client sends the file's name (UTF-8),
// reads the payload size N as a decimal line, then repeatedly sends the
// number of bytes received so far and reads the next min(N - received,
// 32768) bytes, until N bytes are in; it ends with the line "END". The
// payload is a 4-byte little-endian length L followed by one zlib stream
// that inflates to exactly L bytes.
//
// The payload is inflated while it arrives and written to a temporary file
// in the target's folder, which takes the target's name only when exactly
// L bytes were inflated and the stream ended with the last payload byte; on
// any error no file is left behind. Every wait is bounded. The calls keep
// the interface painting (window messages are processed while waiting).
//
// Under a current work (core/Progress.h) the download counts its bytes
// there (the payload size as the total) and stops at 取消 with ECancelled,
// leaving no file behind and a file of the target's name as it was.
#include <QString>
#include <exception>
#include <functional>

class EDownloadError : public std::exception {
public:
    explicit EDownloadError(QString message);
    const QString& Message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString msg_;
    QByteArray utf8_;
};

struct TDownloadSettings {
    QString host;
    quint16 port = 9925;
    int connectTimeoutMs = 15000;
    int readTimeoutMs = 60000;            // longest silence of the server
    qint64 maxPayload = 2147483647;       // largest size N accepted
    qint64 maxFileSize = 2147483647;      // largest length L accepted
};

class TBackupDownload {
public:
    static constexpr int ChunkSize = 32768;

    explicit TBackupDownload(TDownloadSettings settings);

    // The size N once it is known (the progress bar's maximum), then the
    // byte count of each chunk received.
    std::function<void(qint64 size)> onSize;
    std::function<void(qint64 count)> onChunk;

    // Downloads the server file `serverFileName` (its name without folder)
    // into `target`, replacing a file of that name. Raises EDownloadError
    // with the text to show.
    void Run(const QString& serverFileName, const QString& target);

private:
    TDownloadSettings s_;
};
