#pragma once

#include "foundation/ConnectionHelper.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class AbstractSettings;
class QAction;
class QLabel;
class QPushButton;
class QWidget;

// The theme engine. Style files are Qt style sheets in which variable names
// ("--n-bg", "--n-accent", ...) stand for values; a theme file gives every
// variable a value. Selecting a theme substitutes the variables in every
// style file, applies the joined sheet to the application and tells every
// listener through changed(). Widgets that paint themselves ask for single
// values; icons and backgrounds handed to the engine follow every switch for
// as long as their widget lives.
//
// One instance for the whole run, main thread only.
class StyleHelper : public QObject
{
    Q_OBJECT
public:
    enum ColorThemeEnum { Light = 0, Dark = 1 };
    Q_ENUM(ColorThemeEnum)

    static StyleHelper *Instance();

    // Registers the interface fonts (Roboto Condensed, made the application
    // font's family), the kit and product style files, the "light" and "dark"
    // themes and the accent colour: the look every window of the program and
    // every interface test starts from. Call once, after the QApplication
    // exists and before anything else asks for the engine (it seeds the font
    // family from the application font). Selects no theme.
    static void InstallLook();

    void setCustomValue(QString name, QString value);
    void addStyleFile(QString path);
    void addThemeFile(QString path, QString name);
    QMap<QString, QString> parseTheme(QString text) const;
    QList<QString> themes() const;
    void selectTheme(QString name);

    bool isDark() const { return m_isDark; }
    QString currentTheme() const { return m_currentTheme; }

    QString getThemeValue(const QString &name, QString defaultValue = QString()) const;
    QColor getThemeColor(const QString &name, QColor defaultColor = QColor()) const;
    static QString ThemeValue(const QString &name, QString defaultValue = QString());
    static QColor ThemeColor(const QString &name, QColor defaultColor = QColor());

    // Selects "dark" or "light" from a settings property now and whenever it changes.
    static void InterlinkTheme(AbstractSettings *settings, QString propertyName);

    // The dark theme's form of an icon is its SVG recoloured (black turned
    // into the colour); the light theme's is the file as stored. Decided at the call.
    static QIcon ColoredIcon(QString path, QString color);

    void setButtonIcon(QPushButton *button, QIcon lightIcon, QIcon darkIcon);
    void setButtonIcon(QPushButton *button, QString path, QString color);
    void setMenuActionIcon(QAction *action, QIcon lightIcon, QIcon darkIcon);
    void setMenuActionIcon(QAction *action, QString path, QString color);
    void setLabelIcon(QLabel *label, QIcon lightIcon, QIcon darkIcon);
    void setLabelIcon(QLabel *label, QString path, QString color);
    void setStyledBackground(QWidget *widget, QString variableName, QColor defaultColor);

    static void SetButtonIcon(QPushButton *button, QString path, QString color);
    static void SetButtonIcon(QPushButton *button, QIcon lightIcon, QIcon darkIcon);
    static void SetLabelIcon(QLabel *label, QString path, QString color);
    static void SetLabelIcon(QLabel *label, QIcon lightIcon, QIcon darkIcon);

    // Replaces every variable of the style text; custom values go first.
    static QString substitute(QString text, const QMap<QString, QString> &customValues,
                              const QMap<QString, QString> &variables);

signals:
    void changed();

private:
    StyleHelper();
    // Runs apply now and on every changed() until target is destroyed.
    void bindToTheme(QObject *target, std::function<void()> apply);
    void bindIcon(QObject *target, const QIcon &lightIcon, const QIcon &darkIcon,
                  std::function<void(const QIcon &)> setIcon);

    static StyleHelper *m_instance;

    bool m_isDark = false;
    QMap<QString, QString> m_currentVariables;
    QMap<QString, QMap<QString, QString>> m_themes;
    QMap<QString, QString> m_styleFiles;
    QMap<QString, QString> m_customValues;
    QString m_currentTheme;
    ConnectionHelper m_connections;
};
