#pragma once
// A query's binds as one line of text, for comparing with an expected
// line: "name=value" in name order, date-times as "yyyy-MM-dd hh:mm:ss".
#include "core/db/TAdoConnection.h"

#include <QDateTime>
#include <QStringList>

namespace testing_support {

inline QString BindsText(const TParams& params)
{
    QStringList out;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QVariant& v = it.value();
        const QString text = v.typeId() == QMetaType::QDateTime
                                 ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                 : v.toString();
        out << it.key() + u'=' + text;
    }
    return out.join(u' ');
}

} // namespace testing_support
