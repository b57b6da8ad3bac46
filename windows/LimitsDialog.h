// The safety-limits dialog: per channel an optional lowest and highest reading, a hold time and
// a stale time, read from and saved to the limits file through the limits core. A file that is
// wrong opens with the reason shown and what could be read of it, so that it can be mended here.
#pragma once

#include "acquisition/Channel.h"
#include "limits/SafetyLimits.h"
#include "windows/LimitTexts.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TLimitsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Safety limits";

    explicit TLimitsDialog(QWidget *parent = nullptr);
    ~TLimitsDialog() override;

    // The controls.
    QLineEdit *Edits[kChannelCount][kLimitFieldCount];   // by TChannel, then TLimitField
    QLabel *Message;             // the file's state, or why Ok saved nothing
    QDialogButtonBox *Buttons;   // Ok, Cancel

    // Fills the fields from the file: its limits; for a file that is wrong, the reason and
    // what could be read of it; empty fields when there is none.
    void Load(const QString &file);
    // What Ok does: reads the fields and writes them into the file, its comments and order kept
    // (SaveSafetyLimits). False, with *error (also shown) saying which value is wrong or why the
    // file was not written, when nothing was saved.
    bool Accept(QString *error);
    // The limits the file holds as of the last Load or Accept: none when it is missing or
    // wrong, since then none is in force.
    TSafetyLimits Limits() const { return m_limits; }
    QString FileName() const { return m_file; }

    // Ok: closes with Accepted when Accept saved.
    void OkClick();

private:
    void createControls();
    TLimitTexts texts() const;
    void fillFields(const TLimitTexts &texts);

    QString m_file;
    TSafetyLimits m_limits;
};
