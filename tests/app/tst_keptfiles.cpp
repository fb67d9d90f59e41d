// The files the program keeps for the user (the application settings, the
// virtual-device settings, record sidecars, montage files), set up as users
// set them up: private, group-shared, read-only, reached through a symbolic
// link, with a long name. A save writes the file the link leads to and keeps
// the file's mode, leaves a read-only file as it was and says why, and leaves
// nothing beside the file.

#include "KrFileSetups.h"
#include "KrTest.h"

#include "app/PostProcessingSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/AppHelper.h"
#include "signal/montage/MontageList.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace {

// Keeps the text of every message box and closes it.
struct Boxes
{
    Boxes()
    {
        AppHelper::setDialogAnswerer([this](QMessageBox *box) { shown << box->text(); });
    }
    ~Boxes() { AppHelper::setDialogAnswerer({}); }
    // What was told, once the event loop has shown what waits for it.
    QStringList told()
    {
        QCoreApplication::processEvents();
        return shown;
    }
    QStringList shown;
};

// A settings file as the program wrote it before: read in full, every key at
// its default.
const QByteArray kEarlierSettings = "<?xml version=\"1.0\"?>\n<Settings>\n</Settings>\n";

const auto kSetups = krtest::fileSetups();

} // namespace

class TestKeptFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { BaseCorvaneSettings::settingsFilePath.clear(); }

    // Each kept file is saved over the set-up file: the bytes and the mode of
    // the file reached, the link still a link, nothing left beside. A
    // read-only file keeps its bytes and the user is told which file and why.
    void savedAsSetUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("setup");
        for (const char *kind : {"Settings.xml", "VirtualDevices.xml", "sidecar", "montage"}) {
            for (const auto &setup : kSetups)
                QTest::addRow("%s, %s", kind, setup.first) << QString::fromLatin1(kind) << int(setup.second);
        }
    }
    void savedAsSetUp()
    {
        QFETCH(QString, kind);
        QFETCH(int, setup);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Data"));
        const QString name = kind == QLatin1String("sidecar")   ? QStringLiteral("100.edf.settings")
                             : kind == QLatin1String("montage") ? QStringLiteral("ECG.xml")
                                                                : kind;
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder, name, kEarlierSettings);
        KR_VERIFY_SETUP(file);
        Boxes boxes;

        QByteArray expected;
        QString error;
        bool written = false;
        if (kind == QLatin1String("Settings.xml")) {
            BaseCorvaneSettings::settingsFilePath = file.path;
            CorvaneSettings settings;
            QVERIFY(settings.reload());
            settings.setRecordLabels(QStringLiteral("Rest\nLoad"));
            expected = settings.saveToString().toUtf8();
            error = settings.saveError();
        } else if (kind == QLatin1String("VirtualDevices.xml")) {
            VirtualDevicesSettings settings(file.path);
            QVERIFY(settings.reload());
            settings.setIsEnabled(true);
            expected = settings.saveToString().toUtf8();
            error = settings.saveError();
        } else if (kind == QLatin1String("sidecar")) {
            PostProcessingSettings sidecar(file.path);
            QVERIFY(sidecar.reload());
            sidecar.setPatientComment(QStringLiteral("After the stress test"));
            expected = sidecar.saveToString().toUtf8();
            error = sidecar.saveError();
        } else {
            MontageList montage(QString(), false);
            MontageChannel channel;
            channel.name = QStringLiteral("ECG");
            montage.addChannel(channel);
            written = montage.save(file.path, &error);
            QCOMPARE(written, file.writable());
            expected = montage.saveAsString().toUtf8();
        }

        const QString refusal = QStringLiteral("The file %1 is read-only.").arg(file.real());
        if (file.writable()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            file.verifyWritten(expected);
            QVERIFY2(boxes.told().isEmpty(), qPrintable(boxes.told().join('\n')));
        } else {
            QCOMPARE(error, refusal);
            file.verifyWritten(kEarlierSettings);
            // The settings objects tell the user; the montage editor tells
            // what save() gave it.
            if (kind != QLatin1String("montage")) {
                const QStringList told = boxes.told();
                QCOMPARE(told.size(), 1);
                QVERIFY2(told.first().contains(QDir::toNativeSeparators(file.path)) && told.first().contains(refusal),
                         qPrintable(told.first()));
            }
        }
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
        QVERIFY(!QFileInfo::exists(file.path + QStringLiteral(".damaged")));
    }

    // A private or group-shared Settings.xml damaged by a hand edit (an
    // unescaped "&" in a record label), or a private sidecar damaged in its
    // comment, is kept as a copy before the settings object writes over it:
    // the copy is no more readable than the file was, and the file keeps
    // its mode.
    void damagedFileKeptPrivate_data()
    {
        QTest::addColumn<bool>("sidecar");
        QTest::addColumn<int>("mode");
        QTest::newRow("Settings.xml, 0600") << false << 0600;
        QTest::newRow("Settings.xml, 0640") << false << 0640;
        QTest::newRow("sidecar, 0600") << true << 0600;
    }
    void damagedFileKeptPrivate()
    {
        QFETCH(bool, sidecar);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString file =
            dir.filePath(sidecar ? QStringLiteral("100.edf.settings") : QStringLiteral("Settings.xml"));
        BaseCorvaneSettings::settingsFilePath = dir.filePath(QStringLiteral("Settings.xml"));
        std::unique_ptr<KRSettings> settings;
        const auto open = [&] {
            if (sidecar)
                settings = std::make_unique<PostProcessingSettings>(file);
            else
                settings = std::make_unique<CorvaneSettings>();
        };
        open();
        if (sidecar)
            static_cast<PostProcessingSettings *>(settings.get())->setPatientComment(QStringLiteral("Rest"));
        else
            static_cast<CorvaneSettings *>(settings.get())->setRecordLabels(QStringLiteral("Rest"));
        const QByteArray damaged = krtest::bytesOf(file).replace("Rest", "Rest & load");
        QVERIFY(damaged.contains("Rest & load"));
        settings.reset();
        QVERIFY(krtest::putBytes(file, damaged));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        Boxes boxes;

        open();
        QVERIFY(settings->reload());
        QVERIFY(settings->setValue(QStringLiteral("HPF"), 1.5));
        const QString copy = file + QStringLiteral(".damaged");
        QCOMPARE(krtest::bytesOf(copy), damaged);
        QCOMPARE(QString::number(krtest::modeOf(copy), 8), QString::number(mode, 8));
        QCOMPARE(QString::number(krtest::modeOf(file), 8), QString::number(mode, 8));
        QCOMPARE(krtest::bytesOf(file), settings->saveToString().toUtf8());
        const QStringList told = boxes.told();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(copy)), qPrintable(told.first()));
        QCOMPARE(krtest::hiddenEntries(dir.path()), QStringList());
    }
};

KR_TEST_MAIN(TestKeptFiles)
#include "tst_keptfiles.moc"
