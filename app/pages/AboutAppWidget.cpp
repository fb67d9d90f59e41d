/*
 * Builds the about form inside a vertical scroll viewer around a two-column grid: names go in
 * column 0, values in column 1, and each row is appended at the grid's current row count. The
 * constructor runs findManual before addButtons and puts the buttons in row 0. The version, the
 * optional IPv4 addresses, the contacts and the developers follow below. The change-log text lives
 * in file-scope variables shared by every instance. findChangeLog reads the file at most once per
 * run, and createChangeLogDialog filters the text to the interface language at its first call and
 * keeps the result.
 */
#include "app/pages/AboutAppWidget.h"

#include "app/version/NewVersionChecker.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/NScrollViewer.h"
#include "kit/StyleHelper.h"
#include "kit/UIHelper.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Static, so a value set here applies to every widget built afterwards. The folder is searched
// only in the constructor, for the manual and the change log, so later changes leave existing
// widgets as they are.
QString AboutAppWidget::applicationFolder;
// Called once per addDevelopers, so a replaced function affects only forms built after the
// replacement.
std::function<QDate()> AboutAppWidget::today = []() { return QDate::currentDate(); };

namespace {

// The maker's contacts (placeholders under reserved example names).
const char *const MakerAddress = QT_TRANSLATE_NOOP("AboutAppWidget", "1 Example Street, Example City, 00000");
const char *const MakerTelephone = QT_TRANSLATE_NOOP("AboutAppWidget", "+1 555 0100");
const QString MakerEmail = QStringLiteral("support@example.org");

const QString ManualStyle = QStringLiteral(
    "QPushButton { color: #FFF; background: #159; text-decoration: none; border-radius: 4px; padding: 4px 8px; } "
    "QPushButton:hover { background: #048; }");
const QString ApiStyle = QStringLiteral(
    "QPushButton { color: #000; background: #c9d950; text-decoration: none; border-radius: 4px; padding: 4px 8px; } "
    "QPushButton:hover { background: #b5c439; }");
const QString ChangeLogStyle = QStringLiteral(
    "QPushButton { color: #000; background: #ff9900; text-decoration: none; border-radius: 4px; padding: 4px 8px; } "
    "QPushButton:hover { background: #cc6600; }");

// The change log of the run: the file's content (read once) and its filtered
// form (made at the first opening of the dialog).
QString s_changeLogText;
// Set after the first successful read. Later widgets keep that first text even if they find a
// different change-log file.
bool s_changeLogRead = false;
// Empty until createChangeLogDialog first filters the text. If the filtered result is empty, it is
// filtered again at the next call.
QString s_shownText;

// Gives tr() the translation context "Generic", so the button texts use that context's
// translations rather than the widget's own.
struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

// The button has no parent until a layout places it in a widget, which then owns it.
QPushButton *actionButton(const QString &text, const QString &style, const QString &tooltip)
{
    auto *button = new QPushButton(text);
    button->setStyleSheet(style);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *linkButton(const QString &url, const QString &text)
{
    QPushButton *button = UIHelper::GenerateLinkButton(url, text, QString(), QStringLiteral("link"));
    button->setFlat(true);
    button->setObjectName(QStringLiteral("linkButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AboutAppWidget::AboutAppWidget(QString organisation, QList<QString> links, QString manualLink, QString apiLink,
                               QMap<QString, QDateTime> developers, bool showIpAddresses, QWidget *parent)
    : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything below sits inside this viewer, so a form taller than the page scrolls instead of
    // being squeezed.
    auto *viewer = new NScrollViewer(Qt::Vertical, this);
    viewer->setBackgroundAndBorder(Qt::transparent, 0, Qt::transparent, true);
    outer->addWidget(viewer);

    auto *form = new QWidget();
    form->setContentsMargins(0, 8, 0, 0);
    m_form = new QGridLayout(form);
    // Only the value column takes extra width; the name column stays as wide as its longest label.
    m_form->setColumnStretch(1, 100);
    m_form->setVerticalSpacing(16);
    m_form->setHorizontalSpacing(16);
    m_form->setContentsMargins(8, 0, 8, 8);
    viewer->addWidget(form);

    // Takes the part of the language code before the first underscore, lowercased: "en_US" gives
    // "en", and a code without an underscore stays whole.
    m_languagePrefix = LanguageContext::currentLanguage().section(QLatin1Char('_'), 0, 0).toLower();
    // Must run before addButtons, which adds the manual button only when m_manual is not empty.
    findManual(manualLink);
    addButtons(apiLink);

    auto *version = new QHBoxLayout();
    version->setContentsMargins(0, 0, 0, 0);
    version->setSpacing(0);
    version->addWidget(new QLabel(AppHelper::appVersion(true)));
    addRow(tr("Version"), version, Qt::AlignTop);

    // Lists the IPv4 addresses of interfaces that are running and not loopback, one per line. IPv6
    // addresses are left out, and with no match the row still appears with an empty value.
    if (showIpAddresses) {
        QStringList addresses;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            const auto flags = interface.flags();
            if (!flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : interface.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    addresses << entry.ip().toString();
        }
        auto *label = new QLabel(addresses.join(QStringLiteral("\r\n")));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addRow(tr("IP address"), label, Qt::AlignTop);
    }

    addContacts(organisation, links);
    addDevelopers(developers);
    // An empty stretching row after the last one takes the spare height, which keeps the rows at
    // the top.
    m_form->setRowStretch(m_form->rowCount(), 100);
}

QString AboutAppWidget::folder() const
{
    return applicationFolder.isEmpty() ? QCoreApplication::applicationDirPath() : applicationFolder;
}

// Matches by substring. With prefix "en", the list ["/m/Guide_ru.pdf", "/m/Guide_EN.pdf"] yields
// the second file, because its lowercased name holds "en". With no match the first file is
// returned, and an empty list gives an empty string through value(0).
QString AboutAppWidget::chooseManual(const QList<QString> &pdfFiles, const QString &languagePrefix)
{
    // The file name decides, not the folders above it (which may hold "en"
    // in any language, as in ".../Contents/...").
    for (const QString &path : pdfFiles)
        if (QFileInfo(path).fileName().toLower().contains(languagePrefix))
            return path;
    return pdfFiles.value(0);
}

void AboutAppWidget::findManual(const QString &manualLink)
{
    m_manual =
        chooseManual(FileUtilities::getFilesOfType(folder(), QStringLiteral("pdf"), false, true), m_languagePrefix);
    // A pdf found in the folder wins over manualLink; otherwise manualLink is kept as an address.
    // When both are empty, no manual button is made.
    m_manualIsFile = !m_manual.isEmpty();
    if (!m_manualIsFile)
        m_manual = manualLink;
}

bool AboutAppWidget::findChangeLog()
{
    const QList<QString> texts = FileUtilities::getFilesOfType(folder(), QStringLiteral("txt"), false, true);
    const QString appName = QCoreApplication::applicationName();
    QString path;
    for (const QString &text : texts) {
        if (text.contains(QLatin1String("ChangeLog"), Qt::CaseInsensitive) &&
            text.contains(appName, Qt::CaseInsensitive)) {
            path = text;
            break;
        }
    }
    if (path.isEmpty())
        path = AppHelper::findInResources(QStringLiteral("ChangeLog.txt"));
    if (path.isEmpty()) {
        for (const QString &text : texts) {
            if (text.contains(QLatin1String("ChangeLog"), Qt::CaseInsensitive)) {
                path = text;
                break;
            }
        }
    }
    // A resource path in URL form ("qrc:/...") is turned into ":/...", the form QFile opens.
    path.replace(QLatin1String("qrc:/"), QLatin1String(":/"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the first successful call reads the content. Every call still opens a file, so a widget
    // gets its button only while a file is found.
    if (!s_changeLogRead) {
        s_changeLogText = QString::fromUtf8(file.readAll());
        s_changeLogRead = true;
    }
    return true;
}

// The buttons share one row in grid row 0, column 1, with no name label, above every row added
// later.
void AboutAppWidget::addButtons(const QString &apiLink)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    if (!m_manual.isEmpty()) {
        m_manualButton = actionButton(GenericText::tr("Manual"), ManualStyle, GenericText::tr("Open app manual"));
        connect(m_manualButton, &QPushButton::clicked, this, [this]() {
            // A manual found on disk opens as a local-file URL; a manualLink opens as the address
            // it holds.
            Platform::launcher()->openUrl(m_manualIsFile ? QUrl::fromLocalFile(m_manual) : QUrl(m_manual));
        });
        row->addWidget(m_manualButton);
    }
    if (!apiLink.isEmpty()) {
        QPushButton *api = actionButton(QStringLiteral("API"), ApiStyle,
                                        GenericText::tr("Open API in browser") + QStringLiteral("\n") + apiLink);
        connect(api, &QPushButton::clicked, this, [apiLink]() { Platform::launcher()->openUrl(QUrl(apiLink)); });
        row->addWidget(api);
    }
    if (findChangeLog()) {
        m_changeLogButton =
            actionButton(GenericText::tr("ChangeLog"), ChangeLogStyle, GenericText::tr("Open change log"));
        connect(m_changeLogButton, &QPushButton::clicked, this, &AboutAppWidget::showChangeLog);
        row->addWidget(m_changeLogButton);
    }
    // Added in every case, unlike the other buttons.
    m_newVersionButton = new NewVersionButton(GenericText::tr("New version") + QLatin1Char(' '), QString(), nullptr);
    row->addWidget(m_newVersionButton);
    m_form->addLayout(row, 0, 1, Qt::AlignLeft);
}

// Both overloads take the next free row, so rows appear in the order of the calls. The name label
// is top-aligned for values taller than one line.
void AboutAppWidget::addRow(const QString &name, QWidget *value, Qt::Alignment alignment)
{
    const int row = m_form->rowCount();
    m_form->addWidget(UIHelper::GenerateLabelWithName(name, QStringLiteral("graytext")), row, 0, Qt::AlignTop);
    m_form->addWidget(value, row, 1, alignment);
}

void AboutAppWidget::addRow(const QString &name, QLayout *value, Qt::Alignment alignment)
{
    const int row = m_form->rowCount();
    m_form->addWidget(UIHelper::GenerateLabelWithName(name, QStringLiteral("graytext")), row, 0, Qt::AlignTop);
    m_form->addLayout(value, row, 1, alignment);
}

void AboutAppWidget::addContacts(const QString &organisation, const QList<QString> &links)
{
    auto *contacts = new QVBoxLayout();
    contacts->setContentsMargins(0, 0, 0, 0);
    contacts->setSpacing(0);
    auto paragraph = [](const QString &text) { return QStringLiteral("<p>") + text + QStringLiteral("</p>"); };
    // The organisation, address and telephone form one rich-text card of paragraphs; the email and
    // each link follow as flat link buttons.
    auto *card = new QLabel(paragraph(organisation) + paragraph(tr(MakerAddress)) + paragraph(tr(MakerTelephone)));
    card->setTextFormat(Qt::RichText);
    card->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contacts->addWidget(card);
    contacts->addWidget(linkButton(QStringLiteral("mailto:") + MakerEmail, MakerEmail), 0, Qt::AlignLeft);
    // A gap separates the links from the email only when there are at least two links.
    if (links.size() > 1)
        contacts->addSpacing(10);
    for (const QString &link : links) {
        QString text = link;
        contacts->addWidget(linkButton(link, text.remove(QLatin1String("https://"))), 0, Qt::AlignLeft);
    }
    addRow(tr("Feedback") + QStringLiteral("\n"), contacts, Qt::AlignLeft | Qt::AlignTop);
}

// Shows each developer name on its own line in the map's key order, with a balloon before any name
// whose birthday falls today.
void AboutAppWidget::addDevelopers(const QMap<QString, QDateTime> &developers)
{
    // As a resource path (":/..."): rich-text labels load images by that form.
    QString balloonPath = AppHelper::findInResources(QStringLiteral("balloon.png"));
    // remove(0, 3) drops "qrc", turning "qrc:/balloon.png" into ":/balloon.png".
    if (balloonPath.startsWith(QLatin1String("qrc:/")))
        balloonPath.remove(0, 3);
    // Without the image resource, a balloon emoji is shown instead; the image form also carries a
    // hover title.
    const QString balloon =
        balloonPath.isEmpty()
            ? QString::fromUtf8("🎈")
            : QStringLiteral("<img src=\"%1\" width=\"10\" height=\"14\" title=\"%2\" valign=\"middle\">")
                  .arg(balloonPath, QString::fromUtf8("С днём рождения!"));
    const QDate now = today();
    QString text;
    // A map's keys come sorted case-sensitively.
    for (auto it = developers.cbegin(); it != developers.cend(); ++it) {
        const QDate birthday = it.value().date();
        // Only month and day are compared, so the year of birth does not matter: a birthday of
        // 1984-03-14 matches on any 14 March.
        if (birthday.month() == now.month() && birthday.day() == now.day())
            text += balloon + QLatin1Char(' ');
        // Names are HTML-escaped because the "<br/>" tags make the label treat the text as rich
        // text.
        text += it.key().toHtmlEscaped() + QStringLiteral("<br/>");
    }
    m_developersLabel = new QLabel(text);
    m_developersLabel->setStyleSheet(QStringLiteral("line-height: 16px"));
    // Added directly rather than through addRow, so no alignment is given to the value.
    const int row = m_form->rowCount();
    m_form->addWidget(UIHelper::GenerateLabelWithName(tr("Developers"), QStringLiteral("graytext")), row, 0,
                      Qt::AlignTop);
    m_form->addWidget(m_developersLabel, row, 1);
}

QString AboutAppWidget::filterChangeLog(QString text, const QString &language)
{
    // English tags are kept when the language code holds "en" in any case; every other language
    // keeps the Russian tags.
    const QStringList accepted =
        language.contains(QLatin1String("en"), Qt::CaseInsensitive)
            ? QStringList{QStringLiteral("en-US"), QStringLiteral("en-EN"), QStringLiteral("en")}
            : QStringList{QStringLiteral("ru-RU"), QStringLiteral("ru"), QStringLiteral("ru_RU")};
    // Finds a tag "<x>" and its matching "</x>" after it. It replaces the whole block with its
    // trimmed inner text when x is accepted, or with nothing otherwise, then rescans from the
    // start because the text has changed. Example for "en_US": "<en> Fixed A </en>\n<ru>B</ru>"
    // becomes "Fixed A\n<ru>B</ru>" and then "Fixed A\n". A tag with no closing match is passed
    // over, and each replacement shortens the text, so the loop ends.
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), from);
        if (open < 0)
            break;
        // The search for ">" starts two characters past "<", so a tag name has at least one
        // character.
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 2);
        if (close < 0)
            break;
        const QString tag = text.mid(open + 1, close - open - 1);
        const QString closing = QStringLiteral("</") + tag + QLatin1Char('>');
        const qsizetype end = text.indexOf(closing, close);
        if (end < 0) {
            from = close;
            continue;
        }
        const QString block = text.mid(open, end + closing.size() - open);
        const QString replacement = accepted.contains(tag) ? text.mid(close + 1, end - close - 1).trimmed() : QString();
        // replace() removes every identical copy of the block at once, not only this one.
        text.replace(block, replacement);
        from = 0;
    }
    return text;
}

QDialog *AboutAppWidget::createChangeLogDialog()
{
    // Filters only while no filtered text is kept; later dialogs in the run reuse the first
    // result.
    if (s_shownText.isEmpty())
        s_shownText = filterChangeLog(s_changeLogText, LanguageContext::currentLanguage());
    // Removes a blank line before a line starting with "+" and cuts three CRLF line breaks down to
    // two. Both replacements run on the kept text at every call.
    s_shownText.replace(QLatin1String("\r\n\r\n+"), QLatin1String("\r\n+"));
    s_shownText.replace(QLatin1String("\r\n\r\n\r\n"), QLatin1String("\r\n\r\n"));

    // Parented to the widget, so the dialog is destroyed with it if not deleted earlier.
    auto *dialog = new QDialog(this);
    dialog->setModal(true);
    dialog->setContentsMargins(0, 0, 0, 0);
    UIHelper::ChangeBackground(dialog, StyleHelper::ThemeColor(QStringLiteral("--n-bg"), Qt::white));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *viewer = new NScrollViewer(Qt::Vertical, dialog);
    viewer->setTransparentBackground(false);
    auto *label = new QLabel(s_shownText);
    label->setObjectName(QStringLiteral("changeLogText"));
    // Plain text, so any markup left in the change log shows literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(10, 10, 10, 10);
    viewer->addWidget(label);
    layout->addWidget(viewer);
    return dialog;
}

void AboutAppWidget::showChangeLog()
{
    QDialog *dialog = createChangeLogDialog();
    // exec() blocks in a modal loop until the dialog closes, and this attribute deletes the dialog
    // then, so each click builds a fresh one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}
