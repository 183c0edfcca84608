#pragma once
// The record set's own helpers for the kinds of values, shared by its files
// (TRecordSet*.cpp); nothing else includes this.
#include "core/db/Money.h"
#include "core/db/Schema.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace record_set {

inline bool isIntegerKind(TFieldKind k) { return k == TFieldKind::Integer || k == TFieldKind::AutoInc; }

inline bool isIntegral(int t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

inline bool isFloating(int t) { return t == QMetaType::Double || t == QMetaType::Float; }

inline QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

inline QVariant moneyVar(Money m) { return QVariant::fromValue(m); }

} // namespace record_set
