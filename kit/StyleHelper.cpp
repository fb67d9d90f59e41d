/*
 * Keeps the application's look in one lazily created instance. It holds raw style sheet texts
 * keyed by path, themes parsed into name-to-value maps, and custom values that take precedence
 * over theme variables. selectTheme substitutes both maps into every style sheet, installs the
 * result on the application and emits changed. Setters bound through bindToTheme re-run on each
 * changed signal. selectTheme finds no theme until addThemeFile, for example through InstallLook,
 * has loaded one.
 */
#include "kit/StyleHelper.h"

#include "foundation/settings/AbstractSettings.h"
#include "kit/MediaHelper.h"
#include "kit/UIHelper.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

StyleHelper *StyleHelper::m_instance = nullptr;

// Texts of the theme choice shown by the settings editor (there is no
// "System" value: nothing follows the system's appearance).
static const char *const kColorThemeTexts[] = {
    QT_TRANSLATE_NOOP("ColorThemeEnum", "Light"),
    QT_TRANSLATE_NOOP("ColorThemeEnum", "System"),
    QT_TRANSLATE_NOOP("ColorThemeEnum", "Dark"),
};

StyleHelper::StyleHelper()
{
    Q_UNUSED(kColorThemeTexts);
    // Quoted so a family name with spaces stays a single style sheet value. The family is read
    // only once, when the instance is created.
    m_customValues.insert(QStringLiteral("--n-font-family"),
                          QLatin1Char('\'') + QApplication::font().family() + QLatin1Char('\''));
    m_customValues.insert(QStringLiteral("--n-min-btn-size"), QString::number(16) + QStringLiteral("px"));
    // Printed with up to six significant digits, giving "20.8px".
    m_customValues.insert(QStringLiteral("--n-min-height"), QString::number(20.8, 'g', 6) + QStringLiteral("px"));
}

StyleHelper *StyleHelper::Instance()
{
    if (!m_instance)
        m_instance = new StyleHelper();
    return m_instance;
}

void StyleHelper::InstallLook()
{
    static const char *const faces[] = {"Regular", "Italic", "Light", "LightItalic", "Bold", "BoldItalic"};
    for (const char *face : faces)
        QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/RobotoCondensed-%1.ttf").arg(QLatin1String(face)));
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Roboto Condensed"));
    QApplication::setFont(font);

    StyleHelper *style = Instance();
    // m_styleFiles is a QMap, so the sheets are joined in path order, not in the order of these
    // calls.
    style->addStyleFile(QStringLiteral(":/themes/kr.theme.css"));
    style->addStyleFile(QStringLiteral(":/CorvaneProStyles.css"));
    style->addThemeFile(QStringLiteral(":/themes/light.css"), QStringLiteral("light"));
    style->addThemeFile(QStringLiteral(":/themes/dark.css"), QStringLiteral("dark"));
    // This emits changed, but the application style sheet picks up the value only at the next
    // selectTheme.
    style->setCustomValue(QStringLiteral("--n-accent"), QStringLiteral("#C44"));
}

void StyleHelper::setCustomValue(QString name, QString value)
{
    m_customValues.insert(name, value);
    emit changed();
}

static bool readUtf8(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

void StyleHelper::addStyleFile(QString path)
{
    QString text;
    if (!readUtf8(path, text)) {
        // A failed read is only logged; a later selectTheme builds the sheet without this file.
        qDebug() << "STYLE FILE NOT ADDED" << path;
        return;
    }
    m_styleFiles.insert(path, text);
}

void StyleHelper::addThemeFile(QString path, QString name)
{
    QString text;
    // An unreadable theme file is skipped silently. Adding a name that already exists replaces its
    // variables.
    if (readUtf8(path, text))
        m_themes.insert(name, parseTheme(text));
}

QMap<QString, QString> StyleHelper::parseTheme(QString text) const
{
    // Example: the line "  --bg: #222;" trims to "--bg: #222" and splits on ": " into two pieces,
    // storing --bg as #222. A line with no separator, or with several, is skipped.
    text.remove(QStringLiteral(":root {"));
    text.remove(QLatin1Char('}'));
    QMap<QString, QString> variables;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (QString line : lines) {
        line = line.trimmed();
        if (line.endsWith(QLatin1Char(';')))
            line.chop(1);
        const QStringList pieces = line.split(QStringLiteral(": "), Qt::KeepEmptyParts);
        if (pieces.size() == 2)
            variables.insert(pieces.at(0).trimmed(), pieces.at(1).trimmed());
    }
    return variables;
}

QList<QString> StyleHelper::themes() const
{
    return m_themes.keys();
}

// Replaces a name as long as each pass lowers the number of its occurrences.
// A value holding its own name (or rebuilding it with the text around it)
// would otherwise grow the text without end; such a value is put in once.
static void replaceAll(QString &text, const QString &name, const QString &value)
{
    if (name.isEmpty())
        return;
    // Example: name --x with value --x-y still leaves one occurrence after the first pass, not
    // fewer, so the loop stops with the value put in once.
    qsizetype occurrences = text.count(name);
    while (occurrences > 0) {
        text.replace(name, value);
        const qsizetype left = text.count(name);
        if (left >= occurrences)
            break;
        occurrences = left;
    }
}

QString StyleHelper::substitute(QString text, const QMap<QString, QString> &customValues,
                                const QMap<QString, QString> &variables)
{
    // Custom values are replaced first, so they override theme variables of the same name,
    // matching getThemeValue's lookup order.
    for (auto it = customValues.cbegin(); it != customValues.cend(); ++it)
        replaceAll(text, it.key(), it.value());
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        replaceAll(text, it.key(), it.value());
    return text;
}

void StyleHelper::selectTheme(QString name)
{
    const auto theme = m_themes.constFind(name);
    // An unknown name changes nothing but still emits changed.
    if (theme != m_themes.cend()) {
        m_currentTheme = name;
        // Darkness is judged by the name alone; for example, "Dark-Blue" counts as dark.
        m_isDark = name.contains(QStringLiteral("dark"), Qt::CaseInsensitive);
        m_currentVariables = theme.value();
        QString sheet;
        for (auto it = m_styleFiles.cbegin(); it != m_styleFiles.cend(); ++it)
            sheet += substitute(it.value(), m_customValues, m_currentVariables) + QStringLiteral("\r\n");
        qApp->setStyleSheet(sheet);
        // Without a "windowsvista" style (any platform but Windows) the current style stays.
        QApplication::setStyle(m_isDark ? QStringLiteral("Fusion") : QStringLiteral("windowsvista"));
    }
    emit changed();
}

QString StyleHelper::getThemeValue(const QString &name, QString defaultValue) const
{
    auto custom = m_customValues.constFind(name);
    if (custom != m_customValues.cend())
        return custom.value();
    auto variable = m_currentVariables.constFind(name);
    if (variable != m_currentVariables.cend())
        return variable.value();
    return defaultValue;
}

QColor StyleHelper::getThemeColor(const QString &name, QColor defaultColor) const
{
    // Checked first so that a missing name returns the given colour. A found value that QColor
    // cannot parse gives an invalid colour instead.
    if (!m_customValues.contains(name) && !m_currentVariables.contains(name))
        return defaultColor;
    return QColor::fromString(getThemeValue(name));
}

QString StyleHelper::ThemeValue(const QString &name, QString defaultValue)
{
    return Instance()->getThemeValue(name, defaultValue);
}

QColor StyleHelper::ThemeColor(const QString &name, QColor defaultColor)
{
    return Instance()->getThemeColor(name, defaultColor);
}

void StyleHelper::InterlinkTheme(AbstractSettings *settings, QString propertyName)
{
    if (!settings || propertyName.isEmpty())
        return;
    auto apply = [settings, propertyName]() {
        const QVariant value = settings->getValue(propertyName);
        // Accepts either the enum's integer or any text containing "dark". Anything else, an empty
        // value included, selects light.
        bool dark = value == QVariant(int(Dark));
        if (!dark)
            dark = value.toString().contains(QStringLiteral("dark"), Qt::CaseInsensitive);
        Instance()->selectTheme(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    };
    // The connection lives as long as settings does and reacts only to this property. apply runs
    // once right away, so the stored value takes effect now.
    QObject::connect(settings, &AbstractSettings::propertyChanged, settings, [apply, propertyName](QString name) {
        if (name == propertyName)
            apply();
    });
    apply();
}

QIcon StyleHelper::ColoredIcon(QString path, QString color)
{
    // In light themes the icon is used as drawn; only dark themes recolour it.
    if (Instance()->isDark())
        return MediaHelper::iconColored(path, color, QStringLiteral("#000"));
    return MediaHelper::icon(path);
}

void StyleHelper::bindToTheme(QObject *target, std::function<void()> apply)
{
    // Connected with target as context, so the connection ends when target is destroyed. The
    // handle is also kept in m_connections.
    m_connections << connect(this, &StyleHelper::changed, target, apply);
    // Run once now, so the target gets the current theme without waiting for a change.
    apply();
}

void StyleHelper::bindIcon(QObject *target, const QIcon &lightIcon, const QIcon &darkIcon,
                           std::function<void(const QIcon &)> setIcon)
{
    if (!target)
        return;
    // Without a dark variant the light icon is set once, and no binding is made.
    if (darkIcon.isNull()) {
        setIcon(lightIcon);
        return;
    }
    bindToTheme(target, [this, lightIcon, darkIcon, setIcon]() { setIcon(m_isDark ? darkIcon : lightIcon); });
}

void StyleHelper::setButtonIcon(QPushButton *button, QIcon lightIcon, QIcon darkIcon)
{
    bindIcon(button, lightIcon, darkIcon, [button](const QIcon &icon) { button->setIcon(icon); });
}

void StyleHelper::setButtonIcon(QPushButton *button, QString path, QString color)
{
    setButtonIcon(button, MediaHelper::icon(path), MediaHelper::iconColored(path, color, QStringLiteral("#000")));
}

void StyleHelper::setMenuActionIcon(QAction *action, QIcon lightIcon, QIcon darkIcon)
{
    bindIcon(action, lightIcon, darkIcon, [action](const QIcon &icon) { action->setIcon(icon); });
}

void StyleHelper::setMenuActionIcon(QAction *action, QString path, QString color)
{
    setMenuActionIcon(action, MediaHelper::icon(path), MediaHelper::iconColored(path, color, QStringLiteral("#000")));
}

void StyleHelper::setLabelIcon(QLabel *label, QIcon lightIcon, QIcon darkIcon)
{
    if (!label)
        return;
    // The pixmap takes the label's size at binding time; later resizes do not change it.
    const QSize size = label->size();
    bindIcon(label, lightIcon, darkIcon, [label, size](const QIcon &icon) { label->setPixmap(icon.pixmap(size)); });
}

void StyleHelper::setLabelIcon(QLabel *label, QString path, QString color)
{
    setLabelIcon(label, MediaHelper::icon(path), MediaHelper::iconColored(path, color, QStringLiteral("#000")));
}

void StyleHelper::setStyledBackground(QWidget *widget, QString variableName, QColor defaultColor)
{
    if (!widget)
        return;
    bindToTheme(widget, [this, widget, variableName, defaultColor]() {
        UIHelper::ChangeBackground(widget, getThemeColor(variableName, defaultColor));
    });
}

static QString resourcePath(QString path)
{
    // Turns a URL-style resource path such as qrc:/icons/a.svg into the :/icons/a.svg form that
    // QFile and QIcon read.
    return path.replace(QStringLiteral("qrc:/"), QStringLiteral(":/"));
}

void StyleHelper::SetButtonIcon(QPushButton *button, QString path, QString color)
{
    Instance()->setButtonIcon(button, resourcePath(path), color);
}

void StyleHelper::SetButtonIcon(QPushButton *button, QIcon lightIcon, QIcon darkIcon)
{
    Instance()->setButtonIcon(button, lightIcon, darkIcon);
}

void StyleHelper::SetLabelIcon(QLabel *label, QString path, QString color)
{
    Instance()->setLabelIcon(label, resourcePath(path), color);
}

void StyleHelper::SetLabelIcon(QLabel *label, QIcon lightIcon, QIcon darkIcon)
{
    Instance()->setLabelIcon(label, lightIcon, darkIcon);
}
