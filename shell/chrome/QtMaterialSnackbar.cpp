/*
 * Shows queued text notices one at a time over the parent, driven by a separate state machine.
 * addMessage and addInstantMessage change the queue and post transition events; dequeue drops the
 * notice on show and tells the machine whether more wait; paintEvent draws the first queued notice
 * at the machine's current offset. The state machine is made and started in init, so every later
 * call can post to it. Settings only change stored values and repaint; none of them reorders the
 * queue.
 */
#include "shell/chrome/QtMaterialSnackbar.h"
#include "shell/chrome/QtMaterialSnackbar_p.h"

#include "shell/chrome/QtMaterialSnackbarStateMachine.h"
#include "shell/chrome/QtMaterialStateTransitionEvent.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>

namespace {

// Wraps text to the box width; used both to measure and to draw, so the measured and drawn text
// take the same lines.
constexpr int textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// Callers on other threads (background tasks) are served later on the widget's own thread.
template<class Call>
bool repostFromOtherThread(QObject *target, Call call)
{
    // On the widget's thread the call goes on at once; elsewhere the lambda, which holds its own
    // copy of the message, runs later through the event loop and calls the method again, this time
    // on the right thread.
    if (QThread::currentThread() == target->thread())
        return false;
    QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
    return true;
}

} // namespace

QtMaterialSnackbarPrivate::QtMaterialSnackbarPrivate(QtMaterialSnackbar *owner)
    : owner(owner)
{
}

void QtMaterialSnackbarPrivate::init()
{
    stateMachine = new QtMaterialSnackbarStateMachine(owner);
    backgroundOpacity = 0.9;
    autoHideDuration = 2000;
    boxWidth = 300;
    clickToDismiss = false;
    // Until a colour is set, the getters give the theme's fixed colours.
    useThemeColors = true;

    // Clicks go through to the window beneath.
    owner->setAttribute(Qt::WA_TransparentForMouseEvents);

    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferAntialias);
    owner->setFont(font);

    stateMachine->start();
    QCoreApplication::processEvents();
}

QtMaterialSnackbar::QtMaterialSnackbar(QWidget *parent)
    : QtMaterialOverlayWidget(parent)
    , d_ptr(new QtMaterialSnackbarPrivate(this))
{
    d_func()->init();
}

QtMaterialSnackbar::~QtMaterialSnackbar() = default;

void QtMaterialSnackbar::setAutoHideDuration(int duration)
{
    Q_D(QtMaterialSnackbar);
    d->autoHideDuration = duration;
}

int QtMaterialSnackbar::autoHideDuration() const
{
    Q_D(const QtMaterialSnackbar);
    return d->autoHideDuration;
}

void QtMaterialSnackbar::setUseThemeColors(bool value)
{
    Q_D(QtMaterialSnackbar);
    if (d->useThemeColors == value)
        return;
    d->useThemeColors = value;
    update();
}

bool QtMaterialSnackbar::useThemeColors() const
{
    Q_D(const QtMaterialSnackbar);
    return d->useThemeColors;
}

void QtMaterialSnackbar::setBackgroundColor(const QColor &color)
{
    Q_D(QtMaterialSnackbar);
    d->backgroundColor = color;
    // Setting a colour turns theme colours off, or the getter would go on returning the theme
    // colour.
    d->useThemeColors = false;
    update();
}

QColor QtMaterialSnackbar::backgroundColor() const
{
    Q_D(const QtMaterialSnackbar);
    // An invalid stored colour also falls back to the theme's, so turning theme colours off before
    // any colour is set still paints.
    if (d->useThemeColors || !d->backgroundColor.isValid())
        return QColor(0, 0, 0, 222);
    return d->backgroundColor;
}

void QtMaterialSnackbar::setBackgroundOpacity(qreal opacity)
{
    Q_D(QtMaterialSnackbar);
    d->backgroundOpacity = opacity;
    update();
}

qreal QtMaterialSnackbar::backgroundOpacity() const
{
    Q_D(const QtMaterialSnackbar);
    return d->backgroundOpacity;
}

void QtMaterialSnackbar::setTextColor(const QColor &color)
{
    Q_D(QtMaterialSnackbar);
    d->textColor = color;
    d->useThemeColors = false;
    update();
}

QColor QtMaterialSnackbar::textColor() const
{
    Q_D(const QtMaterialSnackbar);
    if (d->useThemeColors || !d->textColor.isValid())
        return QColor(Qt::white);
    return d->textColor;
}

void QtMaterialSnackbar::setFontSize(qreal size)
{
    QFont f(font());
    f.setPointSizeF(size);
    setFont(f);
    update();
}

qreal QtMaterialSnackbar::fontSize() const
{
    return font().pointSizeF();
}

void QtMaterialSnackbar::setBoxWidth(int width)
{
    Q_D(QtMaterialSnackbar);
    d->boxWidth = width;
    update();
}

int QtMaterialSnackbar::boxWidth() const
{
    Q_D(const QtMaterialSnackbar);
    return d->boxWidth;
}

void QtMaterialSnackbar::setClickToDismissMode(bool value)
{
    Q_D(QtMaterialSnackbar);
    d->clickToDismiss = value;
}

bool QtMaterialSnackbar::clickToDismissMode() const
{
    Q_D(const QtMaterialSnackbar);
    return d->clickToDismiss;
}

// A message equal to the last one queued is dropped.
QStringList QtMaterialSnackbar::messages() const
{
    Q_D(const QtMaterialSnackbar);
    return d->messages;
}

void QtMaterialSnackbar::addMessage(const QString &message)
{
    if (repostFromOtherThread(this, [this, message] { addMessage(message); }))
        return;
    // Emitted before the repeat check, so a dropped repeat is still signalled.
    emit messageGiven(message);
    Q_D(QtMaterialSnackbar);
    if (!d->messages.isEmpty() && d->messages.last() == message)
        return;
    d->messages.append(message);
    d->stateMachine->postEvent(new QtMaterialStateTransitionEvent(ShowRequested));
    // Keeps the overlay above sibling widgets added after it.
    raise();
}

// The message goes next in line, and the one on show leaves at once.
void QtMaterialSnackbar::addInstantMessage(const QString &message)
{
    if (repostFromOtherThread(this, [this, message] { addInstantMessage(message); }))
        return;
    emit messageGiven(message);
    Q_D(QtMaterialSnackbar);
    if (d->messages.isEmpty())
        d->messages.append(message);
    else
        d->messages.insert(1, message);
    d->stateMachine->progress();
}

void QtMaterialSnackbar::dequeue()
{
    Q_D(QtMaterialSnackbar);
    if (d->messages.isEmpty())
        return;
    d->messages.removeFirst();
    // The event tells the machine whether another notice is left to show.
    d->stateMachine->postEvent(new QtMaterialStateTransitionEvent(d->messages.isEmpty() ? QueueEmpty : QueueNotEmpty));
}

void QtMaterialSnackbar::paintEvent(QPaintEvent *)
{
    Q_D(QtMaterialSnackbar);
    if (d->messages.isEmpty())
        return;
    const QString message = d->messages.first();

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setBrush(QBrush(backgroundColor(), Qt::SolidPattern));
    painter.setOpacity(d->backgroundOpacity);

    // With the default width and a one-line notice, the text fits the 300×40 layout, the union is
    // that layout, and box becomes x −10, y −10, 320 wide, 70 high; longer text grows the box
    // downwards.
    const QRect layout(0, 0, d->boxWidth, 40);
    QRect text = painter.boundingRect(layout, textFlags, message);
    const QRect box = text.united(layout).adjusted(-10, -10, 10, 20);

    // Offset 0: the box sits on the bottom edge, its rounded lower corners below it; 1: out of sight.
    painter.translate((width() - box.width() + 20) / 2, (height() + 10) - box.height() * (1 - d->stateMachine->offset()));
    // Box centre (150, 25) lies below the layout's centre because the padding is 10 above and 20
    // below.
    text.moveCenter(box.center());

    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRect(box.topLeft(), QSize(box.width(), box.height() + 4)), 4, 4, Qt::AbsoluteSize);
    painter.setPen(textColor());
    painter.drawText(text, textFlags, message);
}
