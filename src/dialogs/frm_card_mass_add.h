#pragma once
// The batch card generation dialog: ready or pending cards, with or without
// a tariff, how many, their type and comment, and a number list or card
// sheets. It remembers each user's last choices (user settings section
// "Card Generation", saved by a completed batch).

#include "core/control_array.h"
#include "dialogs/card_batch.h"
#include "dialogs/dialog_support.h"

#include <QDialog>
#include <QVector>

class FlexGrid;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDown;

// True from the dialog's load to its unload.
extern bool blnCardMassAddOpen;

class frmCardMassAdd : public QDialog {
    Q_OBJECT
public:
    explicit frmCardMassAdd(QWidget* owner = nullptr);
    ~frmCardMassAdd() override;

    Q_INVOKABLE void subLocalizeInterface();
    // Esc and the window's close; nothing while a batch runs.
    void reject() override;

    QRadioButton* optCrdCreateEnabled;
    QRadioButton* optCrdCreatePending;
    QRadioButton* optRecharge;
    QRadioButton* optNoRecharge;
    FlexGrid* fxgRecharges;
    QLineEdit* txtCardQuantity;
    UpDown* udCardQuantity;
    QComboBox* cmbCrdType;
    QLineEdit* txtCrdComment;
    QRadioButton* optCrdNumList;
    QRadioButton* optCrdNumTemplate;
    QLineEdit* txtCrdListPath;
    QPushButton* cmdCrdListPath;
    QLineEdit* txtCrdTemplatePath;
    QPushButton* cmdCrdTemplatePath;
    QPushButton* cmdGenerate;
    QPushButton* cmdCancel;
    ControlArray<QLabel> lbl;  // 0 to 5, 19, 20
    QFrame* shp3;

    // Event handlers, under the window's names.
    void cmdGenerate_Click();
    void cmdCancel_Click();
    void cmdCrdListPath_Click();
    void cmdCrdTemplatePath_Click();
    void fxgRecharges_RowColChange();
    void fxgRecharges_Click();
    void optRecharge_Click();
    void optNoRecharge_Click();
    void optCrdNumList_Click();
    void optCrdNumTemplate_Click();
    void txtCardQuantity_LostFocus();
    void udCardQuantity_Change();

    // The tariff the batch would use (row 0: none).
    const dialogs::SelectedTariff& selectedTariff() const { return selected_; }
    bool activated() const { return activated_; }
    // The cards of the last batch, in the order made.
    const QList<qint32>& madeNumbers() const { return made_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void design();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void subFillRecharges();
    void selectRow(int row);
    void saveChoices();
    void settleQuantity();
    dialogs::BatchChoices choices() const;

    QWidget* body_;
    QVector<dialogs::Tariff> rows_;  // element r - 1 is grid row r
    dialogs::SelectedTariff selected_;
    bool tariffLoaded_ = false;  // selected_ holds the values of its row
    bool inRowChange_ = false;
    bool activationScheduled_ = false;
    bool activated_ = false;  // the activation has run
    bool unloaded_ = false;
    bool batchRunning_ = false;  // Esc and the window's close wait for its end
    QString listTitle_, listPrompt_;
    QList<qint32> made_;
};
