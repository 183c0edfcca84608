#include "core/Common.h"

#include <QRegularExpression>

bool IsValidIP(const QString& text)
{
    static const QRegularExpression sep(QStringLiteral("[.\\r\\n]"));
    const QStringList parts = text.split(sep, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        QString p = parts[i];
        int k = 0;
        while (k < p.size() && p[k] == u' ')
            ++k;
        p = p.mid(k);
        if (p.isEmpty() || p.size() > 3)
            return false;
        int v = 0;
        for (QChar c : p) {
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        if (v > 255 || (i == 0 && v == 0))
            return false;
    }
    return true;
}
