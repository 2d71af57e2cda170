#pragma once
// What the options tests share: the settings of a new installation loaded
// from a temporary environment, an open database keyed with a password,
// recorders on the dialog's hooks, and a dialog opened as the main window's
// menu would open it (without waiting in its event loop).

#include "options/frm_options.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class QLineEdit;
class QWidget;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new dialog, loaded and shown.
    std::unique_ptr<frmOptions> openDialog();
    // Loads the settings of the machine hive into memory again.
    static void reloadSettings();
    // The control's own enabled state, whatever its page shows.
    static bool enabled(const QWidget* control);
    // Moves the focus into the box and out again, as the operator does.
    static void leave(frmOptions& dialog, QLineEdit* box);

    TempEnv env;
    std::unique_ptr<TestDatabase> db;
    QStringList calls;  // the hooks called, in order
};
