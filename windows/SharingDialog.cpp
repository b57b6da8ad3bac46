// The Sharing dialog.
#include "windows/SharingDialog.h"

#include "base/TextFile.h"
#include "mqtt/PublishSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The object name lets each field be found by name, as SharingDialog and the fields below set.
QLineEdit *field(QWidget *parent, const char *name, const QString &text, const QString &placeholder)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

TSharingDialog::TSharingDialog(const QString &folder, QWidget *parent)
    : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("SharingDialog"));
    setWindowTitle(tr("Sharing"));
    QString why;
    // A missing or unreadable file gives empty text, and the fields are then those
    // ReadPublishFields makes of nothing.
    m_text = ReadSmallFile(QDir(folder).filePath(QLatin1String(kPublishSettingsFile)), kMaxPublishSettingsSize, &why)
                 .value_or(QByteArray());
    const TPublishFields fields = ReadPublishFields(m_text);

    Url = field(this, "Url", fields.Url, QStringLiteral("mqtt://broker.lab/bench-1"));
    User = field(this, "User", fields.User, tr("none, or as in the address"));
    Password = field(this, "Password", fields.Password, tr("none"));
    Password->setEchoMode(QLineEdit::Password);
    PasswordFile = field(this, "PasswordFile", fields.PasswordFile, tr("or a file holding it"));
    CaFile = field(this, "CaFile", fields.CaFile, tr("mqtts: the system's certificates"));
    Enabled = new QCheckBox(tr("&Publish this bench's runs"), this);
    Enabled->setObjectName(QStringLiteral("Enabled"));
    // With no text read, the box starts checked, so a first save turns publishing on unless the
    // user clears it.
    Enabled->setChecked(fields.Enabled || m_text.isEmpty());
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *form = new QFormLayout;
    form->addRow(tr("&Broker and bench:"), Url);
    form->addRow(tr("&User:"), User);
    form->addRow(tr("Pass&word:"), Password);
    form->addRow(tr("Password &file:"), PasswordFile);
    form->addRow(tr("&CA file:"), CaFile);
    form->addRow(Enabled);
    auto *note = new QLabel(tr("Kept in %1 in the program's folder. Nothing received from the broker ever "
                               "reaches the bench: watchers only look.").arg(QLatin1String(kPublishSettingsFile)),
                            this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSharingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSharingDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(Problem);
    layout->addWidget(buttons);
}

TPublishFields TSharingDialog::Fields() const
{
    TPublishFields fields;
    // Every text but the password is trimmed. The password is kept exactly as typed, and
    // HasPassword records only whether it is non-empty.
    fields.Url = Url->text().trimmed();
    fields.User = User->text().trimmed();
    fields.HasPassword = !Password->text().isEmpty();
    fields.Password = Password->text();
    fields.PasswordFile = PasswordFile->text().trimmed();
    fields.CaFile = CaFile->text().trimmed();
    fields.Enabled = Enabled->isChecked();
    return fields;
}

bool TSharingDialog::Save()
{
    const TPublishFields fields = Fields();
    QString why = PublishFieldsError(fields);
    // An empty name is never missing, since it means the field is not used. Others are looked for
    // relative to the program's folder.
    const auto missing = [this](const QString &name) {
        return !name.isEmpty() && !QFileInfo(QDir(m_folder), name).isFile();
    };
    if (why.isEmpty() && missing(fields.PasswordFile))
        why = tr("No password file %1").arg(fields.PasswordFile);
    if (why.isEmpty() && missing(fields.CaFile))
        why = tr("No CA file %1").arg(fields.CaFile);
    const QString file = QDir(m_folder).filePath(QLatin1String(kPublishSettingsFile));
    // a password in it is for this user alone, from the first byte written: the file replaced
    // takes the permissions of the one it replaces
    if (why.isEmpty() && fields.HasPassword) {
        // The file is created if absent and its permissions set to owner only before any password
        // is written into it. ReplaceFile then writes over a file already closed to other users.
        QFile owned(file);
        if (!owned.exists() && !owned.open(QIODevice::WriteOnly))
            why = tr("Cannot write %1: %2").arg(file, owned.errorString());
        owned.close();
        if (why.isEmpty() && !owned.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            why = tr("Cannot keep %1 from other users: %2").arg(file, owned.errorString());
    }
    // The new text is the file as read with the fields put in, so its comments stay.
    if (why.isEmpty() && !ReplaceFile(file, UpdatePublishText(m_text, fields), &why))
        why = tr("Cannot write %1: %2").arg(file, why);
    if (why.isEmpty()) {
        // Reading back as the publisher does catches anything the fields alone passed but the
        // written file does not allow.
        const TPublishSettings read = LoadPublishSettings(m_folder);
        if (read.State == TSettingsState::Error)
            why = read.Error;
    }
    // Set even when empty, so an earlier problem disappears once a save succeeds.
    Problem->setText(why);
    return why.isEmpty();
}

void TSharingDialog::accept()
{
    // On failure the dialog stays open, with the reason shown in Problem.
    if (Save())
        QDialog::accept();
}
