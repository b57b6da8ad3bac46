// File > Sharing...: where this bench publishes, kept in publish.ini in the program's folder (the
// broker's address, the user, a password or a file holding it, the CA file, on or off). OK
// checks the fields, writes them into the file (its comments stay) and reads it back as the
// publisher will; the window then publishes anew.
#pragma once

#include "mqtt/PublishSettingsText.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class TSharingDialog : public QDialog
{
    Q_OBJECT

public:
    // folder: the program's folder, where publish.ini is.
    explicit TSharingDialog(const QString &folder, QWidget *parent = nullptr);

    QLineEdit *Url, *User, *Password, *PasswordFile, *CaFile;
    QCheckBox *Enabled;
    QLabel *Problem;

    TPublishFields Fields() const;
    // Writes the fields into publish.ini; false, with the reason shown in Problem, when they
    // cannot be used.
    bool Save();

    void accept() override;

private:
    QString m_folder;
    QByteArray m_text;   // the file as it was read
};
