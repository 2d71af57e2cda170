/*
 * Builds the options dialog's table of settings, one `OptionRow` per setting. Each row names its
 * control, settings section and value name, plus a load step and order. Its load function copies a
 * global into the control with that control's signals blocked. Its convert function reads and
 * checks the control, then returns a `Commit` that later assigns the global. Converting throws an
 * `AppError` on bad input before any global changes, which lets a caller convert all rows first
 * and commit only when every one succeeded. Helpers translate between locale number text and
 * floats, and between day fractions and `QTime`.
 */
#include "options/options_model.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "options/frm_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <cmath>
#include <limits>

namespace optionsmodel {

// Finds the shortest text that reads back as exactly the same float. Plain values try 0 to 13
// fixed decimals; others try 1 to 9 significant digits in `'g'` form. For example, 0.1f stops at
// one decimal, "0.1", because `toFloat("0.1")` equals 0.1f. If no width round-trips, the last one
// tried stands.
QString localeNumberText(float value) {
    QString text;
    // Plain decimals (10, not 1e+01) for every amount a café types; only
    // numbers beyond those take the exponent form.
    const bool plain = std::isfinite(value) && (value == 0 || (std::fabs(value) >= 1e-4f && std::fabs(value) < 1e9f));
    for (int digits = plain ? 0 : 1; digits <= (plain ? 13 : 9); ++digits) {
        text = plain ? QString::number(double(value), 'f', digits) : QString::number(double(value), 'g', digits);
        // Compared before the decimal point is localized, because `QString::toFloat` reads "." as
        // the decimal mark.
        if (text.toFloat() == value) break;
    }
    const QString point = QLocale().decimalPoint();
    // Only the decimal point needs swapping, since `'f'` and `'g'` output carries no group
    // separators.
    if (point != QLatin1String(".")) text.replace(u'.', point);
    return text;
}

// Returns false for blank, unreadable or non-finite text, and leaves `*value` untouched then.
// `value` may be null to test the text alone.
bool readLocaleNumber(const QString& text, double* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // The locale's own marks only: a second reading with "." as the decimal
    // mark would take "5.000" for five where "." groups the thousands.
    QLocale locale;
    // Group separators are accepted, so in a locale where "." groups thousands, "5.000" reads as
    // 5000.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(d)) return false;
    if (value) *value = d;
    return true;
}

// Keeps only the fraction of the day and rounds it to whole seconds. For example, 1.5 gives 12:00
// and -0.25 gives 18:00, since -0.25 minus floor(-0.25) is 0.75. NaN or infinity gives midnight.
QTime dayToTime(double day) {
    if (!std::isfinite(day)) day = 0;
    double fraction = day - std::floor(day);
    qint64 seconds = std::llround(fraction * 86400.0);
    // A fraction within half a second of a whole day rounds to 86400, which is not a valid time of
    // day, so it wraps to midnight.
    if (seconds >= 86400) seconds = 0;
    return QTime::fromMSecsSinceStartOfDay(int(seconds * 1000));
}

// Integer division keeps whole seconds and drops the milliseconds before dividing by 86400. For
// example, 06:00:00 gives 0.25, and an invalid time gives 0.
double timeToDay(const QTime& time) { return (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0) / 86400.0; }

namespace {

using Commit = std::function<void()>;

// Both throwers raise an `AppError` with "frmOptions" as its source: 13 for text that cannot be
// read, 381 for a list with nothing selected.
[[noreturn]] void typeMismatch(const QString& what) {
    throw AppError(13, QStringLiteral("Type mismatch: %1").arg(what), QStringLiteral("frmOptions"));
}
[[noreturn]] void noSelection(const QString& control) {
    throw AppError(381, QStringLiteral("Invalid property array index: %1 has no selected entry").arg(control),
                   QStringLiteral("frmOptions"));
}

// A whole number as typed: blanks around it are allowed, nothing else.
qint64 wholeNumber(const QString& text, qint64 minimum, qint64 maximum, const QString& control) {
    // `toLongLong` takes digits with an optional sign only. After trimming, " 12 " passes, but
    // "3.0" and "1,000" throw 13. A number outside [minimum, maximum] throws 6.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) typeMismatch(control);
    if (n < minimum || n > maximum) throw AppError(6, QStringLiteral("Overflow: %1").arg(control), QStringLiteral("frmOptions"));
    return n;
}

// A magnitude beyond the largest float throws 6 instead of becoming infinity in the cast. A
// smaller value may still round when narrowed to float.
float singleNumber(const QString& text, const QString& control) {
    double d = 0;
    if (!readLocaleNumber(text, &d)) typeMismatch(control);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        throw AppError(6, QStringLiteral("Overflow: %1").arg(control), QStringLiteral("frmOptions"));
    return float(d);
}

// Also puts the path in the tooltip and moves the cursor to the end, so a long path shows its
// tail.
void showPath(QLineEdit* box, const QString& path) {
    box->setText(path);
    box->setToolTip(path);
    box->setCursorPosition(int(box->text().size()));
}

// A list entry: its shown text, and the code stored as its item data.
struct Entry {
    QString text;
    int code;
};

// Clears the list first. Codes become item data, which `findData` and `currentData` read back.
void fillCodes(QComboBox* list, const std::vector<Entry>& entries) {
    list->clear();
    for (const Entry& e : entries) list->addItem(e.text, e.code);
}

// The first entry whose code is the value; else the fallback position.
void selectCode(QComboBox* list, int code, int fallback) {
    // `findData` gives -1 when no entry has the code, and then the fallback position is selected
    // instead.
    const int found = list->findData(code);
    list->setCurrentIndex(found >= 0 ? found : fallback);
}

// Throws 381 when nothing is selected, so no code is taken from an empty selection. The code is
// narrowed to 16 bits.
qint16 selectedCode(QComboBox* list) {
    if (list->currentIndex() < 0) noSelection(list->objectName());
    return qint16(list->currentData().toInt());
}

QString res(qint32 number) { return modFunctions::funLoadResString(number); }

// Appends rows to the caller's vector. The typed helpers capture the control pointer and a
// reference to the global, so both must outlive the rows.
class Builder {
public:
    explicit Builder(std::vector<OptionRow>& rows) : rows_(rows) {}

    OptionRow& add(QWidget* control, const QString& section, const QString& value, int step, int order,
                   std::function<void()> load, std::function<Commit()> convert) {
        // The row keeps the control's object name, not the pointer; a null control gives an empty
        // name.
        OptionRow r;
        r.control = control ? control->objectName() : QString();
        r.section = section;
        r.value = value;
        r.loadStep = step;
        r.loadOrder = order;
        // Every load runs with its own control's signals blocked, so filling it fires none of the
        // dialog's change handlers. Other controls a load touches are not blocked by this.
        r.load = [control, load = std::move(load)] {
            const QSignalBlocker quiet(control);
            load();
        };
        r.convert = std::move(convert);
        rows_.push_back(std::move(r));
        // The returned reference points into the vector and lasts only until the next `push_back`
        // reallocates it.
        return rows_.back();
    }

    // Checked means the global is exactly 1; any other stored value shows as unchecked, and saving
    // writes 0 or 1.
    void check(QCheckBox* box, const QString& section, const QString& value, qint16& global, int step, int order) {
        add(box, section, value, step, order, [box, &global] { box->setChecked(global == 1); },
            [box, &global] {
                const qint16 v = box->isChecked() ? 1 : 0;
                // The control is read now, during convert; the returned `Commit` only assigns the
                // captured value later.
                return Commit([&global, v] { global = v; });
            });
    }

    void text(QLineEdit* box, const QString& section, const QString& value, QString& global, int step, int order) {
        add(box, section, value, step, order, [box, &global] { box->setText(global); },
            [box, &global] { return Commit([&global, v = box->text()] { global = v; }); });
    }

    // Like `text`, but shown through `showPath`; the saved value is the box text as it stands.
    void path(QLineEdit* box, const QString& section, const QString& value, QString& global, int step, int order) {
        add(box, section, value, step, order, [box, &global] { showPath(box, global); },
            [box, &global] { return Commit([&global, v = box->text()] { global = v; }); });
    }

    template <class Int>
    void spin(UpDown* spinner, const QString& section, const QString& value, Int& global, int step, int order) {
        // `Int` is the global's own integer type: it goes to the spinner as int and comes back
        // cast to `Int`.
        add(spinner, section, value, step, order, [spinner, &global] { spinner->setValue(int(global)); },
            [spinner, &global] { return Commit([&global, v = Int(spinner->value())] { global = v; }); });
    }

    void time(QTimeEdit* picker, const QString& section, const QString& value, double& global, int step, int order) {
        add(picker, section, value, step, order, [picker, &global] { picker->setTime(dayToTime(global)); },
            [picker, &global] { return Commit([&global, v = timeToDay(picker->time())] { global = v; }); });
    }

    // The entries are built on each load, not when the table is built, so their resource texts are
    // read at load time.
    void code(QComboBox* list, const QString& section, const QString& value, qint16& global, int step, int order,
              std::function<std::vector<Entry>()> entries, int fallback) {
        add(list, section, value, step, order,
            [list, &global, entries = std::move(entries), fallback] {
                fillCodes(list, entries());
                // The preset entry stays when no entry carries the stored code.
                list->setCurrentIndex(fallback);
                // For example, in the URL time-span list a stored 6 selects the third entry. A
                // stored 3 matches none, so index 1 stays selected.
                selectCode(list, global, fallback);
            },
            [list, &global] { return Commit([&global, v = selectedCode(list)] { global = v; }); });
    }

    // A single-precision amount typed in the user's locale.
    void amount(QLineEdit* box, const QString& section, const QString& value, float& global, int step, int order) {
        // Shown with `localeNumberText` and read back with `singleNumber`, so a value saved
        // unchanged reads back equal in the same locale.
        add(box, section, value, step, order, [box, &global] { box->setText(localeNumberText(global)); },
            [box, &global] { return Commit([&global, v = singleNumber(box->text(), box->objectName())] { global = v; }); });
    }

    // Option buttons whose index is the stored value; none selected keeps it.
    void optionIndex(ControlArray<QRadioButton>& options, const QString& section, const QString& value, qint16& global,
                     int step, int order) {
        // The row is named after the first index the array lists, so the array must hold at least
        // one button.
        QRadioButton* first = options[options.indexes().first()];
        add(first, section, value, step, order,
            [&options, &global] {
                for (QRadioButton* b : options) {
                    const QSignalBlocker quiet(b);
                    // Each button is checked only when its index is the stored value; a button is
                    // never checked for a value with no button of that index.
                    b->setChecked(options.contains(global) && b == options[global]);
                }
            },
            [&options, &global] {
                // The first checked button in iteration order gives its index. With none checked,
                // the `Commit` does nothing and the stored value stays.
                for (auto it = options.begin(); it != options.end(); ++it)
                    if (it.value()->isChecked()) return Commit([&global, v = qint16(it.key())] { global = v; });
                return Commit([] {});
            });
    }

private:
    std::vector<OptionRow>& rows_;
};

}  // namespace

// Rows are appended in the order written here, while `loadStep` and `loadOrder` carry their load
// sequence. Every closure holds `d` by reference, so the dialog must outlive the returned table.
std::vector<OptionRow> buildTable(frmOptions& d) {
    std::vector<OptionRow> rows;
    Builder b(rows);
    // The settings section names as stored; each doubled backslash in a literal is one backslash
    // in the name.
    const QString G = QStringLiteral("General"), W = QStringLiteral("Workstations"), L = QStringLiteral("Workstations\\Locks"),
                  DB = QStringLiteral("DB"), S = QStringLiteral("Server"), Ca = QStringLiteral("Cards"),
                  Cl = QStringLiteral("Clients"), P = QStringLiteral("Postpaid Selfservice"), R = QStringLiteral("Time ratios"),
                  M = QStringLiteral("Workstations\\Messages"), I = QStringLiteral("Internet connection testing"),
                  St = QStringLiteral("Stats"), MP = QStringLiteral("Workstations\\Message paths"),
                  SC = QStringLiteral("Session Cleanup"), SB = QStringLiteral("Session Batch"),
                  K = QStringLiteral("Disconnected Killed Apps");

    // 1. The number of workstation places; the days in a month.
    b.add(d.udNberWorkstations, QString(), QStringLiteral("Number of workstations"), 6, 1,
          [&d] {
              // The maximum first: a count above it is shown at the maximum.
              d.udNberWorkstations->setRange(1, std::max<int>(1, conConstRecord.srvMaxNumWksns));
              // The range set just above never empties: `std::max` makes it 1 to 1 when the stored
              // maximum is 0 or less.
              d.udNberWorkstations->setValue(lngWorkstationCount);
          },
          [&d] { return Commit([v = qint32(d.udNberWorkstations->value())] { lngWorkstationCount = v; }); });
    // The day count is shown as the picker's minimum date plus count-1 days, and saving reads
    // `day()`. For example, with a minimum of 1 January, 30 shows as 30 January and reads back as
    // 30. The round trip holds only while the minimum is the first of a month long enough for the
    // count.
    b.add(d.dtpNumDaysInMonth, G, QStringLiteral("Number of days in month"), 6, 3,
          [&d] { d.dtpNumDaysInMonth->setDate(d.dtpNumDaysInMonth->minimumDate().addDays(intDaysInMonth - 1)); },
          [&d] { return Commit([v = qint16(d.dtpNumDaysInMonth->date().day())] { intDaysInMonth = v; }); });

    // 2. Time ratios: shown by the spinners, saved from the boxes beside them.
    const auto ratio = [&](UpDown* spinner, QLineEdit* box, const QString& value, qint16& global, int order) {
        // Loads through the spinner but converts the text box beside it. What is typed in the box
        // is saved, after a check that it fits 16 bits.
        b.add(spinner, R, value, 6, order, [spinner, &global] { spinner->setValue(global); },
              [box, &global] {
                  // For example, "40000" throws 6, while "-5" is stored as -5.
                  const qint16 v = qint16(wholeNumber(box->text(), -32768, 32767, box->objectName()));
                  return Commit([&global, v] { global = v; });
              });
    };
    ratio(d.udDisconConRatio, d.txtDisconConRatio, QStringLiteral("Disconnected/connected"), intRatioDisconnected, 4);
    ratio(d.udOffPeak, d.txtOffPeak, QStringLiteral("Off peak ratio"), intRatioOffPeak, 5);
    b.time(d.dtpOffPeakHourStart, R, QStringLiteral("Off peak Start time"), dblOffPeakStart, 6, 6);
    b.time(d.dtpOffPeakHourStop, R, QStringLiteral("Off peak Stop time"), dblOffPeakStop, 6, 7);

    // 3. The database.
    b.path(d.txtDBPath, DB, QStringLiteral("Path"), strDBPath, 8, 1);
    b.path(d.txtDBBackupPath, DB, QStringLiteral("Backup Path"), strDBBackupPath, 8, 2);
    b.text(d.txtDBPasswd, DB, QStringLiteral("Password"), strDBPassword, 8, 3);
    b.check(d.chkBackupDB, DB, QStringLiteral("Backup"), intDBBackup, 8, 4);
    b.check(d.chkBackupDBSendToWksn, DB, QStringLiteral("Backup to workstation"), intDBBackupToWksn, 8, 5);
    b.check(d.chkCompactDB, DB, QStringLiteral("Compact as shutdown"), intDBCompact, 8, 6);

    // 4. The server.
    b.add(d.optWksnCnxAuto, S, QStringLiteral("Automatic workstation connection"), 9, 1,
          [&d] {
              // The row's own blocker covers only the automatic button; the manual one is set as
              // well, so it is blocked here.
              const QSignalBlocker quiet(d.optWksnCnxManual);
              d.optWksnCnxAuto->setChecked(blnAutoWksnConnection);
              d.optWksnCnxManual->setChecked(!blnAutoWksnConnection);
          },
          [&d] { return Commit([v = d.optWksnCnxAuto->isChecked()] { blnAutoWksnConnection = v; }); });
    // Shown as a decimal number; saving accepts any whole number within the 32-bit range.
    b.add(d.txtPortNum, S, QStringLiteral("Port"), 9, 2, [&d] { d.txtPortNum->setText(QString::number(lngServerPort)); },
          [&d] {
              const qint32 v = qint32(wholeNumber(d.txtPortNum->text(), std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max(), QStringLiteral("txtPortNum")));
              return Commit([v] { lngServerPort = v; });
          });
    // Each entry's item data is an index into `udtAdapterList`; an index outside that list throws
    // 9.
    b.add(d.cmbBindInterface, S, QStringLiteral("Mac address"), 5, 1, [&d] { d.fillAdapterList(); },
          [&d] {
              // Without an adapter in the list the setting stays as it is.
              if (d.cmbBindInterface->count() == 0 || d.udtAdapterList.isEmpty()) return Commit([] {});
              if (d.cmbBindInterface->currentIndex() < 0) noSelection(QStringLiteral("cmbBindInterface"));
              const int adapter = d.cmbBindInterface->currentData().toInt();
              if (adapter < 0 || adapter >= d.udtAdapterList.size())
                  throw AppError(9, QStringLiteral("Subscript out of range"), QStringLiteral("frmOptions"));
              // The MAC address is copied while converting, so the `Commit` no longer reads the
              // adapter list.
              return Commit([mac = d.udtAdapterList[adapter].MacAddress] { strServerMacAddress = mac; });
          });

    // 5. Money and language.
    b.text(d.txtMonSymbol, G, QStringLiteral("Monetary symbol"), strMonetarySymbol, 9, 3);
    b.text(d.txtMonFormat, G, QStringLiteral("Monetary format"), strMonetaryFormat, 9, 4);
    // Each entry's item data is a column of `strLangPacks`. Entry 0 of the column is saved as the
    // language, and entry 3, read as a 16-bit whole number, as its charset. A column with fewer
    // than four entries throws 9.
    b.add(d.cmbLanguage, G, QStringLiteral("Interface Language"), 15, 1, [&d] { d.fillLanguageList(); },
          [&d] {
              if (d.cmbLanguage->currentIndex() < 0) noSelection(QStringLiteral("cmbLanguage"));
              const int column = d.cmbLanguage->currentData().toInt();
              if (column < 0 || column >= d.strLangPacks.size() || d.strLangPacks[column].size() < 4)
                  throw AppError(9, QStringLiteral("Subscript out of range"), QStringLiteral("frmOptions"));
              const QString language = d.strLangPacks[column][0];
              const qint16 charset = qint16(wholeNumber(d.strLangPacks[column][3], -32768, 32767, QStringLiteral("charset")));
              // Both globals are assigned in one `Commit`, so they change together or not at all.
              return Commit([language, charset] {
                  strInterfaceLanguage = language;
                  intInterfaceLanguageCharset = charset;
              });
          });

    // 6. Workstation messages.
    b.check(d.chkMsgCard, M, QStringLiteral("Activate Card messages"), intCrdMsgActive, 7, 1);
    b.check(d.chkMsgSS, M, QStringLiteral("Activate Self service messages"), intSelfServMsgActive, 7, 2);
    b.spin(d.udMsg1CardMinutes, M, QStringLiteral("1st Card message delay"), intCrdMsgDelay1, 7, 3);
    b.spin(d.udMsg2CardMinutes, M, QStringLiteral("2st Card message delay"), intCrdMsgDelay2, 7, 4);
    b.amount(d.txtMsgSSAmount, M, QStringLiteral("Self service message balance delta"), sngSelfServMsgBalanceDelta, 7, 5);

    // 7. Usage modes. The two self-service switches are hidden and always
    // stored as 0; each switch enables its default button as it is filled.
    b.check(d.chkStartForceWksnsConnected, W, QStringLiteral("Start Force Connected"), intStartForceConnected, 11, 1);
    // Loading a switch also sets whether its default button, by index in `optUsageDefault`, is
    // enabled.
    const auto usage = [&](QCheckBox* box, const QString& value, qint16& global, int button, int order, bool storedAsZero) {
        b.add(box, W, value, 10, order,
              [&d, box, &global, button] {
                  box->setChecked(global == 1);
                  d.optUsageDefault[button]->setEnabled(box->isChecked());
              },
              [box, &global, storedAsZero] {
                  // Rows with `storedAsZero` write 0 whatever the box shows.
                  const qint16 v = storedAsZero ? 0 : (box->isChecked() ? 1 : 0);
                  return Commit([&global, v] { global = v; });
              });
    };
    usage(d.chkUsageSelfServicePostPaid, QStringLiteral("Activate Self Service"), intActivateSelfService, 1, 1, true);
    usage(d.chkUsageSelfServicePrePaid, QStringLiteral("Activate Self Service PrePaid"), intActivateSelfServicePrePaid, 5, 2,
          true);
    usage(d.chkUsageCards, QStringLiteral("Activate Cards"), intActivateCards, 2, 3, false);
    usage(d.chkUsageClients, QStringLiteral("Activate workstations"), intActivateClients, 4, 4, false);
    // Registered under default button 1. Loading checks the button whose index is the stored
    // default and leaves the others as they are.
    b.add(d.optUsageDefault[1], W, QStringLiteral("Usage Default"), 10, 5,
          [&d] {
              for (QRadioButton* o : d.optUsageDefault) {
                  const QSignalBlocker quiet(o);
                  if (d.optUsageDefault.contains(intUsageDefault) && o == d.optUsageDefault[intUsageDefault])
                      o->setChecked(true);
              }
          },
          [&d] {
              // Only buttons 1, 2, 4 and 5 count, and the first checked one in that order wins;
              // with none checked, 0 is stored.
              qint16 v = 0;
              for (int i : {1, 2, 4, 5})
                  if (d.optUsageDefault.contains(i) && d.optUsageDefault[i]->isChecked()) {
                      v = qint16(i);
                      break;
                  }
              return Commit([v] { intUsageDefault = v; });
          });

    // 8. Workstation behaviour.
    b.check(d.chkHideCardNum, W, QStringLiteral("Hide Card Number"), intHideCardNumber, 11, 2);
    b.check(d.chkEnableLoggingURLs, W, QStringLiteral("Log URLs"), intLogURLs, 11, 3);
    b.code(d.cmbURLtimespan, W, QStringLiteral("Logged URL time span"), intLoggedURLTimeSpan, 23, 1,
           [] {
               // The stored codes are 1, 2, 6, 12 and 0, in display order; fallback 1 is the
               // second entry.
               return std::vector<Entry>{{QStringLiteral("1 ") + res(10740), 1},
                                         {QStringLiteral("2 ") + res(10741), 2},
                                         {QStringLiteral("6 ") + res(10741), 6},
                                         {QStringLiteral("1 ") + res(10742), 12},
                                         {res(10743), 0}};
           },
           1);
    b.check(d.chkEnablePause, W, QStringLiteral("Enable Pause"), intEnablePause, 11, 4);
    b.add(d.cmbWksnDefaultState, W, QStringLiteral("Default state"), 11, 5,
          [&d] {
              fillCodes(d.cmbWksnDefaultState, {{res(10911), 2}, {res(10912), 3}});
              // Not matched by code: a stored 2 selects the first entry and any other value the
              // second, so saving turns that other value into 3.
              d.cmbWksnDefaultState->setCurrentIndex(intDefaultState == 2 ? 0 : 1);
          },
          [&d] { return Commit([v = selectedCode(d.cmbWksnDefaultState)] { intDefaultState = v; }); });
    b.code(d.cmbWksnDefaultMode, W, QStringLiteral("Default mode"), intDefaultMode, 23, 2,
           [] { return std::vector<Entry>{{res(10969), 1}, {res(10970), 0}}; }, 0);
    b.check(d.chkWksnLockdown, W, QStringLiteral("Modify Lockdown"), intModifyLockdown, 12, 1);
    b.spin(d.udFollowInterval, W, QStringLiteral("Follow Interval"), intFollowInterval, 6, 2);

    // 9. Lock-down choices.
    qint16* locks[] = {&intLockNoClose, &intLockNoAdminTools, &intLockNoCPL, &intLockDesktop,
                       &intLockNoFileSystemAccess, &intLockIE, &intLockNoCommonGroup};
    const char* lockNames[] = {"No Close", "No Admin tools", "No CPL", "Lock Desktop", "No File System Access",
                               "Lock IE", "No Common Group"};
    // The seven lock globals pair by index with `chkWksnLock[0..6]` and the value names, at orders
    // 2 to 8 of step 12.
    for (int i = 0; i < 7; ++i) b.check(d.chkWksnLock[i], L, QLatin1String(lockNames[i]), *locks[i], 12, 2 + i);
    b.add(d.cmbWksnLockDrives, L, QStringLiteral("No File System Access Type"), 12, 10,
          [&d] {
              d.cmbWksnLockDrives->clear();
              d.cmbWksnLockDrives->addItem(res(10902));
              // The second entry's text is resource 10903 filled with the pending drive set as
              // text.
              d.cmbWksnLockDrives->addItem(modFunctions::funLoadResString(
                  10903, frmOptions::funWksnLockDrivesStr(lngLockedDrivesPending)));
              // Matched by position: a stored 1 selects the second entry and any other value the
              // first. Saving stores the selected index.
              d.cmbWksnLockDrives->setCurrentIndex(intLockNoFileSystemAccessType == 1 ? 1 : 0);
          },
          [&d] {
              if (d.cmbWksnLockDrives->currentIndex() < 0) noSelection(QStringLiteral("cmbWksnLockDrives"));
              return Commit([v = qint16(d.cmbWksnLockDrives->currentIndex())] { intLockNoFileSystemAccessType = v; });
          });
    // Loading copies the saved drive set into the pending one, and saving copies the pending set
    // back as it was at convert time. This row's order, 9, is below the drive list's 10, whose
    // second entry shows the pending set.
    b.add(d.cmdWksnLockDrives, L, QStringLiteral("Locked Drives"), 12, 9, [] { lngLockedDrivesPending = lngLockedDrives; },
          [] { return Commit([v = lngLockedDrivesPending] { lngLockedDrives = v; }); });

    // 10. Cards.
    b.spin(d.udCrdPurgeDelta, Ca, QStringLiteral("Card purge delta"), intCrdPurgeDelta, 13, 1);
    b.check(d.chkCrdAutoPurge, Ca, QStringLiteral("Auto Card purge"), intCrdAutoPurge, 13, 2);
    b.spin(d.udCrdListFillInterval, Ca, QStringLiteral("List Update Interval"), intCrdListUpdateInterval, 13, 3);
    b.check(d.chkCrdBonus, Ca, QStringLiteral("Bonus active"), intCrdBonusActive, 13, 4);
    b.amount(d.txtCrdBonusThreshold, Ca, QStringLiteral("Bonus threshold"), sngCrdBonusThreshold, 13, 5);
    b.time(d.dtpCrdBonusTime, Ca, QStringLiteral("Bonus time"), dblCrdBonusTime, 13, 6);

    // 11. Members.
    b.check(d.chkCliEnableExpiry, Cl, QStringLiteral("Enable Expiry"), intCliEnableExpiry, 13, 7);
    b.check(d.chkCliAutoPurge, Cl, QStringLiteral("Auto Client purge"), intCliAutoPurge, 13, 12);
    b.spin(d.udCliListFillInterval, Cl, QStringLiteral("List Update Interval"), intCliListUpdateInterval, 13, 13);
    b.spin(d.udCliPurgeDelta, Cl, QStringLiteral("Client purge delta"), intCliPurgeDelta, 13, 11);
    b.check(d.chkCliBonus, Cl, QStringLiteral("Bonus active"), intCliBonusActive, 13, 8);
    b.amount(d.txtCliBonusThreshold, Cl, QStringLiteral("Bonus threshold"), sngCliBonusThreshold, 13, 9);
    b.time(d.dtpCliBonusTime, Cl, QStringLiteral("Bonus time"), dblCliBonusTime, 13, 10);

    // 12. The Internet connection test.
    b.check(d.chkCnxTesting, I, QStringLiteral("Activate testing"), intCnxTestActive, 14, 1);
    b.check(d.chkWksnNotification, I, QStringLiteral("Notify workstations"), intCnxTestNotify, 14, 2);
    b.text(d.txtTestServerName, I, QStringLiteral("Test server name"), strCnxTestServer, 14, 3);
    // Stored as the text it is, but only when it is a number: an empty box
    // would stop the connection test at its next set-up, after Save said
    // nothing of it.
    b.add(d.txtTestServerPort, I, QStringLiteral("Test server port"), 14, 4,
          [&d] { d.txtTestServerPort->setText(strCnxTestPort); },
          [&d] {
              // The number is only checked and its result dropped; the box text itself is stored,
              // untrimmed.
              wholeNumber(d.txtTestServerPort->text(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                          QStringLiteral("txtTestServerPort"));
              return Commit([v = d.txtTestServerPort->text()] { strCnxTestPort = v; });
          });

    // 13. Message and logo files.
    b.check(d.chkWksnMsgLogoUpload, W, QStringLiteral("Modify Msg and Logo Files"), intModifyMsgLogoFiles, 20, 1);
    b.path(d.txtPathBlocked, MP, QStringLiteral("Blocked"), strMsgPathBlocked, 20, 2);
    b.path(d.txtPathIntro, MP, QStringLiteral("Intro"), strMsgPathIntro, 20, 3);
    b.path(d.txtPathLogo, W, QStringLiteral("Logo path"), strLogoPath, 20, 4);
    b.path(d.txtPathNoCredit, MP, QStringLiteral("No credit"), strMsgPathNoCredit, 20, 5);
    b.path(d.txtPathSessionEnd, MP, QStringLiteral("Session end"), strMsgPathSessionEnd, 20, 6);
    b.path(d.txtPathSessionPaused, MP, QStringLiteral("Session paused"), strMsgPathSessionPaused, 20, 7);

    // 14. Statistics and card types.
    b.add(d.lstStatsTimes, St, QStringLiteral("Time intervals"), 18, 3,
          [&d] {
              d.lstStatsTimes->clear();
              // The stored intervals are day fractions as text; empty ones are skipped and the
              // rest shown as times.
              for (const QString& stored : arrStatsTimeIntervals)
                  if (!stored.isEmpty())
                      d.lstStatsTimes->addItem(modGlobalFunctions::funFormatTime(modGlobalFunctions::funStrToDbl(stored)));
          },
          [&d] {
              QStringList times;
              for (int i = 0; i < d.lstStatsTimes->count(); ++i) {
                  // Each entry must read as HH:mm:ss; one that does not throws 13 before any
                  // `Commit` exists.
                  const QTime t = QTime::fromString(d.lstStatsTimes->item(i)->text(), QStringLiteral("HH:mm:ss"));
                  if (!t.isValid()) typeMismatch(QStringLiteral("lstStatsTimes"));
                  times << modGlobalFunctions::funDblToStr(timeToDay(t));
              }
              return Commit([times] { arrStatsTimeIntervals = times; });
          });
    b.add(d.lstCardTypes, Ca, QStringLiteral("Card Types"), 19, 1,
          [&d] {
              d.lstCardTypes->clear();
              // The first item stands for the normal type and carries 1 in its user data, while
              // added types carry 0. Only items not marked 1 are saved, so the normal type is
              // never stored.
              auto* normal = new QListWidgetItem(res(10526));
              normal->setData(Qt::UserRole, 1);
              d.lstCardTypes->addItem(normal);
              for (const QString& type : arrCardTypes) {
                  if (type.isEmpty()) continue;
                  auto* item = new QListWidgetItem(type);
                  item->setData(Qt::UserRole, 0);
                  d.lstCardTypes->addItem(item);
              }
          },
          [&d] {
              QStringList types;
              for (int i = 0; i < d.lstCardTypes->count(); ++i)
                  if (d.lstCardTypes->item(i)->data(Qt::UserRole).toInt() != 1) types << d.lstCardTypes->item(i)->text();
              return Commit([types] { arrCardTypes = types; });
          });
    b.spin(d.udStatsGraphStart, St, QStringLiteral("Graph Start Time"), intGraphStartTime, 18, 1);
    b.spin(d.udStatsGraphStop, St, QStringLiteral("Graph Stop Time"), intGraphStopTime, 18, 2);

    // 15. Session clean-up. The home-page box shows the blank page; the
    // stored address is only its tooltip.
    b.check(d.chkSessClnAlignDesktopIcons, SC, QStringLiteral("Align Desktop Icons"), intCleanupAlignIcons, 21, 1);
    b.check(d.chkSessClnDeleteDocHistory, SC, QStringLiteral("Delete Document History"), intCleanupDocHistory, 21, 2);
    b.check(d.chkSessClnRestoreIEHomePage, SC, QStringLiteral("Restore IE Home Page"), intCleanupIEHomePage, 21, 4);
    b.path(d.txtSessClnRestoreBackgroundPath, SC, QStringLiteral("Restore Background Path"), strCleanupBackgroundPath, 21, 7);
    // Saving reads the path box of the order-7 row; a blank path stores 0 even when the box is
    // checked.
    b.add(d.chkSessClnRestoreBackground, SC, QStringLiteral("Restore Background"), 21, 3,
          [&d] { d.chkSessClnRestoreBackground->setChecked(intCleanupBackground == 1); },
          [&d] {
              // No background to restore without a picture.
              const qint16 v = d.txtSessClnRestoreBackgroundPath->text().isEmpty() ? 0
                                                                                     : (d.chkSessClnRestoreBackground->isChecked() ? 1 : 0);
              return Commit([v] { intCleanupBackground = v; });
          });
    b.add(d.txtSessClnRestoreIEHomePagePath, SC, QStringLiteral("Restore IE Home Page Path"), 21, 8,
          [&d] {
              QLineEdit* box = d.txtSessClnRestoreIEHomePagePath;
              // The box always loads the blank page, and saving stores the box text. An unedited
              // box therefore replaces the stored address with that page.
              box->setText(frmOptions::blankHomePage());
              box->setToolTip(strCleanupIEHomePagePath);
              box->setCursorPosition(int(box->text().size()));
          },
          [&d] { return Commit([v = d.txtSessClnRestoreIEHomePagePath->text()] { strCleanupIEHomePagePath = v; }); });
    b.check(d.chkSessClnRestoreIESettings, SC, QStringLiteral("Restore IE Settings"), intCleanupIESettings, 21, 5);
    b.check(d.chkSessClnRestoreIMs, SC, QStringLiteral("Restore IM Settings"), intCleanupIMSettings, 21, 6);

    // 16. Session batch files.
    b.check(d.chkSessBatchStart, SB, QStringLiteral("Enable Start Batch"), intBatchStartEnabled, 17, 1);
    b.path(d.txtSessBatchStart, SB, QStringLiteral("Start Batch Path"), strBatchStartPath, 17, 2);
    b.check(d.chkSessBatchEnd, SB, QStringLiteral("Enable End Batch"), intBatchEndEnabled, 17, 3);
    b.path(d.txtSessBatchEnd, SB, QStringLiteral("End Batch Path"), strBatchEndPath, 17, 4);
    b.code(d.cmbSessBatchStyle, SB, QStringLiteral("Window Style"), intBatchWindowStyle, 17, 5,
           [] { return std::vector<Entry>{{res(10877), 1}, {res(10878), 6}, {res(10879), 0}}; }, 0);

    // 17. Forbidden applications.
    b.add(d.lstKilledApps, K, QStringLiteral("Fobidden Apps"), 22, 1,
          [&d] {
              d.lstKilledApps->clear();
              for (const QString& name : arrForbiddenApps)
                  if (!name.isEmpty()) d.lstKilledApps->addItem(name);
          },
          [&d] {
              QStringList names;
              for (int i = 0; i < d.lstKilledApps->count(); ++i) names << d.lstKilledApps->item(i)->text();
              // An empty list is one empty name, stored as an empty text.
              if (names.isEmpty()) names << QString();
              return Commit([names] { arrForbiddenApps = names; });
          });
    b.check(d.chkForbidIE, K, QStringLiteral("Forbid IE"), intForbidIE, 22, 2);
    b.check(d.chkForbidMozilla, K, QStringLiteral("Forbid Mozilla"), intForbidMozilla, 22, 3);
    b.check(d.chkForbidNetscape, K, QStringLiteral("Forbid Netscqpe"), intForbidNetscape, 22, 4);
    b.check(d.chkForbidOE, K, QStringLiteral("Forbid OE"), intForbidOE, 22, 5);

    // 18. Post-paid billing.
    b.optionIndex(d.optPostpaidSsMode, P, QStringLiteral("Mode"), intPostPaidMode, 24, 1);
    b.optionIndex(d.optPostpaidSsModeRechSubMode, P, QStringLiteral("Sub Mode"), intPostPaidSubMode, 24, 2);
    b.time(d.dtpPostpaidSsEndIncr, P, QStringLiteral("End Time Increment"), dblPostPaidEndTimeIncrement, 24, 3);
    b.time(d.dtpPostpaidSsBaseIncr, P, QStringLiteral("Base Time Increment"), dblPostPaidBaseTimeIncrement, 24, 4);
    b.time(d.dtpPostpaidSsMinTime, P, QStringLiteral("Min Billed Time"), dblPostPaidMinBilledTime, 24, 5);
    b.time(d.dtpPostpaidSsGraceTime, P, QStringLiteral("Grace Time"), dblPostPaidGraceTime, 24, 6);

    // The closures keep their references to `d` and to the globals.
    return rows;
}

}  // namespace optionsmodel
