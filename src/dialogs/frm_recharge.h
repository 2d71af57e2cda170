#pragma once
// The recharge dialog: sells one tariff, once or several times, to a card
// (type 1, objSelectedCard), a member account (type 2, objSelectedClient) or
// the pre-paid balance of a running self-service session (type 3,
// objSelectedClient pointed at that workstation's record). The opener loads
// it, sets the type, shows it modally and refreshes its view afterwards.
//
// While it is loaded blnRechargeOpen is set and dialoghooks::unloadRecharge
// closes it; that may come at any point where events run (the paid-total
// pass, a bonus box): the dialog then ends its modal display, and a handler
// still running finishes on the values it holds.

#include "core/control_array.h"
#include "core/records.h"
#include "dialogs/dialog_support.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class FlexGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UpDown;

class frmRecharge : public QDialog {
    Q_OBJECT
public:
    explicit frmRecharge(QWidget* owner = nullptr);
    ~frmRecharge() override;

    void subSetRechargeType(qint32 type);
    Q_INVOKABLE void subLocalizeInterface();
    // The preview of the chosen tariff in the chosen quantity.
    void subUpdateUI();

    QLabel* lblCrdID;
    QLabel* lblCrdCredit;
    QLabel* lblCrdDteCreation;
    QLabel* lblCrdDteExpiry;
    FlexGrid* fxgRecharges;
    QLabel* lblRechargeCaption;
    QLabel* lblRechargePrice;
    QLabel* lblRechargeValidity;
    QLabel* lblRechargeCredit;
    QLabel* lblRechargeCreditNew;
    QLabel* lblCrdDteExpiryNew;
    QLineEdit* txtQuantity;
    UpDown* udQuantity;
    QPushButton* cmdCrdRecharge;
    QPushButton* cmdCancel;
    QTimer tmrUpdateCard;
    ControlArray<QLabel> lbl;  // 0 to 12
    QFrame* shp3;              // the frame the grid fills

    // Event handlers, under the window's names.
    void cmdCrdRecharge_Click();
    void cmdCancel_Click();
    void fxgRecharges_Click();
    void fxgRecharges_DblClick(int column);  // a double click on the header row
    void fxgRecharges_RowColChange();
    void tmrUpdateCard_Timer();
    void txtQuantity_Change();
    void txtQuantity_LostFocus();
    void udQuantity_Change();

    // What the sale and the tests read.
    qint32 rechargeType() const { return rechargeType_; }
    qint32 selectedRow() const { return selectedRow_; }
    double paidTotal() const { return paidTotal_; }
    qint32 sortOrder() const { return sortOrder_; }
    double newCredit() const { return newCredit_; }
    double newExpiry() const { return newExpiry_; }
    bool activated() const { return activated_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chosen {
        QString caption;
        double time = 0;
        float price = 0;
        qint32 validity = 0;
        qint16 validityType = 0;
        bool unlimited = false;
    };

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void subFillRecharges();
    void design();
    void showAccount();
    void showsAccount(const clsCard& card, const clsClient& account);
    void computePaidTotal();
    void sellUnits(qint32 units);
    void showPrice();
    // A number within the spinner's limits goes into the spinner; any other
    // number (and, with `noNumberToo`, a box that holds none) is set back to
    // the spinner's value. True when the box's text was changed. Leaving
    // the box settles numbers only; the sale settles an empty box too.
    bool settleQuantity(bool noNumberToo);
    double currentCredit() const;
    double currentExpiry() const;
    bool expiryShown() const;

    qint32 rechargeType_ = 0;
    std::shared_ptr<clsCard> card_;
    std::shared_ptr<clsClient> account_;
    QVector<dialogs::Tariff> rows_;  // element i - 1 is grid row i
    qint32 selectedRow_ = 0;
    Chosen chosen_;
    double paidTotal_ = 0;
    double newCredit_ = 0;
    double newExpiry_ = 0;
    qint32 sortOrder_ = 1;
    bool activationScheduled_ = false;
    bool activated_ = false;  // the activation has run
    bool unloaded_ = false;
    bool inRowChange_ = false;
};
