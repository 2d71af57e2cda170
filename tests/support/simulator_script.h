#pragma once
// The workstation simulator built beside the tests, and a script for it.

#include <QByteArray>
#include <QString>

// The simulator's path, or an empty text when it was not built.
QString simulatorTool();

// Writes `lines` as a script in `folder`; its path, or an empty text when it
// could not be written.
QString writeSimulatorScript(const QString& folder, const QByteArray& lines);
