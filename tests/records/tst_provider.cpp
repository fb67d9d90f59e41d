#include "KrFileSetups.h"
#include "KrTest.h"
#include "UnfinishedFiles.h"
#include "foundation/StagedFile.h"
#include "records/edf/EDFReaderDepo.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QJsonObject mneRead(const QString &path)
{
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"edf", path})).object();
}
// Values of the fixture as the provider returns them (the reader gives the device's sign).
float fixtureA(int k)
{
    return -float(k % 200 - 100);
}
QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}
// A sidecar that follows a save: "filters off" once saved, and while the
// record is replaced, the digests of both states in a line of their own.
EDFDataProvider::Companion companionAt(const QString &path, const FileStamp &expected = FileStamp())
{
    EDFDataProvider::Companion companion;
    companion.path = path;
    companion.saved = "filters off";
    companion.bothStates = [](const QByteArray &before, const QByteArray &after) {
        return "filters off\nbefore " + before + " with filters\nafter " + after;
    };
    companion.expected = expected;
    return companion;
}
// The filtered copies beside a record: its staged writes.
QStringList copiesOf(const QString &record)
{
    const QString prefix = QFileInfo(StagedFile::stagingPrefix(record)).fileName();
    QStringList names;
    for (const QString &name : krtest::hiddenEntries(QFileInfo(record).absolutePath())) {
        if (name.startsWith(prefix) && StagedFile::isTemporaryName(name))
            names << name;
    }
    return names;
}
} // namespace

Q_DECLARE_METATYPE(EDFDataProvider::Reads)

class TestProvider : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString freshRecord(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        QFile::copy(krtest::dataPath("recx_10s4.edf"), path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private slots:
    // A writable copy of the MIT-BIH record 100 (2.6 MB, 1805 data records).
    QString mitRecord(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(krtest::sharedDataPath("mitdb-100/100.edf"), path))
            return QString();
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    void ranges_data()
    {
        QTest::addColumn<bool>("bySeconds");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("500..1000") << false << 500.0 << 1000.0 << 500 << 500;
        QTest::newRow("end before start") << false << 1000.0 << 500.0 << 0 << 0;
        QTest::newRow("whole") << false << 0.0 << -1.0 << 0 << 2600;
        QTest::newRow("end beyond file") << false << 2500.0 << 99999.0 << 2500 << 100;
        QTest::newRow("seconds 2..3") << true << 2.0 << 3.0 << 500 << 250;
        QTest::newRow("seconds to 0 means end") << true << 10.0 << 0.0 << 2500 << 100;
    }
    void ranges()
    {
        QFETCH(bool, bySeconds);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, first);
        QFETCH(int, count);
        EDFDataProvider provider(krtest::dataPath("recx_10s4.edf"));
        QVERIFY(provider.isValid());
        const QList<float> a = bySeconds ? provider.getSingleChannelDataSeconds(0, from, to)
                                         : provider.getSingleChannelDataSamples(0, unsigned(from), int(to));
        QCOMPARE(a.size(), count);
        for (int k = 0; k < count; ++k)
            QCOMPARE(a.at(k), fixtureA(first + k));
        const auto all =
            bySeconds ? provider.getDataSeconds(from, to) : provider.getDataSamples(unsigned(from), int(to));
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0), a);
    }

    void queries()
    {
        EDFDataProvider provider(krtest::dataPath("recx_10s4.edf"));
        QCOMPARE(provider.getSamplingRate(), 250.0f);
        QCOMPARE(provider.getDurationSamples(), 2600);
        QCOMPARE(provider.getDurationSeconds(), 10.0f);
        QCOMPARE(provider.getChannelNames(), QStringList({"A", "B"}));
        QCOMPARE(provider.getChannelTypes(), QStringList({"EEG", "EEG"}));
        QCOMPARE(provider.getMarkers().value(1.5), QStringLiteral("mark"));
        QVERIFY(!provider.isFiltered());

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("INVALID FILE"));
        EDFDataProvider invalid(dir.filePath("missing.edf"));
        QVERIFY(!invalid.isValid());
        QCOMPARE(invalid.getChannelCount(), 0);
        QVERIFY(invalid.getSingleChannelDataSamples(0, 0, -1).isEmpty());
        invalid.applyFilters(1, 2, 3, 4);
        QVERIFY(!invalid.saveChanges(QString()));
    }

    void filteredCopy()
    {
        const QString record = freshRecord("scaled.edf");
        EDFDataProvider provider(record);
        provider.applyFilters(0, 0, 0, 2.0);
        QVERIFY(provider.isFiltered());
        const QString copy = provider.copyPath();
        // Hidden beside the record, in the form of a staged write of it, and
        // readable by no one else while it is a draft.
        QCOMPARE(copiesOf(record), QStringList{QFileInfo(copy).fileName()});
        QVERIFY(QFile::exists(copy));
        QCOMPARE(QFileInfo(copy).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                   QFile::WriteUser),
                 QFileDevice::Permissions());
        const QList<float> v = provider.getSingleChannelDataSamples(0, 0, -1);
        QCOMPARE(v.size(), 2600); // the record's length, not the copy's whole seconds
        for (int k = 0; k < v.size(); k += 37)
            QVERIFY(qAbs(v.at(k) - 2 * fixtureA(k)) <= 1.0f);

        provider.applyFilters(0, 0, 0, 1.0);
        QVERIFY(!provider.isFiltered());
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(provider.getSingleChannelDataSamples(0, 0, 3), QList<float>({fixtureA(0), fixtureA(1), fixtureA(2)}));
    }

    // A recording that was never finished is read in place; its filtered
    // copy (written from the reader's header, samples and annotations) is
    // the one its repaired copy gives, sample for sample.
    void filteredCopyOfUnfinished_data()
    {
        QTest::addColumn<bool>("bdf");
        QTest::newRow("EDF+") << false;
        QTest::newRow("BDF+") << true;
    }
    void filteredCopyOfUnfinished()
    {
        QFETCH(bool, bdf);
        QTemporaryDir dir;
        const QString suffix = bdf ? ".bdf" : ".edf";
        const QString record = dir.filePath("unfinished" + suffix);
        QVERIFY(recordstest::writeLibraryRecording(record, bdf, 30));
        QVERIFY(recordstest::makeUnfinished(record, 25, 99));
        QVERIFY(QDir().mkpath(dir.filePath("reference")));
        const QString reference = dir.filePath("reference/unfinished" + suffix);
        QVERIFY(recordstest::writeRepairedCopy(record, reference));

        EDFDataProvider got(record);
        EDFDataProvider expected(reference);
        QVERIFY(got.isValid() && expected.isValid());
        QCOMPARE(got.getDurationSamples(), 25 * 125);
        got.applyFilters(0.5, 40, 50, 1.5);
        expected.applyFilters(0.5, 40, 50, 1.5);
        QVERIFY(!got.copyPath().isEmpty() && QFile::exists(got.copyPath()));
        for (unsigned c = 0; c < 2; ++c) {
            const QList<float> filtered = got.getSingleChannelDataSamples(c, 0, -1);
            QCOMPARE(filtered.size(), 25 * 125);
            QCOMPARE(filtered, expected.getSingleChannelDataSamples(c, 0, -1));
        }
        QCOMPARE(got.getMarkers(), expected.getMarkers());
        QVERIFY(!got.getMarkers().isEmpty());
    }

    // Two providers on one record filter into copies of their own; each
    // reads its own samples and removes only its own copy.
    void copiesPerProvider()
    {
        const QString record = freshRecord("shared.edf");
        auto first = std::make_unique<EDFDataProvider>(record);
        auto second = std::make_unique<EDFDataProvider>(record);
        QVERIFY(first->owner() != second->owner());
        first->applyFilters(0, 0, 0, 2.0);
        second->applyFilters(0, 0, 0, -3.0);
        QVERIFY(first->copyPath() != second->copyPath());
        QVERIFY(QFile::exists(first->copyPath()) && QFile::exists(second->copyPath()));
        for (int k = 0; k < 2600; k += 97) {
            QVERIFY(qAbs(first->getSingleChannelDataSamples(0, k, k + 1).value(0) - 2 * fixtureA(k)) <= 1.0f);
            QVERIFY(qAbs(second->getSingleChannelDataSamples(0, k, k + 1).value(0) + 3 * fixtureA(k)) <= 1.0f);
        }
        const QString firstCopy = first->copyPath(), secondCopy = second->copyPath();
        first.reset();
        QVERIFY(!QFile::exists(firstCopy));
        QVERIFY(QFile::exists(secondCopy));
        QCOMPARE(second->getSingleChannelDataSamples(0, 5, 6).value(0), -3 * fixtureA(5));
        second.reset();
        QCOMPARE(copiesOf(record), QStringList());
    }

    void copyPrefiltersUnderOwnKeys()
    {
        const QString record = freshRecord("pref.edf");
        EDFDataProvider provider(record);
        provider.applyFilters(0.5, 40, 50, 1.0);
        // The copy as another reader finds it under its name.
        EDFReader copy(provider.copyPath());
        QVERIFY(copy.open());
        const QMap<QString, float> p = copy.getPrefilters();
        QCOMPARE(p.value("HP2"), 0.5f);
        QCOMPARE(p.value("LP2"), 40.0f);
        QCOMPARE(p.value("BS2"), 50.0f);
        QVERIFY(!p.contains("BS"));
    }

    void saveInPlaceKeepsRecord()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QString record = freshRecord("save.edf");
        const QJsonObject before = mneRead(record);
        {
            EDFDataProvider provider(record);
            provider.applyFilters(0, 0, 0, 2.0);
            const QString copy = provider.copyPath();
            QVERIFY(provider.saveChanges(QString()));
            QCOMPARE(provider.path(), record);
            QVERIFY(!QFile::exists(copy));
            // Reads go on through a live reader.
            QCOMPARE(provider.getSingleChannelDataSamples(0, 1, 2).value(0), 2 * fixtureA(1));
        }
        const QJsonObject after = mneRead(record);
        QCOMPARE(after.value("channels"), before.value("channels"));
        QCOMPARE(after.value("meas_date"), before.value("meas_date"));
        QCOMPARE(after.value("annotations").toArray().size(), 1);
        QCOMPARE(after.value("annotations").toArray().at(0).toArray().at(0).toDouble(), 1.5);
        QCOMPARE(after.value("annotations").toArray().at(0).toArray().at(2).toString(), QStringLiteral("mark"));
        const QJsonArray a = after.value("data").toArray().at(0).toArray();
        QCOMPARE(a.size(), 2600); // 10.4 s stays 10.4 s
        QCOMPARE(after.value("sfreq").toDouble(), 250.0);
        for (int k = 0; k < 2600; k += 53)
            QVERIFY(qAbs(a.at(k).toDouble() - 2 * (k % 200 - 100)) <= 1.0);
    }

    // Also from a provider that read the record's header alone: its copy
    // reads the annotations first.
    void saveKeepsPatientAndAnnotations_data()
    {
        QTest::addColumn<EDFDataProvider::Reads>("reads");
        QTest::newRow("opened whole") << EDFDataProvider::Reads::Whole;
        QTest::newRow("opened on its header") << EDFDataProvider::Reads::Header;
    }
    void saveKeepsPatientAndAnnotations()
    {
        QFETCH(EDFDataProvider::Reads, reads);
        const QString record = dir.filePath("patient.edf");
        QFile::remove(record);
        {
            EDFWriter writer(record, {"ECG"}, 100);
            QVERIFY(writer.isFileOpen());
            QVERIFY(writer.setPatientName("Ivanov"));
            writer.takeStartTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch());
            for (int s = 0; s < 3; ++s) {
                QList<QList<float>> block(1);
                for (int k = 0; k < 100; ++k)
                    block[0] << float(k);
                writer.writeData(block);
            }
            // More annotations than data records.
            for (int i = 0; i < 5; ++i)
                writer.addAnnotation(QStringLiteral("note %1").arg(i), 100 + i * 500, 0);
            QVERIFY(writer.close());
        }
        EDFReader *before = EDFReaderDepo::Instance()->reader(record, "test");
        QVERIFY(before && before->open());
        const QDateTime start = before->startTime();
        const QMap<long long, QString> notes = before->getAnnotations();
        QCOMPARE(notes.size(), 5);
        EDFReaderDepo::Instance()->close(record, "test");
        {
            EDFDataProvider provider(record, nullptr, EDFDataProvider::LongWork(), reads);
            provider.applyFilters(0.5, 0, 0, 1.0);
            QVERIFY(provider.saveChanges(QString()));
        }
        EDFReader *after = EDFReaderDepo::Instance()->reader(record, "test");
        QVERIFY(after && after->open());
        QCOMPARE(after->getPatientName(), QStringLiteral("Ivanov"));
        QCOMPARE(after->startTime(), start);
        QCOMPARE(after->getAnnotations(), notes);
        QCOMPARE(after->samplesInFile(), 300);
        QCOMPARE(after->getPrefilters().value("HP2"), 0.5f);
        EDFReaderDepo::Instance()->close(record, "test");
    }

    // A filtered copy that the disk does not take whole (a file-size limit
    // cuts it in its header, in its data records or at its last byte) is
    // removed at once: reads come from the record, nothing can be saved and
    // the record stays as it was.
    void copyNotWritten_data()
    {
        QTest::addColumn<double>("share"); // of the complete copy's size
        QTest::addColumn<qint64>("offset");
        QTest::newRow("in the header") << 0.0 << qint64(600);
        QTest::newRow("a third of the copy") << 1.0 / 3.0 << qint64(0);
        QTest::newRow("the last byte") << 1.0 << qint64(-1);
    }
    void copyNotWritten()
    {
        QFETCH(double, share);
        QFETCH(qint64, offset);
        const QString name = QStringLiteral("cut-%1.edf").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString record = mitRecord(name);
        QVERIFY(!record.isEmpty());
        const QByteArray before = sha256(record);
        EDFDataProvider provider(record);
        const QList<float> plain = provider.getSingleChannelDataSamples(0, 0, -1);
        QCOMPARE(plain.size(), 649800);
        provider.applyFilters(0.5, 40, 0, 1.0);
        const qint64 full = QFileInfo(provider.copyPath()).size();
        QVERIFY(full > QFileInfo(record).size());
        provider.applyFilters(0, 0, 0, 1.0);
        QSignalSpy failed(&provider, &EDFDataProvider::copyFailed);
        {
            krtest::FileSizeLimit limit(qint64(double(full) * share) + offset);
            QVERIFY(limit.isActive());
            provider.applyFilters(0.5, 40, 0, 1.0);
        }
        QVERIFY(provider.copyPath().isEmpty());
        QCOMPARE(copiesOf(record), QStringList());
        QCOMPARE(provider.getSingleChannelDataSamples(0, 0, -1), plain);
        // The user's words: which file and why.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), QFileInfo(record).absolutePath());
        const QString copy = StagedFile::stagingPrefix(record) + QStringLiteral(".0a1b2c3d.part");
        QCOMPARE(failed.first().at(1).toString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        // Nothing that lies at the copy's name is ever saved.
        QFile stray(copy);
        QVERIFY(stray.open(QIODevice::WriteOnly) && stray.write("not a record") > 0);
        stray.close();
        QString why;
        QVERIFY(!provider.saveChanges(QString(), &why));
        QCOMPARE(why, EDFDataProvider::tr("The record has no filtered copy to save."));
        QCOMPARE(sha256(record), before);
        QFile::remove(copy);

        // Once the disk takes it, the same filter makes a complete copy.
        provider.applyFilters(0.5, 40, 0, 1.0);
        QCOMPARE(QFileInfo(provider.copyPath()).size(), full);
        QCOMPARE(failed.size(), 1);
    }

    // The sidecar changes together with the saved file. When it is refused
    // as it takes its place (the write guard says no at the last moment),
    // the record is as before (or the new file is not made), nothing the save
    // made is left, and the copy is kept, so that the same save can be done
    // again. The sidecar takes its place before the record changes: in
    // place the record is still the original then, and a new file appears
    // only after its sidecar.
    void saveUndoneWhenSidecarRefused_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("save") << true;
        QTest::newRow("save as") << false;
    }
    void saveUndoneWhenSidecarRefused()
    {
        QFETCH(bool, inPlace);
        const QString name = QStringLiteral("undone-%1.edf").arg(inPlace ? "save" : "saveas");
        const QString record = freshRecord(name);
        const QString target = inPlace ? QString() : dir.filePath("new-" + name);
        const QString saved = inPlace ? record : target;
        const QString sidecar = saved + ".settings";
        QVERIFY(krtest::putBytes(record + ".settings", "filters on"));
        const QByteArray before = sha256(record);
        EDFDataProvider provider(record);
        provider.applyFilters(0, 0, 0, 2.0);
        const QString copy = provider.copyPath();
        const QByteArray copyHash = sha256(copy);
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        // The sidecar is asked about once as its write begins and once as it
        // takes its place.
        int asked = 0;
        QByteArray seen = "not asked";
        FileUtilities::setWriteGuard([&](const QString &path) {
            if (path != sidecar || ++asked < 2)
                return QString();
            seen = sha256(saved);
            return QStringLiteral("refused");
        });
        auto noGuard = qScopeGuard([] { FileUtilities::setWriteGuard({}); });
        QString why, failed;
        QVERIFY(!provider.saveChanges(target, &why, companionAt(sidecar), &failed));
        QCOMPARE(seen, inPlace ? before : QByteArray());
        QCOMPARE(why, QStringLiteral("refused"));
        QCOMPARE(failed, sidecar);
        QCOMPARE(sha256(record), before);
        QCOMPARE(krtest::bytesOf(record + ".settings"), QByteArray("filters on"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
        QCOMPARE(provider.path(), record);
        QCOMPARE(provider.copyPath(), copy);
        QCOMPARE(sha256(copy), copyHash);
        QCOMPARE(provider.getSingleChannelDataSamples(0, 5, 6).value(0), 2 * fixtureA(5));

        FileUtilities::setWriteGuard({});
        QVERIFY(provider.saveChanges(target, &why, companionAt(sidecar)));
        QCOMPARE(sha256(saved), copyHash);
        QCOMPARE(krtest::bytesOf(sidecar), QByteArray("filters off"));
        QCOMPARE(provider.path(), saved);
        QVERIFY(!QFile::exists(copy));
        if (!inPlace)
            QCOMPARE(sha256(record), before);
        QVERIFY(krtest::hiddenEntries(dir.path()).isEmpty());
    }

    // "Save as" to a name where a sidecar lies without its record: when the
    // new record cannot take the name after all (here a folder of that name
    // appears just before the rename), that sidecar is back as it was, and
    // the new name is never written over.
    void saveAsFailureKeepsTheSidecarThere()
    {
        const QString record = freshRecord(QStringLiteral("there.edf"));
        const QString target = dir.filePath(QStringLiteral("new-there.edf"));
        const QString sidecar = target + ".settings";
        QVERIFY(krtest::putBytes(sidecar, "a sidecar left behind"));
        StagedFile::setBeforeRenameHook([target](const QString &, const QString &to) {
            if (to == target)
                krtest::putBytes(target, "a file made meanwhile");
        });
        const auto restore = qScopeGuard([] { StagedFile::setBeforeRenameHook({}); });
        EDFDataProvider provider(record);
        provider.applyFilters(0, 0, 0, 2.0);
        QString why, failed;
        QVERIFY(!provider.saveChanges(target, &why, companionAt(sidecar), &failed));
        QCOMPARE(failed, target);
        QCOMPARE(why, QString::fromLocal8Bit(std::strerror(EEXIST)));
        QCOMPARE(krtest::bytesOf(target), QByteArray("a file made meanwhile"));
        QCOMPARE(krtest::bytesOf(sidecar), QByteArray("a sidecar left behind"));
        QCOMPARE(krtest::hiddenEntries(dir.path()), copiesOf(record));
        QVERIFY(QFile::remove(target));
    }

    // A killed program leaves its filtered copy beside the record (no
    // provider removes it then). Opening the record changes nothing on
    // disk; the next filtering of the record (a staged write of it) removes
    // the copies that no provider holds, but never a copy that a provider
    // still uses, nor a user's file that only looks like the copies of
    // earlier versions, nor another record's. A record whose name is 240
    // bytes long gets a copy whose name fits the system's limit.
    void killedProgramsCopiesRemovedAtNextFiltering_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("usual name") << QStringLiteral("stale.edf");
        QTest::newRow("240-byte name") << krtest::longName(240 - 9, QStringLiteral("stale.edf"));
    }
    void killedProgramsCopiesRemovedAtNextFiltering()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString record = folder.filePath(name);
        QVERIFY(QFile::copy(krtest::dataPath("recx_10s4.edf"), record));
        QVERIFY(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner));
        QStringList usersFiles = {"other.edf.temp.Ab12Cd.edf", name + ".temp.edf", name + ".temp.filtered.edf",
                                  "." + name + ".before-save"};
        usersFiles.removeIf([](const QString &file) { return QFile::encodeName(file).size() > 255; });
        for (const QString &file : usersFiles)
            QVERIFY(krtest::putBytes(folder.filePath(file), "a file of the user's"));

        EDFDataProvider live(record);
        live.applyFilters(0, 0, 0, 2.0);
        QVERIFY2(!live.copyPath().isEmpty(), "the filtered copy was not made");
        const QString liveCopy = QFileInfo(live.copyPath()).fileName();
        // A program killed while it showed the record filtered.
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            EDFDataProvider killed(record);
            killed.applyFilters(0.5, 0, 0, 1.0);
            ::_exit(killed.copyPath().isEmpty() ? 1 : 0);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(copiesOf(record).size(), 2);
        for (const QString &copy : copiesOf(record))
            QVERIFY2(QFile::encodeName(copy).size() <= 255, qPrintable(copy));
        const QStringList all = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);

        EDFDataProvider next(record);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), all);
        next.applyFilters(0, 0, 0, -1.0);
        QCOMPARE(copiesOf(record).size(), 2);
        QVERIFY(copiesOf(record).contains(liveCopy));
        QVERIFY(copiesOf(record).contains(QFileInfo(next.copyPath()).fileName()));
        for (const QString &file : usersFiles)
            QCOMPARE(krtest::bytesOf(folder.filePath(file)), QByteArray("a file of the user's"));
        QCOMPARE(live.getSingleChannelDataSamples(0, 5, 6).value(0), 2 * fixtureA(5));
        QCOMPARE(next.getSingleChannelDataSamples(0, 5, 6).value(0), -fixtureA(5));
    }

    void saveToOtherTarget()
    {
        const QString record = freshRecord("other.edf");
        const QString target = dir.filePath("target.edf");
        const QString taken = dir.filePath("taken.edf");
        QFile t(taken);
        QVERIFY(t.open(QIODevice::WriteOnly) && t.write("keep") == 4);
        t.close();
        EDFDataProvider provider(record);
        QString why;
        QVERIFY(!provider.saveChanges(target, &why)); // nothing filtered yet
        QCOMPARE(why, EDFDataProvider::tr("The record has no filtered copy to save."));
        provider.applyFilters(0, 40, 0, 1.0);
        QVERIFY(!provider.saveChanges(taken, &why));
        QCOMPARE(why, EDFDataProvider::tr("The file exists already."));
        QVERIFY(QFile(taken).size() == 4);
        // A folder that is not there: the system's reason, the copy kept.
        QVERIFY(!provider.saveChanges(dir.filePath("missing/target.edf"), &why));
        QCOMPARE(why, QString::fromLocal8Bit(std::strerror(ENOENT)));
        QVERIFY(QFile::exists(provider.copyPath()));
        // After a refusal reads still come from live readers.
        QCOMPARE(provider.getSingleChannelDataSamples(0, 0, -1).size(), 2600);
        QVERIFY(provider.saveChanges(target));
        QCOMPARE(provider.path(), target);
        QVERIFY(QFile::exists(record));
        EDFReader *saved = EDFReaderDepo::Instance()->reader(target, "test");
        QVERIFY(saved && saved->isFileOpened());
        QCOMPARE(saved->getPrefilters().value("LP2"), 40.0f);
        QCOMPARE(saved->getChannelNames(), QStringList({"A", "B"}));
        EDFReaderDepo::Instance()->close(target, "test");
    }
};

KR_TEST_MAIN(TestProvider)
#include "tst_provider.moc"
