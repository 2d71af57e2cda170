#pragma once
// The two preview windows of the message and logo files: a message file as
// rich text, the logo picture unscaled from its top-left corner. Nothing
// shown in them is saved anywhere.

#include <QDialog>
#include <QList>

class QFrame;
class QLabel;
class QPushButton;
class QTextBrowser;

class frmTextPrevew : public QDialog {
    Q_OBJECT
public:
    explicit frmTextPrevew(QWidget* owner = nullptr);
    Q_INVOKABLE void subLocalizeInterface();
    // Reads the file into the rich-text box (rtf::loadFile; its errors pass on).
    void loadFile(const QString& path);

    QFrame* fraMessage;
    QTextBrowser* rtbMessage;
    QFrame* shp;
    QPushButton* cmdClose;

    void Form_Load();
    void cmdClose_Click();
};

class frmImgPrevew : public QDialog {
    Q_OBJECT
public:
    explicit frmImgPrevew(QWidget* owner = nullptr);
    Q_INVOKABLE void subLocalizeInterface();

    QLabel* picLogo;
    QFrame* shp;
    QPushButton* cmdClose;

    void Form_Load();
    void cmdClose_Click();
};
