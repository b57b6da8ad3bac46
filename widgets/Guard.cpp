// The standard exception display.
#include "widgets/Guard.h"

#include <QMessageBox>

// exec runs a local event loop and returns once the box closes.
void ShowException(const QString &caption, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok);
    box.exec();
}
