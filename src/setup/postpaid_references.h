#pragma once
// The post-paid group of the service-mode page: the reference tariffs ticked
// and ordered in a list (each change written to the table at once, one
// transaction each), the bounds of the base increment and of the minimum
// billed time that the references set, and the end-increment label. The
// mode buttons and the pickers' values are the options dialog's (Save).

#include <QObject>

class frmOptions;

// State of the group, kept from one opening of the dialog to the next.
struct PostpaidState {
    bool blnPostpaidFilling = false;
    bool blnPostpaidRefill = false;
    qint32 lngPostpaidSelectedId = -1;
    double dtePostpaidMaxBaseIncr = 0;  // the shortest reference's time; 0 without
    double dtePostpaidMaxMinTime = 0;   // the first reference's time; 0 without
};
extern PostpaidState postpaidState;

class PostpaidReferences : public QObject {
    Q_OBJECT
public:
    explicit PostpaidReferences(frmOptions& dialog);

    void subInitPostpaidSs();
    void subInitPostpaidSsEndIncrLbl();
    void subFillPostpaidRecharges();

    void lstPostpaidSsRecharges_Click();
    void lstPostpaidSsRecharges_ItemCheck(int index);
    void udPostpaidSsRecharges_Change(int value);
    void dtpPostpaidSsBaseIncr_Change();
    void dtpPostpaidSsMinTime_Change();
    void dtpPostpaidSsEndIncr_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the spinner without running its change handler.
    void placeSpinner(int minimum, int value);

    frmOptions& d;
};
