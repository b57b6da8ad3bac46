// The window shown while the program starts.
#include "windows/FormSplash.h"

#include "widgets/FormFont.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TFormSplash *FormSplash = nullptr;

// Qt::CustomizeWindowHint with only Qt::WindowTitleHint keeps the title bar but drops the default
// close, minimize and maximize buttons, so the user cannot close the splash from its frame.
TFormSplash::TFormSplash(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormSplash"));
    setWindowTitle(QStringLiteral("Attendere - caricamento programma"));
    // Fixed at 280 by 140 pixels: the user cannot resize it.
    setFixedSize(kClientWidth, kClientHeight);
    // hiding the splash must never count as closing the program's last window
    setAttribute(Qt::WA_QuitOnClose, false);
    // The window is filled with the palette's button colour; without setAutoFillBackground the new
    // Window colour would not be painted.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    TransparentMemo1 = new QLabel(this);
    TransparentMemo1->setObjectName(QStringLiteral("TransparentMemo1"));
    // The label paints no background of its own, so the button-coloured window shows behind the
    // red text.
    TransparentMemo1->setAttribute(Qt::WA_TranslucentBackground);
    TransparentMemo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TransparentMemo1->setText(QStringLiteral("Programma di rilevazione\n"
                                             "parametri Rotavolt\n"
                                             "\n"
                                             "Caricamento della configurazione\n"
                                             "e apertura della porta seriale..."));
    QFont font;
    font.setFamilies(FormFontFamilies());
    font.setPointSize(8);
    font.setBold(true);
    TransparentMemo1->setFont(font);
    QPalette memo = TransparentMemo1->palette();
    memo.setColor(QPalette::WindowText, Qt::red);
    TransparentMemo1->setPalette(memo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(TransparentMemo1);
}

// Centres on the screen the window is on, at every show, using the available area without task
// bars; when screen() gives null the position is left as it is.
void TFormSplash::showEvent(QShowEvent *event)
{
    // For an available area of 1920 by 1040 at the origin, the centre is (959, 519) and the 280 by
    // 140 rect's centre is (139, 69), so the window moves to (820, 450).
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}
