/*
 * Provides the shared machinery of a property row's view. The constructor subscribes, queued, to
 * the description's value changes, builds the horizontal layout and adds the default button, when
 * there is one, at its end. Subclasses insert their editor at position 0, in front of the button,
 * and pull it out again with removeEditor. The virtual editor slots return null or do nothing
 * here, for views without a stepping editor. The static and protected helpers translate setting
 * texts under the context "Generic".
 */
#include "kit/properties/BasePropertyView.h"

#include "foundation/settings/AbstractMetaDescription.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

BasePropertyView::BasePropertyView(AbstractMetaDescription *description, QWidget *parent)
    : QWidget(parent)
    , m_description(description)
{
    // The connection is kept in m_connections, and the slot runs from the event loop with the
    // value the signal carried.
    m_connections << connect(description, &AbstractMetaDescription::valueChanged, this,
                             &BasePropertyView::metaValueChanged, Qt::QueuedConnection);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);

    // Only a property that has a default, shows it and is editable gets a button; otherwise
    // m_defaultButton stays null and each button method does nothing.
    if (description->hasDefault && description->showDefault && !description->readOnly) {
        m_defaultButton = new QPushButton(this);
        m_defaultButton->setFixedSize(10, 10);
        m_defaultButton->setCheckable(true);
        m_defaultButton->setFocusPolicy(Qt::ClickFocus);
        // With no prefix, default "10" and suffix " ms", the tooltip reads "Set default to '10
        // ms'", with "ms" translated.
        m_defaultButton->setToolTip(QCoreApplication::translate("BasePropertyView", "Set default to")
                                    + QStringLiteral(" '") + translatedSuffixOrPrefix(description->prefix)
                                    + description->defaultValue + translatedSuffixOrPrefix(description->suffix)
                                    + QStringLiteral("'"));
        // The stretch of 100 gives the button's cell the spare room, while left alignment keeps
        // the button right against the editor.
        m_layout->addWidget(m_defaultButton, 100, Qt::AlignLeft);
        connect(m_defaultButton, &QPushButton::clicked, description, &AbstractMetaDescription::setDefault);
    }
}

void BasePropertyView::showDefaultButton(bool show)
{
    if (m_defaultButton)
        m_defaultButton->setVisible(show);
}

void BasePropertyView::setDefaultButtonChecked(bool isDefault)
{
    // Inverted: checked means the value differs from the default.
    if (m_defaultButton)
        m_defaultButton->setChecked(!isDefault);
}

QWidget *BasePropertyView::getEditor()
{
    return nullptr;
}

void BasePropertyView::nullifyEditor()
{
}

void BasePropertyView::up()
{
}

void BasePropertyView::down()
{
}

QString BasePropertyView::translatedSuffixOrPrefix(QString text)
{
    if (text.isEmpty())
        return QString();
    // "!-ms" gives "ms" as written, " ms" gives a blank plus the translation of "ms", and "ms"
    // gives its translation.
    if (text.startsWith(QLatin1String("!-")))
        return text.mid(2);
    if (text.startsWith(QLatin1Char(' ')))
        return QLatin1Char(' ') + genericText(text.mid(1));
    return genericText(text);
}

QString BasePropertyView::genericText(const QString &text)
{
    // The text's UTF-8 bytes are the lookup key; when no translation exists, translate returns the
    // text itself.
    return QCoreApplication::translate("Generic", text.toUtf8().constData());
}

void BasePropertyView::insertEditor(QWidget *editor, int stretch)
{
    m_layout->insertWidget(0, editor, stretch);
}

void BasePropertyView::removeEditor(QWidget *editor)
{
    if (!editor)
        return;
    // Connections are cut in both directions before deletion, so nothing the editor emits while it
    // is destroyed reaches the view. The caller must also clear its own pointer, as the
    // nullifyEditor overrides do.
    disconnect(editor, nullptr, this, nullptr);
    disconnect(this, nullptr, editor, nullptr);
    m_layout->removeWidget(editor);
    delete editor;
}
