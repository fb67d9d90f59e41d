#pragma once

#include "foundation/FileStamp.h"
#include "foundation/PairedCommit.h"
#include "foundation/settings/AbstractMetaDescriptor.h"
#include "foundation/settings/AbstractSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class QIODevice;

// Base of every settings class: the settings are the subclass's writable Qt
// properties, described by its class information. KRSettings keeps the file
// they live in (XML or JSON), loads and saves it, and with auto-save on
// rewrites the whole file after every change.
//
// A subclass adds only properties. Each setter returns at once when the value
// does not change; otherwise it stores the value, emits its own notify signal
// (changed<Name>) and calls changedProperty("<Name>").
class KRSettings : public AbstractSettings
{
    Q_OBJECT
public:
    enum KRSettingsFormat { XML = 0, JSON = 1 };
    Q_ENUM(KRSettingsFormat)

    explicit KRSettings(QString path = QString(), bool autoSave = true, QObject *parent = nullptr,
                        KRSettingsFormat format = XML);
    ~KRSettings() override;

    // File
    void setFilepath(QString path);
    QString getFilepath() const { return m_path; }
    void setAutoSave(bool autoSave) { m_autoSave = autoSave; }
    bool getAutoSave() const { return m_autoSave; }
    KRSettingsFormat format() const { return m_format; }
    bool isLoading() const { return m_loading; }

    // Writes the file. Returns whether it was written; saved() is emitted
    // only then. A failure is told to the user through FileReport (once per
    // file until a write of it succeeds again); with auto-save the next
    // change writes every value again.
    bool save();
    // Writes all saved properties to another file (atomically); the stored
    // path stays. The caller tells the user about a failure (saveError()).
    bool saveAs(QString path);
    // Reads the file. A missing file leaves every value and gives true; a file
    // that exists but cannot be read gives false and emits nothing. A file
    // that can be read only in part (damaged, cut short) gives true with the
    // values before the damaged place set: see isReadInPart(). The file is
    // read once, by FileStamp::read(): one larger than any settings file
    // (FileStamp::kMostSettingsBytes), or one that the system makes up as it
    // is read (/proc, /sys), is refused at once and never written over
    // while it is there: every write of it fails with the reason.
    bool reload();
    // Why the last reload() read nothing of a file that is there (the
    // system's reason, or that the name is another user's link that is not
    // followed, naming it); empty after one that read the file or found none.
    QString readError() const { return m_readError; }
    // The last reload read the file only in part, and nothing has written
    // over it since. The first write of that file keeps a copy of it beside
    // it first (FileUtilities::keepDamagedCopy) and tells the user where;
    // when no copy can be kept, the file is not written.
    bool isReadInPart() const { return !m_readInPart.isEmpty(); }
    // Why the last save or saveAs failed; empty after one that succeeded.
    QString saveError() const { return m_saveError; }
    // The file's name is longer than its file system allows: no save can
    // write it, and none is tried again until the path changes.
    bool nameTooLong() const { return m_nameTooLong; }
    // Whether the file that this one describes (a record, for its sidecar)
    // was there when this file was read and is gone from its name now:
    // another program moved or removed it. Nothing is written for it then.
    bool describedGone() const;
    // With `refuse` on, save() writes nothing over a file that another
    // program wrote, replaced or created with other bytes after this object
    // last read or wrote it: the save fails, and saveError() says so. (A
    // file that is gone meanwhile is written anew.) Nor is a file written
    // that describes another one (madeFor(): a record, for its sidecar)
    // once that one was changed or replaced since this object read the
    // file: the checks and the rename are one step (see PairedCommit).
    // Off by default.
    void setRefusesChangedFile(bool refuse) { m_refuseChanged = refuse; }
    // With `leave` on, whatever stands at the file's name that reload()
    // found there but could not read (a pipe, a device, a folder, another
    // user's link, a file this user may not read) is left as it is: no save
    // writes over it while it is there, each fails with readError()'s
    // reason. Once it is gone, a save writes the file anew. Off by default:
    // a save then replaces it (a link itself, never what it leads to).
    void setLeavesUnreadFile(bool leave) { m_leaveUnread = leave; }
    // Why a write at `path` is refused while what reload() found there but
    // could not read (`why`) stands at the name: the file named once.
    static QString unreadRefusal(const QString &path, const QString &why);
    // The file as this object last read or wrote it, with the digest of its
    // bytes; taken only with the refusal on, not before the first reload()
    // or save(), nor after setFilepath().
    FileStamp fileStamp() const { return m_stamp; }
    // Whether the file on disk holds other bytes than this object last read
    // or wrote. A file written anew with the same bytes counts as the one
    // read from then on.
    bool fileChangedOnDisk();
    // The file as it is now counts as read, and so does the file it
    // describes: for a caller that wrote the file itself with what this
    // object holds.
    void adoptFileOnDisk();
    // With the refusal on: `written` (the file as this program wrote it for
    // this object, stamped through its descriptor) counts as read, and the
    // file it describes counts as read as `described`. Never a file another
    // program wrote.
    void adoptWrittenFile(const FileStamp &written, const FileStamp &described);
    void loadDefaults();
    bool loadFromXMLString(QString xml);
    bool loadFromJson(const QJsonObject &object);
    bool loadFromJson(const QJsonDocument &doc);
    bool loadFromJson(const QString &json);
    bool loadFromJson(const QByteArray &json);
    bool loadFromQVariantMap(const QMap<QString, QVariant> &map);
    QString saveToString();
    QJsonObject saveToJson();
    QString saveToJsonString(QJsonDocument::JsonFormat format = QJsonDocument::Compact);
    QString saveToJsonByteArray();
    QMap<QString, QVariant> getQVariantMap();

    // Properties
    QString getTextValue(QString name);
    bool setTextValue(QString name, QString text);
    QString getClassName();
    QList<QString> getPropertiesNames();

    // Self-description of the properties.
    QJsonObject getPropertyCapabilities(AbstractMetaDescription *description);
    QJsonArray getAllCapabilitiesJson(bool all = false);
    QString getPropertyCapabilitiesString(AbstractMetaDescription *description);
    QMap<QString, QString> getPropertyCapabilities(QString name);
    QList<QMap<QString, QString>> getAllCapabilities();

    // Helpers
    static bool toogleItemInStringList(QList<QString> &list, QString item, bool add);
    static QString writeComponentsToString(QList<KRSettings *> &list);
    static void writeComponentsToFile(QIODevice &device, QList<KRSettings *> &list);
    static bool saveListFromString(QList<KRSettings *> &list, QString path);

protected:
    // Called by reload() with the bytes of the file it read, while the
    // values are loading (nothing is saved): for a subclass that keeps more
    // in its file than its properties.
    virtual void readMore(const QByteArray &bytes);
    // The bytes a save writes: the properties in the file's format.
    QByteArray fileBytes();
    // The file that a new settings file at `path` is made for (a record, for
    // its sidecar): the new file is no more readable than that one (see
    // FileAccess::forNewFile). Empty, as here, for a file of its own, which
    // gets the system's default for new files.
    virtual QString madeFor(const QString &path) const;
    // What the user is told after the reason of a failed save: what becomes
    // of the changes and what the user can do. Here, for a save refused
    // because what stands at the name was not read (see
    // setLeavesUnreadFile), that the changes hold until the program ends and
    // what can be done about what stands there; empty otherwise (the
    // program keeps the changes and writes the file at the next change).
    // For a file whose name is too long (nameTooLong()), that nothing is
    // saved under that name and what the user can do.
    virtual QString failedSaveOutcome() const;

public slots:
    AbstractMetaDescriptor *metaDescriptor() override;
    QVariant getValue(QString name) override;
    bool setValue(QString name, QVariant value) override;
    virtual bool containsProperty(QString name);

signals:
    void reloaded();
    // reload() found a file at the path but read nothing of it (readError()
    // says why): every value stays as it was. Emitted before reload()
    // returns false.
    void readRefused();
    void saved();
    void filePathChanged();

protected slots:
    void changedProperty(QString name);

private:
    bool keepDamagedCopyBefore(const QString &path);
    // `result` tells why a write was refused; `written` is the file as
    // written, stamped before it took its name.
    bool writeTo(const QString &path, const FileStamp &unchangedSince, PairedCommit::Result *result,
                 FileStamp *written);
    FileStamp describedStampNow() const;

    bool m_loading = false;
    bool m_autoSave = false;
    KRSettingsFormat m_format = XML;
    QString m_path;
    MetaDescriptor *m_descriptor = nullptr;
    QString m_readInPart; // the file the last reload read only in part, until it is kept
    FileStamp m_readInPartStamp; // that file as it was read
    // The file at m_path that the last reload refused to read, and why.
    FileStamp m_refused;
    FileStamp m_refusedName; // what stood at the name itself then (a link as the link), when left
    QString m_refusedWhy;
    QString m_readError;
    QString m_saveError;
    bool m_refusedUnread = false; // the last write was refused for what stands unread at the name
    bool m_nameTooLong = false;   // see nameTooLong()
    bool m_refuseChanged = false;
    bool m_leaveUnread = false;
    FileStamp m_stamp; // the file at m_path as last read or written
    FileStamp m_describedStamp; // the file madeFor() names, as it was when m_path was read
};
