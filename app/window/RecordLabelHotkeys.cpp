#include "app/window/RecordLabelHotkeys.h"

#include "app/CorvaneModel.h"
#include "app/RecordLabelsModel.h"
#include "core/RizevuCore.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

RecordLabelHotkeys::RecordLabelHotkeys(QWidget *window, CorvaneModel *model)
    : QObject(window), m_window(window), m_model(model)
{
    QCoreApplication::instance()->installEventFilter(this);
}

RecordLabelHotkeys::~RecordLabelHotkeys()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool RecordLabelHotkeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Once another window is active, the releases of the digits taken go
    // there: none of them is still to come here.
    if (type == QEvent::WindowDeactivate && watched == m_window) {
        m_fired.clear();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyPress)
        return onPress(key);
    if (!m_fired.contains(key->key()))
        return false;
    if (!key->isAutoRepeat())
        m_fired.remove(key->key());
    return true;
}

bool RecordLabelHotkeys::onPress(QKeyEvent *event)
{
    const int key = event->key();
    if (key < Qt::Key_0 || key > Qt::Key_9)
        return false;
    // A held digit repeats its press: the label was filed at the first one.
    if (event->isAutoRepeat())
        return m_fired.contains(key);
    if (!event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    RizevuCore *core = m_model ? m_model->core() : nullptr;
    RecordLabelsModel *labels = m_model ? m_model->recordLabels : nullptr;
    if (!core || !labels || !core->isRecording() || labels->labelFor(key).isEmpty())
        return false;
    m_fired.insert(key);
    // Filed after the key event, as the window's own hot-key handling does.
    QMetaObject::invokeMethod(
        core, [core, labels, key]() { labels->fireHotkey(core, key, true); }, Qt::QueuedConnection);
    return true;
}
