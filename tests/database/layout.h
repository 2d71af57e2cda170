#pragma once
// A readable form of a table layout, so that a failing comparison shows the
// difference.

#include "database/schema.h"

#include <QStringList>
#include <string>

inline std::string describe(const dbschema::Table& t) {
    QStringList fields;
    for (const dbschema::Field& f : t.fields)
        fields << QStringLiteral("%1:%2:%3%4").arg(f.name.toLower()).arg(static_cast<int>(f.kind)).arg(f.size).arg(f.allowEmpty ? "" : ":noempty");
    QStringList indexes;
    for (const dbschema::Index& i : t.indexes)
        indexes << QStringLiteral("%1(%2)%3").arg(i.name.toLower(), i.fields.join(u',').toLower(), i.primary ? QStringLiteral("P") : QString());
    indexes.sort();
    return (t.name.toLower() + QStringLiteral(" [") + fields.join(u' ') + QStringLiteral("] {") + indexes.join(u' ') + u'}').toStdString();
}
