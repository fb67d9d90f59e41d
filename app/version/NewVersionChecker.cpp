/*
 * NewVersionChecker reads the shared VersionChecker's last reply and turns it into three signals
 * (text, tooltip and visibility) plus a stored link that action() opens. NewVersionButton and
 * NewVersionMenuAction each own one checker. They wire its signals to a QPushButton or to
 * themselves and send clicks or triggers back to action(). Both controls start hidden and appear
 * only after a reply marked valid; a later reply that is not valid hides them again.
 */
#include "app/version/NewVersionChecker.h"

#include "app/version/VersionChecker.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>

NewVersionChecker::NewVersionChecker(QString preliminaryText) : m_preliminaryText(preliminaryText)
{
    // Queued, so applyLastVersion runs from the event loop after the singleton emits, and each
    // checker hears each later reply.
    m_connections << connect(VersionChecker::Instance(), &VersionChecker::versionFound, this,
                             &NewVersionChecker::applyLastVersion, Qt::QueuedConnection);
    // A cached valid offer is replayed instead of starting a check. Otherwise a check is asked for
    // every 600 seconds, which does nothing if checking is already on.
    if (VersionChecker::LastVersion().valid)
        // Shown once the owner has connected to the signals.
        QMetaObject::invokeMethod(this, &NewVersionChecker::applyLastVersion, Qt::QueuedConnection);
    else
        VersionChecker::StartChecking(true, 600);
}

QString NewVersionChecker::tooltipFor(const QString &version)
{
    // For version "2.1" the tooltip reads "Click to download new version 2.1", in the translated
    // wording.
    return Qt::convertFromPlainText(tr("Click to download new version") + QLatin1Char(' ') + version,
                                    Qt::WhiteSpaceNormal);
}

void NewVersionChecker::applyLastVersion()
{
    const VersionInfo info = VersionChecker::LastVersion();
    if (info.valid) {
        m_link = info.link;
        // With no preliminary text the label starts with the application name, translated in the
        // "Generic" context, plus a space, e.g. "App 2.1". A given preliminary text is used as is,
        // so it must carry its own trailing space.
        const QString text =
            m_preliminaryText.isEmpty()
                ? QCoreApplication::translate("Generic", QCoreApplication::applicationName().toUtf8().constData()) +
                      QLatin1Char(' ')
                : m_preliminaryText;
        emit onSetText(text + info.version);
        emit onSetTooltip(tooltipFor(info.version));
    }
    // Sent for both outcomes, so a reply without a valid offer hides a control that was shown
    // before.
    emit onSetVisible(info.valid);
}

void NewVersionChecker::action()
{
    // Nothing to open until a valid reply has set the link.
    if (m_link.isEmpty())
        return;
    // StrictMode makes a link with illegal characters invalid instead of repairing it, so the test
    // below refuses it.
    const QUrl url(m_link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qDebug() << "Download link refused (only https addresses open):" << m_link;
        return;
    }
    Platform::launcher()->openUrl(url);
}

const QString NewVersionButton::DefaultStyle = QStringLiteral(
    "QPushButton { color: #000; background: #0BE; text-decoration: none; border-radius: 4px; padding: 4px 8px; } "
    "QPushButton:hover { background: #0AD}");

NewVersionButton::NewVersionButton(QString preliminaryText, QString style, QWidget *parent)
    : QWidget(parent), m_style(DefaultStyle)
{
    // A replay queued by the checker's constructor runs from the event loop, after the connections
    // made below exist.
    m_checker = std::make_unique<NewVersionChecker>(preliminaryText);
    if (!style.isEmpty())
        m_style = style;
    m_button = new QPushButton(QString(), this);
    connect(m_button, &QPushButton::clicked, m_checker.get(), &NewVersionChecker::action);
    m_button->setStyleSheet(m_style);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until onSetVisible(true) arrives.
    m_button->hide();
    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_connections << connect(m_checker.get(), &NewVersionChecker::onSetText, m_button, &QPushButton::setText);
    m_connections << connect(m_checker.get(), &NewVersionChecker::onSetTooltip, m_button, &QPushButton::setToolTip);
    // m_visible mirrors the last visibility signal so isOffered() can answer without asking the
    // button.
    m_connections << connect(m_checker.get(), &NewVersionChecker::onSetVisible, this, [this](bool visible) {
        m_visible = visible;
        m_button->setVisible(visible);
    });
}

NewVersionButton::~NewVersionButton() = default;

// The new text shows only from the next applyLastVersion call.
void NewVersionButton::setPreliminaryText(QString text)
{
    m_checker->setPreliminaryText(text);
}

// Unlike the constructor, an empty style here is applied as given rather than falling back to
// DefaultStyle.
void NewVersionButton::setButtonStyle(QString style)
{
    m_style = style;
    m_button->setStyleSheet(style);
}

NewVersionMenuAction::NewVersionMenuAction(QString preliminaryText, QWidget *parent)
    : QAction(QStringLiteral("hello"), parent)
{
    m_checker = std::make_unique<NewVersionChecker>(preliminaryText);
    setVisible(false);
    m_connections << connect(m_checker.get(), &NewVersionChecker::onSetText, this, &QAction::setText);
    m_connections << connect(m_checker.get(), &NewVersionChecker::onSetTooltip, this, &QAction::setToolTip);
    m_connections << connect(m_checker.get(), &NewVersionChecker::onSetVisible, this, [this](bool visible) {
        m_visible = visible;
        setVisible(visible);
    });
    connect(this, &QAction::triggered, m_checker.get(), &NewVersionChecker::action);
}

NewVersionMenuAction::~NewVersionMenuAction() = default;
