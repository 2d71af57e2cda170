# Precompiled headers. Most of a file's compile is the parse of Qt's headers
# (and, for a test, the test framework's): parsed once a layer and once for
# the tests, they are read back in each file instead.
#
# Only headers of Qt, the test framework and the standard library go in: a
# header of our own would hide a missing #include and the layer rule
# (scripts/check-layers reads the #include lines, which these lists are not).
# The other compiler's parse (scripts/check-other-compiler) leaves them out,
# so that a file that forgets an #include still fails there.
#
# One header is compiled for the layers (rorizarur_core's) and one for the
# tests (test_support_platform's); every other target reuses one of them,
# which needs the same compiler flags. -DRORIZARUR_PCH=OFF builds without.
option(RORIZARUR_PCH "Precompile the headers of Qt and the test framework" ON)

set(RORIZARUR_PCH_LAYERS
  <algorithm> <cmath> <functional> <memory> <optional> <utility> <vector>
  <QtGlobal> <QString> <QStringList> <QList> <QVector> <QHash> <QSet> <QByteArray>
  <QPointer> <QTimer> <QFile> <QFileInfo> <QDir> <QLocale> <QCoreApplication>
  <QApplication> <QAction> <QMenu> <QDialog> <QFrame> <QLabel> <QLineEdit>
  <QPushButton> <QCheckBox> <QRadioButton> <QComboBox> <QKeyEvent>
  <QVBoxLayout> <QHBoxLayout> <QHeaderView> <QTableWidget> <QTabBar> <QAccessible>)
set(RORIZARUR_PCH_TESTS ${RORIZARUR_PCH_LAYERS} <gtest/gtest.h> <gmock/gmock.h> <QTest>)

# Gives `target` the precompiled headers of `kind` (LAYERS or TESTS): the
# first target of a kind compiles them, the others reuse that one.
function(rorizarur_precompile target kind)
  if(NOT RORIZARUR_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY RORIZARUR_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${RORIZARUR_PCH_${kind}})
    set_property(GLOBAL PROPERTY RORIZARUR_PCH_OWNER_${kind} ${target})
  endif()
endfunction()
