#pragma once
// Text in the code page of the Windows installations the program's files and
// peers come from (GBK, the simplified-Chinese ANSI code page).
#include <QByteArray>
#include <QString>
#include <optional>

// GBK bytes to text; nullopt when the bytes are not valid GBK.
std::optional<QString> DecodeGbk(const QByteArray& bytes);
// Text to GBK bytes; characters GBK lacks become "?".
QByteArray EncodeGbk(const QString& text);
// True when the bytes are valid UTF-8.
bool IsValidUtf8(const QByteArray& bytes);
// UTF-8 when valid, otherwise GBK (and Latin-1 as the last resort), so that
// files written by this program and by Windows installations both read.
QString DecodeUtf8OrGbk(const QByteArray& bytes);
